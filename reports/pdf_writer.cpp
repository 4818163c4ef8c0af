/*
 * Writes report pages as a PDF, object by object, to a device that need not seek. addPage()
 * collects a page's operators in memory, writing pictures to the file as it meets them, and then
 * writes the page. Texts are shaped once per font and kept as operators that hold for any
 * position. Fonts wait for finish(), because their subsets depend on the glyphs of all pages; the
 * numbers of objects written late are reserved early so that others can refer to them. finish()
 * comes once, after the last page, and ends with the table of offsets.
 */
#include "pdf_writer.h"

#include "clock.h"
#include "pdf_font.h"
#include "report_layout.h"

#include <QGlyphRun>
#include <QIODevice>
#include <QPageLayout>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace clinora {

namespace {

// An inch is 72 points or 25.4 mm, so 210 mm come to 595.28 points.
constexpr double PointsPerMillimetre = 72.0 / 25.4;
constexpr double PointsPerLayoutPixel = 72.0 / LayoutDpi;
// Pictures print at their size on a screen of this resolution.
constexpr double PictureDpi = 96.0;
// Page contents are many and alike: the fastest compression takes most of what there is to take.
constexpr int PageCompression = 1;
// Used for pictures and character maps as well as font files.
constexpr int FontCompression = 6;
// Past this many texts of one font the kept drawings are dropped, to bound memory.
constexpr qsizetype KeptTextsPerFont = 50000;

/// A number as PDF operators want it: two decimals at most, no exponent.
void appendNumber(QByteArray &out, double value)
{
    char buffer[32];
    // Rounding a small negative value gives -0.0, which compares equal to 0.0 and is replaced
    // below, so that "-0" isn't written. std::to_chars takes no notice of the locale, so the
    // decimal sign stays a point.
    const double rounded = std::round(value * 100.0) / 100.0;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer,
                                      rounded == 0.0 ? 0.0 : rounded, std::chars_format::fixed);
    out.append(buffer, result.ptr - buffer);
}

QByteArray number(double value)
{
    QByteArray out;
    appendNumber(out, value);
    return out;
}

// Writes exactly four digits, from the low 16 bits: 0x1F gives 001F.
void appendHex16(QByteArray &out, quint32 value)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(digits[(value >> shift) & 0xf]);
}

/// A text string of the document information: UTF-16 with its byte order mark.
QByteArray textString(const QString &text)
{
    QByteArray hex = "<FEFF";
    for (const QChar unit : text)
        appendHex16(hex, unit.unicode());
    return hex + '>';
}

/// zlib data for /FlateDecode.
QByteArray deflated(const QByteArray &data, int level)
{
    // qCompress puts the uncompressed size in front of the zlib stream.
    return qCompress(data, level).mid(4);
}

/// A font's identity as the file knows it: one PDF font per face, whatever its size.
QString faceKey(const QRawFont &font)
{
    return font.familyName() + u'|' + font.styleName() + u'|' + QString::number(font.weight()) +
           u'|' + QString::number(int(font.style()));
}

} // namespace

/// A line of text as page operators, from its starting point: font selections and glyphs with
/// the positions its shaping gave them.
struct PdfWriter::ShapedText {
    // Holds no absolute position and no BT or ET. addText() supplies these, so one drawing serves
    // wherever the text is printed again.
    QByteArray operators;
    double width = 0.0; ///< points
};

// The drawings kept for one QFont, by text. Size is part of a QFont, so the same words in two
// sizes are kept apart.
struct PdfWriter::FontTexts {
    QFont font;
    QHash<QString, ShapedText> texts;
};

// A face used in the file. Its index in m_fonts is the number in its /F name, and its object
// number is reserved when the face is first met, though the object is written in finish().
struct PdfWriter::EmbeddedFont {
    std::unique_ptr<PdfFont> font;
    int object = 0;
};

PdfWriter::PdfWriter(QIODevice &out, const QSizeF &pageSize, const QString &title)
    : m_out(out), m_title(title)
{
    // As a PDF writer sizes its pages: a standard size when the size is one, in whole points.
    const auto orientation =
        pageSize.width() > pageSize.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QPageLayout layout(QPageSize(pageSize, QPageSize::Millimeter), orientation, QMarginsF());
    const QRect points = layout.fullRectPoints();
    m_pageWidth = points.width();
    m_pageHeight = points.height();
    // The bytes above 127 in the second line tell programs that the file is binary.
    write("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
    // Reserved first, as objects 1 and 2, because each page refers to both while their contents
    // are known only in finish().
    m_pages = newObject();
    m_resources = newObject();
}

PdfWriter::~PdfWriter() = default;

// Numbers start at 1, so object n has its offset at index n - 1. The -1 stands until beginObject()
// replaces it; a number taken here must be written before finish() lists the offsets.
int PdfWriter::newObject()
{
    m_offsets.push_back(-1);
    return int(m_offsets.size());
}

void PdfWriter::beginObject(int object)
{
    // Taken before the heading is written, since the offset must point at the object's number.
    m_offsets[size_t(object) - 1] = m_written;
    write(QByteArray::number(object) + " 0 obj\n");
}

void PdfWriter::write(const QByteArray &data)
{
    // A failed write leaves the device in error; the file's commit reports it.
    m_out.write(data);
    // Offsets come from this count and not from the device, so whatever goes into the file has to
    // pass through here.
    m_written += data.size();
}

// The body has to be complete on entry: objects can't nest, so anything it refers to is either
// written before or only has its number reserved.
void PdfWriter::writeObject(int object, const QByteArray &body)
{
    beginObject(object);
    write(body);
    write("\nendobj\n");
}

void PdfWriter::writeStream(int object, const QByteArray &dictionary, const QByteArray &data,
                            int level)
{
    // Compressed before the object begins, because /Length states the compressed size and stands
    // ahead of the data.
    const QByteArray compressed = deflated(data, level);
    beginObject(object);
    write("<< " + dictionary + " /Filter /FlateDecode /Length " +
          QByteArray::number(compressed.size()) + " >>\nstream\n");
    write(compressed);
    write("\nendstream\nendobj\n");
}

void PdfWriter::addPage(const ReportPage &page)
{
    // The operators stay in memory until the items are done, because addImage() may write whole
    // objects to the file in between.
    m_content.clear();
    for (const ReportItem &item : page.items) {
        if (item.kind == ReportItem::Text)
            addText(item);
        else
            addImage(item);
    }
    const int contents = newObject();
    writeStream(contents, {}, m_content, PageCompression);
    const int pageObject = newObject();
    // Pages share one resource dictionary, so a font or picture keeps the same name throughout the
    // file.
    writeObject(pageObject, "<< /Type /Page /Parent " + QByteArray::number(m_pages) +
                                " 0 R /MediaBox [0 0 " + number(m_pageWidth) + ' ' +
                                number(m_pageHeight) + "] /Resources " +
                                QByteArray::number(m_resources) + " 0 R /Contents " +
                                QByteArray::number(contents) + " 0 R >>");
    m_pageObjects.push_back(pageObject);
}

void PdfWriter::addText(const ReportItem &item)
{
    // Leaves before the clip is opened, so nothing is added to the page.
    if (item.lines.size() == 1 && item.lines.first().isEmpty())
        return;
    // Saves the graphics state and clips to the item's rectangle; the Q at the end must pair with
    // this q. Layout measures down from the top and PDF up from the bottom, so the lower edge is
    // subtracted from the page height: on a page of 842 points, a bottom at 15 mm lies at 799.48.
    if (item.clip) {
        m_content += "q ";
        appendNumber(m_content, item.rect.x() * PointsPerMillimetre);
        m_content += ' ';
        appendNumber(m_content, m_pageHeight - item.rect.bottom() * PointsPerMillimetre);
        m_content += ' ';
        appendNumber(m_content, item.rect.width() * PointsPerMillimetre);
        m_content += ' ';
        appendNumber(m_content, item.rect.height() * PointsPerMillimetre);
        m_content += " re W n\n";
    }
    for (qsizetype i = 0; i < item.lines.size(); ++i) {
        const QString &line = item.lines.at(i);
        // The index still counts an empty line, so the lines below it keep their places.
        if (line.isEmpty())
            continue;
        // Refers into the kept texts, which the next call of shaped() may clear or move, so it is
        // used up within this pass.
        const ShapedText &text = shaped(item.font, line);
        double x = item.rect.x() * PointsPerMillimetre;
        if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
            // With a box of 100 points and a text of 60, right alignment shifts by 40 and centring
            // by 20. For a text wider than its box the room is negative, and the text sticks out
            // on the left or on both sides.
            const double room = item.rect.width() * PointsPerMillimetre - text.width;
            x += item.alignment & Qt::AlignRight ? room : room / 2.0;
        }
        // Still in millimetres from the top: a box at 20 with lines of 4 and an ascent of 3 puts
        // its third line at 20 + 2 * 4 + 3 = 31.
        const double baseline = item.rect.y() + i * item.lineHeight + item.ascent;
        m_content += "BT ";
        appendNumber(m_content, x);
        m_content += ' ';
        appendNumber(m_content, m_pageHeight - baseline * PointsPerMillimetre);
        m_content += " Td ";
        m_content += text.operators;
        m_content += "ET\n";
    }
    if (item.clip)
        m_content += "Q\n";
}

void PdfWriter::addImage(const ReportItem &item)
{
    if (item.image.isNull())
        return;
    // May write the picture's objects to the file now; the page's own operators are still in
    // memory, so the two don't mix.
    const int image = imageObject(item.image);
    QRectF box(item.rect.x() * PointsPerMillimetre, item.rect.y() * PointsPerMillimetre,
               item.rect.width() * PointsPerMillimetre, item.rect.height() * PointsPerMillimetre);
    m_content += "q ";
    if (!item.stretch) {
        // At its own size from the box's top-left corner, cut at the box.
        for (const double value :
             {box.x(), m_pageHeight - box.bottom(), box.width(), box.height()}) {
            appendNumber(m_content, value);
            m_content += ' ';
        }
        m_content += "re W n ";
        // Comes after the clip, which needs the full box. The top-left corner stays and the bottom
        // moves, so the matrix below places the picture at the top: 192 pixels become 144 points.
        box.setSize(QSizeF(item.image.width() * 72.0 / PictureDpi,
                           item.image.height() * 72.0 / PictureDpi));
    }
    // PDF draws a picture into a unit square, so this matrix scales it to the box's size and moves
    // it to the lower-left corner.
    for (const double value :
         {box.width(), 0.0, 0.0, box.height(), box.x(), m_pageHeight - box.bottom()}) {
        appendNumber(m_content, value);
        m_content += ' ';
    }
    m_content += "cm /Im" + QByteArray::number(image) + " Do Q\n";
}

// Looks the text up among those kept for its font and shapes it on a miss. The reference holds
// until the next call.
const PdfWriter::ShapedText &PdfWriter::shaped(const QFont &font, const QString &text)
{
    auto fonts = std::find_if(m_texts.begin(), m_texts.end(),
                              [&](const FontTexts &texts) { return texts.font == font; });
    if (fonts == m_texts.end()) {
        m_texts.push_back({font, {}});
        // Found anew, since adding to the list may move its elements.
        fonts = std::prev(m_texts.end());
    }
    QHash<QString, ShapedText> &texts = fonts->texts;
    auto found = texts.constFind(text);
    if (found != texts.constEnd())
        return found.value();
    // Dropping drawings only costs shaping them again: their glyphs stay noted in the PdfFont, as
    // pages already written need them.
    if (texts.size() >= KeptTextsPerFont)
        texts.clear();
    // shape() runs before the insertion, so a font that can't be embedded throws and leaves no
    // half-made entry.
    return texts.insert(text, shape(font, text)).value();
}

/// Shapes the text as QPainter::drawText() does on a PDF writer (both at the layout's
/// resolution) and turns its glyph runs into text operators.
PdfWriter::ShapedText PdfWriter::shape(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font, &layoutDevice());
    QTextOption option;
    // Without wrapping, the one line created below takes the whole text.
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    ShapedText shaped;
    shaped.width = line.horizontalAdvance() * PointsPerLayoutPixel;
    double runStart = 0.0;
    // One text can give several runs, for instance when a fallback font supplies some characters.
    // Empty runs are passed over because appendRun() reads the first position.
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (!run.glyphIndexes().isEmpty())
            runStart = appendRun(shaped.operators, run, text, runStart);
    }
    return shaped;
}

/// Appends the operators that draw a run of glyphs of one font, from where the previous run
/// started (the line's start for the first); returns where this one starts.
double PdfWriter::appendRun(QByteArray &out, const QGlyphRun &run, const QString &text,
                            double previousStart)
{
    const QRawFont raw = run.rawFont();
    // Comes before the reference is taken, since a new face may move the elements of m_fonts.
    const int index = fontFor(raw);
    PdfFont &font = *m_fonts[size_t(index)].font;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    noteCharacters(font, raw, glyphs, text);
    // The raw font's pixels are those of the layout's resolution, so they convert to points as
    // positions do.
    const double size = raw.pixelSize() * PointsPerLayoutPixel;
    const double start = positions.first().x() * PointsPerLayoutPixel;
    out += "/F" + QByteArray::number(index) + ' ';
    appendNumber(out, size);
    out += " Tf ";
    // Td counts from the start of the previous run and not from where its glyphs ended: runs
    // starting at 0, 40 and 55 move by 40 and then by 15.
    if (start != previousStart) {
        appendNumber(out, start - previousStart);
        out += " 0 Td ";
    }
    out += "[<";
    double pen = start;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // Kerning and the like: move the pen where shaping put the glyph.
        const double adjustment =
            std::round((pen - positions.at(i).x() * PointsPerLayoutPixel) * 1000.0 / size);
        // Numbers in a TJ array are thousandths of the font size, and positive ones move left. At
        // size 10, with the pen at 25 and the glyph at 24.5, the number is 50 and the pen goes
        // back by 0.5.
        if (i > 0 && adjustment != 0.0) {
            out += "> ";
            out += QByteArray::number(qint64(adjustment));
            out += " <";
            // Takes back the rounded amount, the one a reader applies, so rounding errors don't
            // add up along the line.
            pen -= adjustment * size / 1000.0;
        }
        appendHex16(out, glyphs.at(i));
        // The same widths go into the /W array, so this pen follows the one of the reader.
        pen += font.width(glyphs.at(i)) * size / 1000.0;
    }
    out += ">] TJ ";
    return start;
}

/// Notes the glyphs as used, each with the character of the text that the font's own character
/// map gives it, so that the text extracts as it was written.
void PdfWriter::noteCharacters(PdfFont &font, const QRawFont &raw, const QList<quint32> &glyphs,
                               const QString &text)
{
    const QList<uint> characters = text.toUcs4();
    // Matched to the characters by index, one glyph for each. A glyph that shaping put in place of
    // others, such as a ligature, isn't found and is noted with 0; a glyph shared by two
    // characters takes the first in the text.
    const QList<quint32> mapped = raw.glyphIndexesForString(text);
    for (const quint32 glyph : glyphs) {
        const qsizetype character = mapped.indexOf(glyph);
        font.use(glyph, character >= 0 && character < characters.size()
                            ? char32_t(characters.at(character))
                            : char32_t(0));
    }
}

// Returns the face's index, which is written into kept operators as its /F name, so entries of
// m_fonts must not be removed or reordered.
int PdfWriter::fontFor(const QRawFont &font)
{
    const QString key = faceKey(font);
    const auto found = m_fontIndexes.constFind(key);
    if (found != m_fontIndexes.constEnd())
        return found.value();
    auto embedded = std::make_unique<PdfFont>(font);
    // Thrown before the face is recorded. It passes out through addPage(), which has then written
    // no page object for that page.
    if (!embedded->isEmbeddable())
        throw UnembeddableFont();
    m_fonts.push_back({std::move(embedded), newObject()});
    const int index = int(m_fonts.size()) - 1;
    m_fontIndexes.insert(key, index);
    return index;
}

int PdfWriter::imageObject(const QImage &image)
{
    // Copies of a QImage share this key until one is changed, so a logo repeated on many pages is
    // written once.
    const auto found = m_images.constFind(image.cacheKey());
    if (found != m_images.constEnd())
        return found.value();
    // Gives one known pixel layout with colours not multiplied by alpha, as the separate mask
    // needs them.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray colours;
    QByteArray alpha;
    colours.reserve(qsizetype(straight.width()) * straight.height() * 3);
    for (int y = 0; y < straight.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(straight.constScanLine(y));
        for (int x = 0; x < straight.width(); ++x) {
            colours.append(char(qRed(pixels[x])));
            colours.append(char(qGreen(pixels[x])));
            colours.append(char(qBlue(pixels[x])));
            alpha.append(char(qAlpha(pixels[x])));
        }
    }
    const QByteArray size = "/Width " + QByteArray::number(straight.width()) + " /Height " +
                            QByteArray::number(straight.height()) + " /BitsPerComponent 8";
    QByteArray dictionary = "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceRGB";
    // Asks the picture as given, since the converted one has an alpha channel in any case. The
    // mask is written first, being an object of its own that the picture's dictionary refers to.
    if (image.hasAlphaChannel()) {
        const int mask = newObject();
        writeStream(mask, "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceGray",
                    alpha, FontCompression);
        dictionary += " /SMask " + QByteArray::number(mask) + " 0 R";
    }
    const int object = newObject();
    writeStream(object, dictionary, colours, FontCompression);
    // Filed under the key of the picture as given, which is what the lookup above uses.
    m_images.insert(image.cacheKey(), object);
    return object;
}

// Writes the font's objects from the file up to the Type0 font, each referring to the ones before
// it. Runs from finish(), when no more glyphs can be added, so the name, file, widths and
// character map agree on the glyph set.
void PdfWriter::writeFont(EmbeddedFont &embedded)
{
    const PdfFont &font = *embedded.font;
    const bool cff = font.hasCffOutlines();
    const QByteArray name = '/' + font.baseFontName();
    const int file = newObject();
    const QByteArray data = font.fontFile();
    // /Length1 is the size before compression, which TrueType files need stated.
    writeStream(file,
                cff ? QByteArray("/Subtype /OpenType")
                    : "/Length1 " + QByteArray::number(data.size()),
                data, FontCompression);
    const int descriptor = newObject();
    writeObject(descriptor, "<< /Type /FontDescriptor /FontName " + name + " /Flags 32 /StemV 80 " +
                                font.descriptorMetrics() + (cff ? " /FontFile3 " : " /FontFile2 ") +
                                QByteArray::number(file) + " 0 R >>");
    const int cidFont = newObject();
    // Character codes in the pages are glyph numbers, and the identity map keeps them so for
    // TrueType. The default width of 0 isn't met by printed glyphs, since each is listed in /W.
    writeObject(cidFont,
                "<< /Type /Font /Subtype " + QByteArray(cff ? "/CIDFontType0" : "/CIDFontType2") +
                    " /BaseFont " + name +
                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                    " /FontDescriptor " +
                    QByteArray::number(descriptor) + " 0 R" +
                    (cff ? "" : " /CIDToGIDMap /Identity") + " /DW 0 /W [" + font.widthsArray() +
                    "] >>");
    const int toUnicode = newObject();
    writeStream(toUnicode, {}, font.toUnicodeCMap(), FontCompression);
    // Fills the number reserved in fontFor().
    writeObject(embedded.object, "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                                     " /Encoding /Identity-H /DescendantFonts [" +
                                     QByteArray::number(cidFont) + " 0 R] /ToUnicode " +
                                     QByteArray::number(toUnicode) + " 0 R >>");
}

void PdfWriter::finish()
{
    QByteArray fonts;
    // The names must match those appendRun() wrote, so they use the same index.
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        writeFont(m_fonts[i]);
        fonts += "/F" + QByteArray::number(qulonglong(i)) + ' ' +
                 QByteArray::number(m_fonts[i].object) + " 0 R ";
    }
    QByteArray images;
    // Pictures are named by object number, as in addImage(), so the order of the hash doesn't
    // matter.
    for (auto image = m_images.constBegin(); image != m_images.constEnd(); ++image)
        images += "/Im" + QByteArray::number(image.value()) + ' ' +
                  QByteArray::number(image.value()) + " 0 R ";
    writeObject(m_resources, "<< /Font << " + fonts + ">> /XObject << " + images +
                                 ">> /ProcSet [/PDF /Text /ImageC] >>");
    QByteArray kids;
    // In the order of the addPage() calls, which is the order of the pages.
    for (const int page : m_pageObjects)
        kids += QByteArray::number(page) + " 0 R ";
    writeObject(m_pages, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                             QByteArray::number(qulonglong(m_pageObjects.size())) + " >>");
    const int info = newObject();
    writeObject(info, "<< /Title " + textString(m_title) + " /Creator " +
                          textString(QStringLiteral("Clinora")) + " /Producer " +
                          textString(QStringLiteral("Clinora")) + " /CreationDate (D:" +
                          currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
                          ") >>");
    const int catalog = newObject();
    writeObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(m_pages) + " 0 R >>");

    // Where the offset table starts, which readers look up from the end of the file. Taken once
    // all objects are written and before the table itself.
    const qint64 table = m_written;
    // Entry 0 is the fixed free entry, so the count is one more than the number of objects; /Size
    // repeats it.
    QByteArray xref = "xref\n0 " + QByteArray::number(qulonglong(m_offsets.size()) + 1) +
                      "\n0000000000 65535 f \n";
    // Readers compute an entry's place, so each must be 20 bytes long, with the blank before the
    // line break: offset 1234 gives 0000001234.
    for (const qint64 offset : m_offsets)
        xref += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    write(xref);
    write("trailer\n<< /Size " + QByteArray::number(qulonglong(m_offsets.size()) + 1) + " /Root " +
          QByteArray::number(catalog) + " 0 R /Info " + QByteArray::number(info) +
          " 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n");
}

} // namespace clinora
