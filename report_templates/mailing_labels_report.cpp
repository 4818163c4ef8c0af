/*
 * Lays out address labels in two columns, each label being one detail band that holds five lines
 * of a patient's address.
 */
#include "mailing_labels_report.h"

#include "report_fonts.h"
#include "report_template.h"

namespace clinora {

TForm19::TForm19(ReportData &patients, QObject *owner)
    : QObject(owner), QuickRep1(new TQuickRep(this))
{
    QuickRep1->DataSet = &patients;
    QuickRep1->Columns = 2;
    QuickRep1->ColumnSpace = 10.0;
    QuickRep1->addBand(TQRBand::rbTitle, QStringLiteral("QRBand1"), 5.0);
    QuickRep1->addBand(TQRBand::rbColumnHeader, QStringLiteral("ColumnHeaderBand1"), 0.0);
    // Seven labels take 7 x 38.1 = 266.7 of the height, so a taller band may cost the last one in
    // each column.
    auto *detail = QuickRep1->addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), 38.1);
    const struct {
        const char16_t *name;
        const char16_t *field;
        double top;
    } lines[] = {
        {u"QRDBText1", u"nome", 3.7},    {u"QRDBText2", u"rua", 9.8},
        {u"QRDBText3", u"bairro", 15.9}, {u"QRDBText4", u"cep", 22.0},
        {u"QRDBText5", u"cidade", 28.0},
    };
    // The tops are fixed, so a patient without a bairro gets a gap on that line.
    for (const auto &line : lines)
        detail->addDBText(QString::fromUtf16(line.name), &patients, QString::fromUtf16(line.field),
                          6.9, line.top, arialFont(10, true));
    QuickRep1->addBand(TQRBand::rbPageFooter, QStringLiteral("PageFooterBand1"), 5.0);
}

TForm19::~TForm19() = default;

} // namespace clinora
