#include "prescription_report.h"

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
    return element;
}

/// A text element that wraps its lines at word boundaries short of right (from the band's left).
template <typename Element> Element *wrapped(Element *element, double right, double height)
{
    element->AutoSize = false;
    element->WordWrap = true;
    return sized(element, right - element->Left, height);
}
} // namespace

TForm18::TForm18(ReportData &consultation, ReportData &clinic, ReportData &signature,
                 QObject *owner)
    : QObject(owner), QuickRep1(new TQuickRep(this))
{
    QRImage1 = addClinicHeader(*QuickRep1, clinic);

    sized(QuickRep1->addBand(TQRBand::rbTitle, QStringLiteral("TitleBand1"), 12.7)
              ->addLabel(QStringLiteral("QRLabel3"), QStringLiteral("Receituário"), 76.2, 2.9,
                         arialFont(18, true)),
          34.7, 8.7);
    // Blank on the first page; a continuation page names its patient here, so that it can be
    // matched to the first, and every page of a longer prescription is numbered.
    auto *columnHeader =
        QuickRep1->addBand(TQRBand::rbColumnHeader, QStringLiteral("ColumnHeaderBand1"), 10.6);
    columnHeader->addExpr(
        QStringLiteral("QRExprPaciente"),
        [](const ReportContext &page) {
            return page.pageNumber > 1 ? QStringLiteral("Paciente:") : QString();
        },
        6.3, 2.5, bookmanFont(12));
    columnHeader->addExpr(
        QStringLiteral("QRExprNome"),
        [&consultation](const ReportContext &page) {
            return page.pageNumber > 1 ? consultation.displayText(QStringLiteral("nome"))
                                       : QString();
        },
        27.3, 2.5, bookmanFont(12, true));
    auto *pageNumber = columnHeader->addExpr(
        QStringLiteral("QRExprPagina"),
        [](const ReportContext &page) {
            return page.pageCount > 1
                       ? QStringLiteral("Página %1 de %2").arg(page.pageNumber).arg(page.pageCount)
                       : QString();
        },
        0.0, 3.0);
    pageNumber->AlignToBand = true;
    pageNumber->Alignment = Qt::AlignRight;

    auto *detail = QuickRep1->addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), 30.4);
    sized(detail->addLabel(QStringLiteral("QRLabel2"), QStringLiteral("Paciente:"), 6.3, 6.6,
                           bookmanFont(12)),
          19.3, 5.6);
    sized(detail->addDBText(QStringLiteral("QRDBText1"), &consultation, QStringLiteral("nome"),
                            27.3, 6.6, bookmanFont(12, true)),
          12.4, 5.3);
    // Every word of a prescription reaches the paper: its lines wrap at the right margin and the
    // band grows downward to hold them.
    wrapped(detail->addDBText(QStringLiteral("QRDBText2"), &consultation,
                              QStringLiteral("prontuario"), 6.3, 18.0, bookmanFont(12)),
            detail->width(), 10.8)
        ->AutoStretch = true;

    QuickRep1->addSubDetail(QStringLiteral("QRSubDetail1"), 10.6);
    addSignatureBlock(*QuickRep1, signature);
    addClinicFooter(*QuickRep1, clinic);
}

TForm18::~TForm18() = default;

} // namespace clinora
