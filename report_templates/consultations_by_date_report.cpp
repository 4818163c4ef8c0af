/*
 * Lays out a printed list in which each consultation takes a block of two lines, captions beside
 * their values. The constructor does the whole job: it binds the caller's rows to the report, then
 * adds the bands and their elements. Rows are neither opened, filtered nor sorted here, so they
 * must arrive ready to print.
 */
#include "consultations_by_date_report.h"

#include "report_fonts.h"
#include "report_template.h"

namespace clinora {

TForm23::TForm23(ReportData &consultations, QObject *owner)
    : QObject(owner), QuickRep1(new TQuickRep(this))
{
    ReportData *data = &consultations;
    // With a dataset set, the detail band prints once for each row. The data elements below are
    // given the same pointer, so that they show the row the report has reached.
    QuickRep1->DataSet = data;
    QuickRep1->addBand(TQRBand::rbPageHeader, QStringLiteral("PageHeaderBand1"), 10.6);
    QuickRep1->addBand(TQRBand::rbTitle, QStringLiteral("TitleBand1"), 10.6)
        ->addLabel(QStringLiteral("QRLabel1"),
                   QStringLiteral("Relatório de Consultas Realizadas - Por data"), 40.2, 2.9,
                   arialFont(14, true), 6.1);
    // Left empty like the page header, since the captions stand in the detail band; both only add
    // blank height.
    QuickRep1->addBand(TQRBand::rbColumnHeader, QStringLiteral("ColumnHeaderBand1"), 10.6);

    auto *detail = QuickRep1->addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), 31.8);
    detail->addLabel(QStringLiteral("QRLabel2"), QStringLiteral("Data:"), 10.6, 6.3,
                     arialFont(10, true));
    detail->addDBText(QStringLiteral("QRDBText1"), data, QStringLiteral("Data"), 20.6, 6.3,
                      arialFont(10, true));
    detail->addLabel(QStringLiteral("QRLabel4"), QStringLiteral("Profissional:"), 93.1, 6.3);
    detail->addDBText(QStringLiteral("QRDBText3"), data, QStringLiteral("medico"), 113.8, 6.3);
    detail->addLabel(QStringLiteral("QRLabel6"), QStringLiteral("Hora:"), 10.6, 19.1);
    // In this mask nn means minutes, as in Delphi formats, so a time prints like 14:30, without
    // seconds.
    detail->addDBText(QStringLiteral("QRDBText4"), data, QStringLiteral("Hora"), 20.6, 19.1)->Mask =
        QStringLiteral("hh:nn");
    detail->addLabel(QStringLiteral("QRLabel3"), QStringLiteral("Paciente:"), 93.1, 21.2);
    detail->addDBText(QStringLiteral("QRDBText2"), data, QStringLiteral("nome"), 109.5, 21.2);

    auto *summary = QuickRep1->addBand(TQRBand::rbSummary, QStringLiteral("SummaryBand1"), 10.6);
    summary->addLabel(QStringLiteral("QRLabel5"), QStringLiteral("Total de atendimentos:"), 10.6,
                      4.5, arialFont(10, true));
    // Counts the detail rows printed instead of reading a field: twelve consultations give 12.
    summary->addSysData(QStringLiteral("QRSysData3"), TQRSysData::qrsDetailCount, 52.9, 4.5,
                        arialFont(10, true));

    auto *footer =
        QuickRep1->addBand(TQRBand::rbPageFooter, QStringLiteral("PageFooterBand1"), 10.6);
    footer->addSysData(QStringLiteral("QRSysData2"), TQRSysData::qrsDate, 2.1, 4.2);
    footer->addSysData(QStringLiteral("QRSysData1"), TQRSysData::qrsPageNumber, 175.7, 4.2);
}

TForm23::~TForm23() = default;

} // namespace clinora
