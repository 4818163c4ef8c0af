#include "prescription_report.h"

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

// Room kept between the clinic's name and its logo.
constexpr double LogoGap = 2.0;
} // namespace

TForm18::TForm18(ReportData &consultation, ReportData &clinic, QObject *owner)
    : QObject(owner), QuickRep1(new TQuickRep(this))
{

    auto *header =
        QuickRep1->addBand(TQRBand::rbPageHeader, QStringLiteral("PageHeaderBand1"), 38.9);
    QRImage1 = header->addImage(QStringLiteral("QRImage1"), 154.5, 4.2, 34.1, 32.0);
    QRImage1->Stretch = true;
    // A long clinic name wraps short of the logo, the header growing under it.
    auto *clinicName =
        wrapped(header->addDBText(QStringLiteral("QRDBText3"), &clinic, QStringLiteral("nome"), 6.3,
                                  8.5, bookmanFont(26, true)),
                QRImage1->Left - LogoGap, 15.1);
    clinicName->AutoStretch = true;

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

    auto *footer =
        QuickRep1->addBand(TQRBand::rbPageFooter, QStringLiteral("PageFooterBand1"), 18.3);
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
    sized(footer->addLabel(QStringLiteral("QRLabel1"), QStringLiteral("Tel:"), 48.7, 10.6), 5.8,
          4.5);
    sized(footer->addDBText(QStringLiteral("QRDBText11"), &clinic, QStringLiteral("telefone"), 56.1,
                            10.3),
          12.2, 4.5);
    sized(footer->addDBText(QStringLiteral("QRDBText12"), &clinic, QStringLiteral("cidade"), 102.9,
                            10.3),
          10.3, 4.5);
}

TForm18::~TForm18() = default;

} // namespace clinora
