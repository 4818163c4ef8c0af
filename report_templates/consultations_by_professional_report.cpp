/*
 * Lays out a printed list of consultations with date, time and professional on the first line of
 * each block and the patient on the second. The constructor binds the caller's rows and builds the
 * bands from top to bottom. It does not check that the rows belong to a single professional: that
 * choice is made by the query behind them.
 */
#include "consultations_by_professional_report.h"

#include "report_fonts.h"
#include "report_template.h"

namespace clinora {

TForm22::TForm22(ReportData &consultations, QObject *owner)
    : QObject(owner), QuickRep1(new TQuickRep(this))
{
    ReportData *data = &consultations;
    QuickRep1->DataSet = data;
    QuickRep1->addBand(TQRBand::rbPageHeader, QStringLiteral("PageHeaderBand1"), 10.6);
    QuickRep1->addBand(TQRBand::rbTitle, QStringLiteral("TitleBand1"), 10.6)
        ->addLabel(QStringLiteral("QRLabel1"),
                   QStringLiteral("Relatório de Consultas Realizadas - Por profissional"), 31.8,
                   2.9, arialFont(14, true), 6.1);
    QuickRep1->addBand(TQRBand::rbColumnHeader, QStringLiteral("ColumnHeaderBand1"), 10.6);

    // At 24.1 the band holds two lines, at 4.2 and 14.8; a third line would need a greater height.
    auto *detail = QuickRep1->addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), 24.1);
    detail->addLabel(QStringLiteral("QRLabel2"), QStringLiteral("Data:"), 4.2, 4.2);
    detail->addDBText(QStringLiteral("QRDBText1"), data, QStringLiteral("Data"), 14.3, 4.2);
    detail->addLabel(QStringLiteral("QRLabel6"), QStringLiteral("Hora:"), 44.7, 4.2);
    detail->addDBText(QStringLiteral("QRDBText4"), data, QStringLiteral("Hora"), 54.8, 4.2)->Mask =
        QStringLiteral("hh:nn");
    detail->addLabel(QStringLiteral("QRLabel3"), QStringLiteral("Profissional:"), 99.5, 4.2);
    // The element names do not match those of the by-date report: here QRDBText2 is the
    // professional and QRDBText3 the patient, there the reverse. Code moved between the two must
    // go by the field.
    detail->addDBText(QStringLiteral("QRDBText2"), data, QStringLiteral("medico"), 126.5, 4.2);
    detail->addLabel(QStringLiteral("QRLabel4"), QStringLiteral("Paciente:"), 4.2, 14.8);
    detail->addDBText(QStringLiteral("QRDBText3"), data, QStringLiteral("nome"), 20.6, 14.8);

    auto *summary = QuickRep1->addBand(TQRBand::rbSummary, QStringLiteral("SummaryBand1"), 10.6);
    summary->addLabel(QStringLiteral("QRLabel5"), QStringLiteral("Total de atendimentos:"), 4.2,
                      4.5, arialFont(10, true));
    // QRSysData2 is the row count here, while in the by-date report that name belongs to the
    // footer's date.
    summary->addSysData(QStringLiteral("QRSysData2"), TQRSysData::qrsDetailCount, 50.8, 4.5,
                        arialFont(10, true));

    auto *footer =
        QuickRep1->addBand(TQRBand::rbPageFooter, QStringLiteral("PageFooterBand1"), 10.6);
    footer->addSysData(QStringLiteral("QRSysData3"), TQRSysData::qrsDate, 4.2, 4.2);
    footer->addSysData(QStringLiteral("QRSysData1"), TQRSysData::qrsPageNumber, 173.6, 4.2);
}

TForm22::~TForm22() = default;

} // namespace clinora
