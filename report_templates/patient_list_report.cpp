/*
 * Lays out a table of patients with one line for each row and the captions in a band of their own.
 * The constructor binds the caller's rows and adds the bands; the rows print in the order they
 * arrive.
 */
#include "patient_list_report.h"

#include "report_fonts.h"
#include "report_template.h"

namespace clinora {

TForm17::TForm17(ReportData &patients, QObject *owner)
    : QObject(owner), QuickRep1(new TQuickRep(this))
{
    QuickRep1->DataSet = &patients;
    // The title sits in the page header and not in a title band, so it is repeated on each page.
    QuickRep1->addBand(TQRBand::rbPageHeader, QStringLiteral("PageHeaderBand1"), 10.6)
        ->addLabel(QStringLiteral("QRLabel1"), QStringLiteral("Relatório de Pacientes Cadastrados"),
                   52.9, 2.9, arialFont(14, true), 6.1);

    auto *columnHeader =
        QuickRep1->addBand(TQRBand::rbColumnHeader, QStringLiteral("ColumnHeaderBand1"), 10.6);
    // The lefts 4.2, 29.6 and 116.4 are used again by the detail fields; move a caption and its
    // field together.
    columnHeader->addLabel(QStringLiteral("QRLabel2"), QStringLiteral("Código"), 4.2, 4.5,
                           arialFont(10, true));
    columnHeader->addLabel(QStringLiteral("QRLabel3"), QStringLiteral("Nome do Paciente"), 29.6,
                           4.5, arialFont(10, true));
    columnHeader->addLabel(QStringLiteral("QRLabel4"), QStringLiteral("Telefone"), 116.4, 4.5,
                           arialFont(10, true));

    auto *detail = QuickRep1->addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), 11.4);
    // The number under "Código" is the field inscricao.
    detail->addDBText(QStringLiteral("QRDBText1"), &patients, QStringLiteral("inscricao"), 4.2,
                      4.5);
    detail->addDBText(QStringLiteral("QRDBText2"), &patients, QStringLiteral("nome"), 29.6, 4.5);
    detail->addDBText(QStringLiteral("QRDBText3"), &patients, QStringLiteral("tel"), 116.4, 5.3);

    auto *footer =
        QuickRep1->addBand(TQRBand::rbPageFooter, QStringLiteral("PageFooterBand1"), 10.6);
    footer->addSysData(QStringLiteral("QRSysData2"), TQRSysData::qrsDate, 0.0, 3.7)->AlignToBand =
        true;
    footer->addSysData(QStringLiteral("QRSysData1"), TQRSysData::qrsPageNumber, 173.6, 4.2);
}

TForm17::~TForm17() = default;

} // namespace clinora
