/*
 * Reads the big-endian tables of a QRawFont and builds from them the parts a PDF needs to embed
 * the font: an sfnt file, widths, a character map and descriptor metrics. The constructor copies
 * the tables, and use() then gathers the printed glyphs. The subset's name, the font file, the
 * widths and the ToUnicode map depend on that set, so they are to be asked for after the last
 * use(). Number reads outside a table give 0, which lets a missing table pass through the same
 * code as a present one.
 */
#include "pdf_font.h"

#include <QCryptographicHash>
#include <QString>
#include <set>

namespace clinora {

namespace {

// The tables a PDF reader needs to draw the glyphs, by kind of outline; hinting tables are kept
// so that small sizes on screen look as they do from the font itself.
const char *const TrueTypeTables[] = {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cvt ",
                                      "fpgm", "prep", "cmap", "OS/2", "post", "name"};
// CFF data finds its glyphs by itself, so there is no loca here. The blank in a tag counts as its
// fourth character.
const char *const CffTables[] = {"CFF ", "head", "hhea", "maxp", "hmtx",
                                 "cmap", "OS/2", "post", "name"};

// Big-endian, as sfnt files are: bytes 01 2C give 300. Out of range gives 0, which callers rely on
// for absent tables.
int u16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return (uchar(data[at]) << 8) | uchar(data[at + 1]);
}

// The same two bytes as two's complement: FFFE gives -2.
int s16(const QByteArray &data, qsizetype at)
{
    return qint16(quint16(u16(data, at)));
}

// Each half is checked by itself, so a read cut after two bytes keeps its high half and has 0 for
// the low one.
quint32 u32(const QByteArray &data, qsizetype at)
{
    return (quint32(u16(data, at)) << 16) | quint32(u16(data, at + 2));
}

// Writes the low 16 bits; higher ones are dropped.
void put16(QByteArray &data, quint32 value)
{
    data.append(char((value >> 8) & 0xff));
    data.append(char(value & 0xff));
}

void put32(QByteArray &data, quint32 value)
{
    put16(data, value >> 16);
    put16(data, value & 0xffff);
}

// Sums big-endian words modulo 2^32. A last word cut short counts as if padded with zeros, which
// matches the padding sfnt() writes: 00 00 00 01 02 gives 0x02000001.
quint32 checksum(const QByteArray &data)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < data.size(); at += 4) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i)
            word = (word << 8) | (at + i < data.size() ? uchar(data[at + i]) : 0u);
        sum += word;
    }
    return sum;
}

/// An sfnt file of the tables, in the order of their tags as the format asks.
QByteArray sfnt(quint32 version, const std::map<quint32, QByteArray> &tables)
{
    const auto count = quint32(tables.size());
    quint32 power = 1;
    quint32 log = 0;
    // Finds the largest power of two not above the count, for the directory's search fields: 13
    // tables give power 8 and log 3, so 128, 3 and 80 are written.
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray file;
    put32(file, version);
    put16(file, count);
    put16(file, power * 16);
    put16(file, log);
    put16(file, count * 16 - power * 16);
    // Data starts after the 12-byte header and 16 bytes per table: at 220 for 13 tables.
    quint32 offset = 12 + count * 16;
    for (const auto &[name, data] : tables) {
        put32(file, name);
        put32(file, checksum(data));
        put32(file, offset);
        put32(file, quint32(data.size()));
        // The directory states the true length, but the next table starts at a multiple of four: 5
        // bytes take up 8.
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    // Must follow the order and padding used for the directory, or its offsets point at the wrong
    // data.
    for (const auto &entry : tables) {
        file.append(entry.second);
        while (file.size() % 4 != 0)
            file.append('\0');
    }
    return file;
}

/// The name table's PostScript name (name 6), from its Windows or Macintosh record.
QByteArray postScriptNameOf(const QByteArray &names)
{
    const int count = u16(names, 2);
    const int strings = u16(names, 4);
    for (int i = 0; i < count; ++i) {
        // Records of 12 bytes follow a 6-byte header. Within one, the platform is at 0, the name's
        // number at 6, its length at 8 and its place among the strings at 10. The first match
        // wins.
        const qsizetype record = 6 + qsizetype(i) * 12;
        const int platform = u16(names, record);
        if (u16(names, record + 6) != 6 || (platform != 1 && platform != 3))
            continue;
        QByteArray text = names.mid(strings + u16(names, record + 10), u16(names, record + 8));
        if (platform == 1)
            return text;
        // Windows names are UTF-16, high byte first; keeping the low byte is enough for ASCII: 00
        // 41 becomes A.
        QByteArray ascii;
        for (qsizetype at = 0; at + 1 < text.size(); at += 2)
            ascii.append(text[at + 1]);
        return ascii;
    }
    return {};
}

/// What a PDF name may hold without escapes.
QByteArray plainName(const QByteArray &name)
{
    // Blanks, control characters and bytes outside ASCII go too: "Times New Roman" becomes
    // "TimesNewRoman". The result may be empty.
    QByteArray plain;
    for (const char c : name) {
        if (c > ' ' && c < 127 && !QByteArrayView("()<>[]{}/%#").contains(c))
            plain.append(c);
    }
    return plain;
}

QByteArray hex16(quint32 value)
{
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

// A character above U+FFFF gives a surrogate pair, so eight digits: U+1F600 becomes D83DDE00.
QByteArray utf16Hex(char32_t character)
{
    const QString text = QString::fromUcs4(&character, 1);
    QByteArray hex;
    for (const QChar unit : text)
        hex += hex16(unit.unicode());
    return hex;
}

} // namespace

// The first character lands in the highest byte, so tags sort as numbers in the order of their
// letters. The uchar casts keep bytes above 127 from spreading their sign.
quint32 PdfFont::tag(const char name[5])
{
    return (quint32(uchar(name[0])) << 24) | (quint32(uchar(name[1])) << 16) |
           (quint32(uchar(name[2])) << 8) | quint32(uchar(name[3]));
}

PdfFont::PdfFont(const QRawFont &font)
{
    const bool cff = !font.fontTable("CFF ").isEmpty();
    const bool trueType = !font.fontTable("glyf").isEmpty() && !font.fontTable("loca").isEmpty();
    // Leaves the glyph count at 0, which is how isEmbeddable() tells that the font can't be used.
    if (!cff && !trueType)
        return;
    const auto tables =
        cff ? QList<const char *>(std::begin(CffTables), std::end(CffTables))
            : QList<const char *>(std::begin(TrueTypeTables), std::end(TrueTypeTables));
    for (const char *name : tables) {
        const QByteArray data = font.fontTable(name);
        if (!data.isEmpty())
            m_tables.insert(tag(name), data);
    }
    m_unitsPerEm = u16(table("head"), 18);
    // Keeps scaled() from dividing by zero.
    if (m_unitsPerEm <= 0)
        m_unitsPerEm = 1000;
    m_glyphCount = u16(table("maxp"), 4);
    m_postScriptName = plainName(postScriptNameOf(table("name")));
    if (m_postScriptName.isEmpty())
        m_postScriptName = plainName((font.familyName() + u'-' + font.styleName()).toLatin1());
    m_used.emplace(0, 0); // .notdef, which every font file keeps
}

// With 2048 units to the em, 1024 becomes 500.
double PdfFont::scaled(int fontUnits) const
{
    return fontUnits * 1000.0 / m_unitsPerEm;
}

double PdfFont::width(quint32 glyph) const
{
    const QByteArray metrics = table("hmtx");
    const int longMetrics = u16(table("hhea"), 34);
    if (longMetrics <= 0)
        return 0.0;
    // Entries hold an advance and a side bearing, 4 bytes together. Glyphs past the last entry
    // share its advance: with 3 entries, glyph 7 reads entry 2, at byte 8.
    const qsizetype entry = glyph < quint32(longMetrics) ? glyph : longMetrics - 1;
    return scaled(u16(metrics, entry * 4));
}

void PdfFont::use(quint32 glyph, char32_t character)
{
    // The first character noted for a glyph stays; a later one counts only while the glyph has
    // none.
    auto [entry, added] = m_used.emplace(glyph, character);
    if (!added && entry->second == 0)
        entry->second = character;
}

QByteArray PdfFont::baseFontName() const
{
    if (hasCffOutlines())
        return m_postScriptName;
    // Six capitals of the glyph set mark the file as a subset, as readers expect.
    QByteArray glyphs;
    // The map is ordered, so the same glyphs give the same prefix whatever order they were printed
    // in.
    for (const auto &entry : m_used)
        glyphs += QByteArray::number(entry.first) + ',';
    const QByteArray digest = QCryptographicHash::hash(glyphs, QCryptographicHash::Md5);
    QByteArray prefix;
    // A digest byte of 30 gives 30 % 26 = 4, the letter E.
    for (int i = 0; i < 6; ++i)
        prefix.append(char('A' + uchar(digest[i]) % 26));
    return prefix + '+' + m_postScriptName;
}

/// The glyf table with only the glyphs used and those they are built from; the others are left
/// empty, so that glyph numbers stay as they are. Fills loca to match.
QByteArray PdfFont::subsetGlyphTables(QByteArray &loca) const
{
    const QByteArray glyphs = table("glyf");
    const QByteArray offsets = table("loca");
    const bool longOffsets = s16(table("head"), 50) != 0;
    const auto offsetOf = [&](quint32 glyph) -> qsizetype {
        // The short form of loca stores offsets halved, hence the doubling.
        return longOffsets ? qsizetype(u32(offsets, qsizetype(glyph) * 4))
                           : qsizetype(u16(offsets, qsizetype(glyph) * 2)) * 2;
    };
    const auto count = quint32(m_glyphCount);
    std::set<quint32> kept;
    std::vector<quint32> pending;
    for (const auto &entry : m_used)
        pending.push_back(entry.first);
    while (!pending.empty()) {
        const quint32 glyph = pending.back();
        pending.pop_back();
        // A glyph already kept is not walked again, which also ends the loop when components refer
        // to each other.
        if (glyph >= count || !kept.insert(glyph).second)
            continue;
        const qsizetype start = offsetOf(glyph);
        // Empty glyphs have equal offsets, and a contour count of 0 or more marks a simple glyph;
        // neither has components to follow.
        if (offsetOf(glyph + 1) <= start || s16(glyphs, start) >= 0)
            continue;
        // A composite glyph: its components follow the header, each flags then glyph.
        qsizetype at = start + 10;
        int flags = 0;
        do {
            flags = u16(glyphs, at);
            pending.push_back(quint32(u16(glyphs, at + 2)));
            // Steps over the arguments (words or bytes) and then an optional scale of one, two or
            // four values. Flags 0x21 mean word arguments and a further component, 8 bytes on.
            at += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8)
                at += 2;
            else if (flags & 0x40)
                at += 4;
            else if (flags & 0x80)
                at += 8;
        } while ((flags & 0x20) && at < glyphs.size());
    }
    QByteArray subset;
    loca.clear();
    const auto putOffset = [&] {
        if (longOffsets)
            put32(loca, quint32(subset.size()));
        else
            put16(loca, quint32(subset.size() / 2));
    };
    // An offset is written for unused glyphs too. It equals the next one, which marks the glyph as
    // empty.
    for (quint32 glyph = 0; glyph < count; ++glyph) {
        putOffset();
        if (kept.count(glyph) == 0)
            continue;
        const qsizetype start = offsetOf(glyph);
        const qsizetype end = offsetOf(glyph + 1);
        if (end > start && end <= glyphs.size())
            subset.append(glyphs.constData() + start, end - start);
        // Padding also keeps offsets even, as the halved short form requires.
        while (subset.size() % 4 != 0)
            subset.append('\0');
    }
    // The closing offset gives the last glyph its end, so loca holds one entry more than there are
    // glyphs.
    putOffset();
    return subset;
}

QByteArray PdfFont::fontFile() const
{
    // Copied to an ordered map, since sfnt() writes the directory in the map's order and a QHash
    // has none.
    std::map<quint32, QByteArray> tables(m_tables.keyValueBegin(), m_tables.keyValueEnd());
    if (hasCffOutlines())
        return sfnt(tag("OTTO"), tables);
    QByteArray loca;
    // The other tables stay as they are, since glyph numbers don't change.
    tables[tag("glyf")] = subsetGlyphTables(loca);
    tables[tag("loca")] = loca;
    return sfnt(0x00010000, tables);
}

QByteArray PdfFont::widthsArray() const
{
    QByteArray array;
    for (const auto &entry : m_used)
        array += QByteArray::number(entry.first) + " [" +
                 QByteArray::number(width(entry.first), 'f', 2) + "] ";
    return array;
}

QByteArray PdfFont::toUnicodeCMap() const
{
    QList<QByteArray> pairs;
    for (const auto &[glyph, character] : m_used) {
        // Glyphs without a character, .notdef at first among them, get no entry.
        if (character != 0)
            pairs.append('<' + hex16(glyph) + "> <" + utf16Hex(character) + ">\n");
    }
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A block holds at most a hundred entries.
    for (qsizetype first = 0; first < pairs.size(); first += 100) {
        // 250 pairs make blocks of 100, 100 and 50.
        const qsizetype size = std::min<qsizetype>(100, pairs.size() - first);
        cmap += QByteArray::number(size) + " beginbfchar\n";
        for (qsizetype i = first; i < first + size; ++i)
            cmap += pairs.at(i);
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

QByteArray PdfFont::descriptorMetrics() const
{
    const QByteArray head = table("head");
    const QByteArray hhea = table("hhea");
    const QByteArray os2 = table("OS/2");
    const int ascent = s16(hhea, 4);
    // The capital height came with version 2 of the OS/2 table; older or absent tables use the
    // ascent.
    const int capHeight = u16(os2, 0) >= 2 ? s16(os2, 88) : ascent;
    // A 16.16 fixed-point number: FFF40000 gives -12.0.
    const double italicAngle = qint32(u32(table("post"), 4)) / 65536.0;
    const auto number = [&](int units) { return QByteArray::number(qRound(scaled(units))); };
    return "/FontBBox [" + number(s16(head, 36)) + ' ' + number(s16(head, 38)) + ' ' +
           number(s16(head, 40)) + ' ' + number(s16(head, 42)) + "] /ItalicAngle " +
           QByteArray::number(italicAngle, 'f', 1) + " /Ascent " + number(ascent) + " /Descent " +
           number(s16(hhea, 6)) + " /CapHeight " + number(capHeight);
}

} // namespace clinora
