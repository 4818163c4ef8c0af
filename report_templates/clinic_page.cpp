/*
 * Adds the bands common to the documents handed to patients to a report that the caller owns. Each
 * function creates one band and binds its data elements to the caller's rows by address and field
 * name, so a misspelt name is not caught by the compiler. The band and element names are fixed, so
 * each function is meant to be called once per report.
 */
#include "clinic_page.h"

#include "report_fonts.h"
#include "report_template.h"

namespace clinora {

namespace {
/// A text element with its design box.
template <typename Element> Element *sized(Element *element, double width, double height)
{
    element->Width = width;
    element->Height = height;
    // The same element is handed back, so the call can wrap the one that created it.
    return element;
}

/// A text element centred on its band.
template <typename Element> Element *centred(Element *element)
{
    // The element is placed against the whole band, so the left position of 0.0 that callers pass
    // does not decide where it prints.
    element->AlignToBand = true;
    element->Alignment = Qt::AlignHCenter;
    return element;
}

// Room kept between the clinic's name and its logo.
constexpr double LogoGap = 2.0;
// A line long enough for a signature, in the report font: about 80 mm.
constexpr int SignatureLineLength = 45;
} // namespace

QStringList signatureFields()
{
    // Rows made from this list feed addSignatureBlock, so a field read there must be named here
    // too.
    return {QStringLiteral("local_data"), QStringLiteral("medico"), QStringLiteral("conselho")};
}

TQRImage *addClinicHeader(TQuickRep &report, ReportData &clinic)
{
    auto *header = report.addBand(TQRBand::rbPageHeader, QStringLiteral("PageHeaderBand1"), 38.9);
    // The logo is created before the name because the name's width is worked out from its left
    // edge.
    TQRImage *logo = header->addImage(QStringLiteral("QRImage1"), 154.5, 4.2, 34.1, 32.0);
    logo->Stretch = true;
    // A long clinic name wraps short of the logo, the header growing under it.
    auto *clinicName = header->addDBText(QStringLiteral("QRDBText3"), &clinic,
                                         QStringLiteral("nome"), 6.3, 8.5, bookmanFont(26, true));
    clinicName->AutoSize = false;
    clinicName->WordWrap = true;
    clinicName->AutoStretch = true;
    // The width is 154.5 - 2.0 - 6.3 = 146.2, so moving the logo moves the point at which the name
    // wraps.
    sized(clinicName, logo->Left - LogoGap - clinicName->Left, 15.1);
    return logo;
}

void addClinicFooter(TQuickRep &report, ReportData &clinic)
{
    auto *footer = report.addBand(TQRBand::rbPageFooter, QStringLiteral("PageFooterBand1"), 18.3);
    sized(footer->addLabel(QStringLiteral("QRLabel4"), QString(91, u'_'), 9.8, 0.3), 168.8, 4.5);
    sized(
        footer->addDBText(QStringLiteral("QRDBText9"), &clinic, QStringLiteral("nome"), 24.6, 6.3),
        8.7, 4.5);
    sized(footer->addDBText(QStringLiteral("QRDBText10"), &clinic, QStringLiteral("endereco"), 78.8,
                            6.3),
          14.3, 4.5);
    sized(footer->addDBText(QStringLiteral("QRDBText4"), &clinic, QStringLiteral("complemento"),
                            135.5, 6.3),
          20.9, 4.5);
    // The second line of the address block. The caption ends at 48.7 + 5.8 = 54.5, just short of
    // the telephone at 56.1.
    sized(footer->addLabel(QStringLiteral("QRLabel1"), QStringLiteral("Tel:"), 48.7, 10.6), 5.8,
          4.5);
    sized(footer->addDBText(QStringLiteral("QRDBText11"), &clinic, QStringLiteral("telefone"), 56.1,
                            10.3),
          12.2, 4.5);
    sized(footer->addDBText(QStringLiteral("QRDBText12"), &clinic, QStringLiteral("cidade"), 102.9,
                            10.3),
          10.3, 4.5);
}

void addSignatureBlock(TQuickRep &report, ReportData &signature)
{
    // The lowest element ends at 24.3 + 5.3 = 29.6, inside the band's 30.0; anything added below
    // it needs a taller band.
    auto *block = report.addBand(TQRBand::rbSummary, QStringLiteral("SummaryBand1"), 30.0);
    auto *place = block->addDBText(QStringLiteral("QRDBTextLocalData"), &signature,
                                   QStringLiteral("local_data"), 0.0, 1.0, bookmanFont(12), 5.3);
    place->AlignToBand = true;
    place->Alignment = Qt::AlignRight;
    // The place and date end at 1.0 + 5.3 = 6.3, which leaves 7.7 above the line's box for the
    // signature itself.
    centred(block->addLabel(QStringLiteral("QRLabelAssinatura"), QString(SignatureLineLength, u'_'),
                            0.0, 14.0));
    centred(block->addDBText(QStringLiteral("QRDBTextMedico"), &signature, QStringLiteral("medico"),
                             0.0, 19.0, bookmanFont(12, true), 5.3));
    centred(block->addDBText(QStringLiteral("QRDBTextConselho"), &signature,
                             QStringLiteral("conselho"), 0.0, 24.3, bookmanFont(12), 5.3));
}

} // namespace clinora
