/*
 * Builds the page of a patient document band by band, in the constructor alone. The clinic header,
 * signature block and footer come from the shared page functions; the title, the patient's name
 * and the text are laid out here. The rows are passed on by reference or address to the elements,
 * which read them through their field names.
 */
#include "clinic_document_report.h"

#include "clinic_page.h"
#include "report_fonts.h"
#include "report_template.h"

namespace clinora {

TDocumentReport::TDocumentReport(const QString &title, ReportData &consultation,
                                 ReportData &document, ReportData &clinic, ReportData &signature,
                                 QObject *owner)
    : QObject(owner), QuickRep1(new TQuickRep(this))
{
    QRImage1 = addClinicHeader(*QuickRep1, clinic);

    auto *caption =
        QuickRep1->addBand(TQRBand::rbTitle, QStringLiteral("TitleBand1"), 12.7)
            ->addLabel(QStringLiteral("QRLabel3"), title, 0.0, 2.9, arialFont(18, true), 8.7);
    caption->AlignToBand = true;
    caption->Alignment = Qt::AlignHCenter;
    // Nothing is placed on this band: it keeps 10.6 of space between the title and the patient's
    // name.
    QuickRep1->addBand(TQRBand::rbColumnHeader, QStringLiteral("ColumnHeaderBand1"), 10.6);

    auto *detail = QuickRep1->addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), 30.4);
    detail->addLabel(QStringLiteral("QRLabel2"), QStringLiteral("Paciente:"), 6.3, 6.6,
                     bookmanFont(12), 5.6);
    detail->addDBText(QStringLiteral("QRDBText1"), &consultation, QStringLiteral("nome"), 27.3, 6.6,
                      bookmanFont(12, true), 5.3);
    // The text wraps at the right margin, the band growing downward to hold it.
    auto *text = detail->addDBText(QStringLiteral("QRDBText2"), &document, QStringLiteral("texto"),
                                   6.3, 18.0, bookmanFont(12), 10.8);
    text->AutoSize = false;
    text->WordWrap = true;
    text->AutoStretch = true;
    // From the element's left edge to the band's right edge, so the band's width less 6.3.
    text->Width = detail->width() - text->Left;

    QuickRep1->addSubDetail(QStringLiteral("QRSubDetail1"), 10.6);
    addSignatureBlock(*QuickRep1, signature);
    addClinicFooter(*QuickRep1, clinic);
}

// QuickRep1 has this object as its parent, so it is not deleted by hand.
TDocumentReport::~TDocumentReport() = default;

} // namespace clinora
