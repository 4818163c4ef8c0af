/*
 * Lays out one copy of the form on a single detail band and lets a two-row dataset print it twice.
 * The rows in m_copies differ only in the text that names the copy; every other element reads the
 * caller's rows, so both copies carry the same content. Positions are fixed offsets from the
 * band's top left corner, running down from the heading through issuer, patient, prescription and
 * signature to the pharmacy's blocks. Changing one height therefore means checking the offsets of
 * everything below it.
 */
#include "special_control_report.h"

#include "memory_report_data.h"
#include "report_fonts.h"
#include "report_template.h"

namespace clinora {

namespace {
// Two copies fill the printable height of an A4 sheet.
constexpr double CopyHeight = 138.0;
// Where the right-hand column of a copy begins.
constexpr double RightColumn = 100.0;
// Captions of the left column start at 0.0 and their values here, so a caption has 26.0 before it
// meets its value.
constexpr double ValueColumn = 26.0;
// Both the height of a one-line element and the step between the lines of the pharmacy's blocks.
constexpr double SmallLine = 4.0;

template <typename Element> Element *within(Element *element, double width)
{
    // The width is fixed and longer text wraps inside it. Stretching is not turned on here; the
    // prescription asks for it separately.
    element->AutoSize = false;
    element->WordWrap = true;
    element->Width = width;
    return element;
}
} // namespace

TSpecialControlReport::TSpecialControlReport(ReportData &consultation, ReportData &clinic,
                                             ReportData &signature, ReportData &issuer,
                                             QObject *owner)
    : QObject(owner), QuickRep1(new TQuickRep(this)),
      m_copies(std::make_unique<MemoryReportData>(
          QStringList{QStringLiteral("via")},
          QList<QVariantList>{{QStringLiteral("1ª via – Farmácia")},
                              {QStringLiteral("2ª via – Paciente")}}))
{
    // The detail band prints once for each row of this dataset, which is what makes the two
    // copies. Without a dataset it would print once.
    QuickRep1->DataSet = m_copies.get();
    auto *copy = QuickRep1->addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), CopyHeight);
    const QFont small = arialFont(8);
    const QFont smallBold = arialFont(8, true);
    const QFont text = arialFont(9);
    const auto label = [&](const QString &name, const QString &caption, double left, double top,
                           const QFont &font) {
        return copy->addLabel(name, caption, left, top, font, SmallLine);
    };
    // Binds a column of the given rows to a box of limited width, so a long value wraps before it
    // reaches its neighbour.
    const auto field = [&](const QString &name, ReportData *rows, const QString &column,
                           double left, double top, const QFont &font, double width) {
        return within(copy->addDBText(name, rows, column, left, top, font, SmallLine), width);
    };

    auto *via = copy->addDBText(QStringLiteral("QRDBTextVia"), m_copies.get(),
                                QStringLiteral("via"), 0.0, 0.0, arialFont(9, true));
    via->AlignToBand = true;
    via->Alignment = Qt::AlignRight;
    // On the same line as the copy's name, which is aligned right; stopping at 140.0 leaves the
    // end of the line free for it.
    field(QStringLiteral("QRDBTextClinica"), &clinic, QStringLiteral("nome"), 0.0, 0.0,
          arialFont(11, true), 140.0);
    auto *title =
        label(QStringLiteral("QRLabelTitulo"), QStringLiteral("RECEITUÁRIO DE CONTROLE ESPECIAL"),
              0.0, 6.0, arialFont(13, true));
    title->AlignToBand = true;
    title->Alignment = Qt::AlignHCenter;

    label(QStringLiteral("QRLabelEmitente"), QStringLiteral("IDENTIFICAÇÃO DO EMITENTE"), 0.0, 13.0,
          smallBold);
    label(QStringLiteral("QRLabelNomeEmitente"), QStringLiteral("Nome completo:"), 0.0, 17.0,
          small);
    // The value ends at 26.0 + 164.0 = 190.0, the right edge shared by the complement (128.0 +
    // 62.0) and the telephone (116.0 + 74.0).
    field(QStringLiteral("QRDBTextMedicoEmitente"), &signature, QStringLiteral("medico"),
          ValueColumn, 17.0, text, 164.0);
    label(QStringLiteral("QRLabelConselho"), QStringLiteral("Conselho e nº:"), 0.0, 21.5, small);
    // The council number comes from the issuer's rows, though the name above it comes from the
    // signature's. It ends at 96.0, short of the right-hand column at 100.0.
    field(QStringLiteral("QRDBTextConselhoEmitente"), &issuer, QStringLiteral("numero"),
          ValueColumn, 21.5, text, 70.0);
    label(QStringLiteral("QRLabelUF"), QStringLiteral("UF:"), RightColumn, 21.5, small);
    field(QStringLiteral("QRDBTextUF"), &issuer, QStringLiteral("uf"), RightColumn + 8.0, 21.5,
          text, 20.0);
    label(QStringLiteral("QRLabelEndereco"), QStringLiteral("Endereço:"), 0.0, 26.0, small);
    field(QStringLiteral("QRDBTextEndereco"), &clinic, QStringLiteral("endereco"), ValueColumn,
          26.0, text, 100.0);
    // The address ends at 26.0 + 100.0 = 126.0, so the complement starts 2.0 after it.
    field(QStringLiteral("QRDBTextComplemento"), &clinic, QStringLiteral("complemento"),
          ValueColumn + 102.0, 26.0, text, 62.0);
    label(QStringLiteral("QRLabelCidade"), QStringLiteral("Cidade:"), 0.0, 30.5, small);
    field(QStringLiteral("QRDBTextCidade"), &clinic, QStringLiteral("cidade"), ValueColumn, 30.5,
          text, 70.0);
    label(QStringLiteral("QRLabelTelefone"), QStringLiteral("Telefone:"), RightColumn, 30.5, small);
    field(QStringLiteral("QRDBTextTelefone"), &clinic, QStringLiteral("telefone"),
          RightColumn + 16.0, 30.5, text, 74.0);

    label(QStringLiteral("QRLabelPaciente"), QStringLiteral("Paciente:"), 0.0, 37.0, small);
    field(QStringLiteral("QRDBTextPaciente"), &consultation, QStringLiteral("nome"), ValueColumn,
          37.0, arialFont(9, true), 164.0);
    label(QStringLiteral("QRLabelEnderecoPaciente"), QStringLiteral("Endereço:"), 0.0, 41.5, small);
    // The patient's address is read from the issuer's rows, not from the consultation's as the
    // name is.
    field(QStringLiteral("QRDBTextEnderecoPaciente"), &issuer, QStringLiteral("endereco_paciente"),
          ValueColumn, 41.5, text, 164.0);

    label(QStringLiteral("QRLabelPrescricao"), QStringLiteral("Prescrição:"), 0.0, 48.0, smallBold);
    // Built without the field helper because it needs a height of 32.0 rather than one line. At
    // that height it ends at 52.5 + 32.0 = 84.5, above the place and date at 87.0.
    auto *prescription =
        within(copy->addDBText(QStringLiteral("QRDBText2"), &consultation,
                               QStringLiteral("prontuario"), 0.0, 52.5, bookmanFont(11), 32.0),
               copy->width());
    // This is the only element of the copy that may grow with its text.
    prescription->AutoStretch = true;

    auto *place = copy->addDBText(QStringLiteral("QRDBTextLocalData"), &signature,
                                  QStringLiteral("local_data"), 0.0, 87.0, text);
    place->AlignToBand = true;
    place->Alignment = Qt::AlignRight;
    // The line, the name and the council share this width and the same left edge, so centring each
    // in its own box lines them up. AlignToBand stays unset on them, as it would centre them on
    // the whole sheet.
    const double signatureWidth = copy->width() - RightColumn;
    auto *line =
        label(QStringLiteral("QRLabelAssinatura"), QString(45, u'_'), RightColumn, 94.0, small);
    line->Width = signatureWidth;
    line->Alignment = Qt::AlignHCenter;
    auto *name = field(QStringLiteral("QRDBTextMedico"), &signature, QStringLiteral("medico"),
                       RightColumn, 98.0, arialFont(9, true), signatureWidth);
    name->Alignment = Qt::AlignHCenter;
    auto *council = field(QStringLiteral("QRDBTextConselho"), &signature,
                          QStringLiteral("conselho"), RightColumn, 102.0, text, signatureWidth);
    council->Alignment = Qt::AlignHCenter;

    // What the pharmacy fills in when it hands the medicine over.
    label(QStringLiteral("QRLabelComprador"), QStringLiteral("IDENTIFICAÇÃO DO COMPRADOR"), 0.0,
          108.0, smallBold);
    // The longest run of underscores used whole; left() cannot give more than these 38, so longer
    // blanks are joined from two pieces. The pieces are sized against their captions to keep the
    // lines of similar length: "Nome: " has 6 + 46 = 52 characters and "End.: " has 6 + 47 = 53.
    const QString blank(38, u'_');
    const QStringList buyer{
        QStringLiteral("Nome: ") + blank + blank.left(8),
        QStringLiteral("Ident.: ") + blank.left(18) + QStringLiteral(" Órg. Emissor: ") +
            blank.left(12),
        QStringLiteral("End.: ") + blank + blank.left(9),
        QStringLiteral("Cidade: ") + blank.left(28) + QStringLiteral(" UF: ") + blank.left(8),
        QStringLiteral("Telefone: ") + blank + blank.left(3),
    };
    // Five lines run from 112.0 to 128.0, the last ending at 132.0, just above the cutting line at
    // 133.0. A sixth would run over it.
    for (int i = 0; i < buyer.size(); ++i)
        label(QStringLiteral("QRLabelComprador%1").arg(i + 1), buyer[i], 0.0, 112.0 + i * SmallLine,
              small);
    label(QStringLiteral("QRLabelFornecedor"), QStringLiteral("IDENTIFICAÇÃO DO FORNECEDOR"),
          RightColumn, 108.0, smallBold);
    // The first entry is empty to leave space above the signature line, which falls at 116.0 with
    // its caption at 120.0.
    const QStringList supplier{
        QString(),
        blank + blank.left(8),
        QStringLiteral("Assinatura do farmacêutico"),
        QStringLiteral("Data: ____/____/________"),
    };
    for (int i = 0; i < supplier.size(); ++i) {
        // A skipped entry still counts towards the position and the name, so the first label made
        // is QRLabelFornecedor2.
        if (!supplier[i].isEmpty())
            label(QStringLiteral("QRLabelFornecedor%1").arg(i + 1), supplier[i], RightColumn,
                  112.0 + i * SmallLine, small);
    }
    // Where the sheet is cut in two.
    auto *cut = label(QStringLiteral("QRLabelCorte"), QString(150, u'-'), 0.0, 133.0, small);
    // The cutting line belongs to the band and so prints with both copies; it ends at 137.0,
    // inside the band's 138.0.
    cut->AlignToBand = true;
    cut->Alignment = Qt::AlignHCenter;
}

// Defined here, where MemoryReportData is complete, because the header only declares it and
// m_copies must be able to delete it.
TSpecialControlReport::~TSpecialControlReport() = default;

} // namespace clinora
