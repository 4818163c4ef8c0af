/*
 * Lays out a table of users from a small list of columns. Each entry of that list yields a caption
 * in the column header and a data element in the detail band, so the two bands are created first
 * and filled together.
 */
#include "user_list_report.h"

#include "report_fonts.h"
#include "report_template.h"

namespace clinora {

TForm20::TForm20(ReportData &users, QObject *owner) : QObject(owner), QuickRep1(new TQuickRep(this))
{
    QuickRep1->DataSet = &users;
    QuickRep1->addBand(TQRBand::rbPageHeader, QStringLiteral("PageHeaderBand1"), 10.6);
    QuickRep1->addBand(TQRBand::rbTitle, QStringLiteral("TitleBand1"), 10.6)
        ->addLabel(QStringLiteral("QRLabel1"), QStringLiteral("Relação de Usuários"), 61.4, 1.6,
                   arialFont(18, true), 7.9);

    auto *columnHeader =
        QuickRep1->addBand(TQRBand::rbColumnHeader, QStringLiteral("ColumnHeaderBand1"), 10.6);
    auto *detail = QuickRep1->addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), 10.6);
    // "Nome" is the user's full name and "Login" the login name.
    const struct {
        const char16_t *label;
        const char16_t *caption;
        const char16_t *text;
        const char16_t *field;
        // Shared by caption and value, which keeps them aligned. The next entry's left limits the
        // room: "Login" has 110.9 - 78.3 = 32.6 before "Telefone".
        double left;
    } columns[] = {
        {u"QRLabel2", u"Cód.", u"QRDBText1", u"cod", 4.2},
        {u"QRLabel3", u"Nome", u"QRDBText2", u"medico", 19.1},
        {u"QRLabel6", u"Login", u"QRDBText5", u"nome", 78.3},
        {u"QRLabel4", u"Telefone", u"QRDBText3", u"telefone", 110.9},
        {u"QRLabel5", u"Email", u"QRDBText4", u"email", 148.2},
    };
    // Only the fields listed above are printed, whatever else the rows contain; a new column needs
    // just one more entry.
    for (const auto &column : columns) {
        columnHeader->addLabel(QString::fromUtf16(column.label), QString::fromUtf16(column.caption),
                               column.left, 4.5);
        detail->addDBText(QString::fromUtf16(column.text), &users, QString::fromUtf16(column.field),
                          column.left, 4.2);
    }
}

TForm20::~TForm20() = default;

} // namespace clinora
