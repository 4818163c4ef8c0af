#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <map>

namespace clinora {

/// A font as a PDF file embeds it: its own file, read back from the font's tables (TrueType
/// outlines cut to the glyphs used; CFF outlines whole, they are small), its advance widths and
/// the characters of the glyphs used, so that the text can be extracted.
class PdfFont {
public:
    explicit PdfFont(const QRawFont &font);

    /// False for fonts with neither TrueType nor CFF outlines (bitmaps, Type 1).
    bool isEmbeddable() const { return m_glyphCount > 0; }
    bool hasCffOutlines() const { return m_tables.contains(tag("CFF ")); }

    /// Advance width in thousandths of the em.
    double width(quint32 glyph) const;
    /// Notes a glyph as printed, for the character it stands for (0 when there is none).
    void use(quint32 glyph, char32_t character);

    QByteArray postScriptName() const { return m_postScriptName; }
    /// The name written in the file: a subset's name starts with a tag of its own.
    QByteArray baseFontName() const;
    /// The font file to embed: an sfnt with the tables a PDF reader needs.
    QByteArray fontFile() const;
    /// The contents of the /W array: each glyph used with its width.
    QByteArray widthsArray() const;
    /// A ToUnicode CMap: each glyph used with its character.
    QByteArray toUnicodeCMap() const;
    /// The font descriptor's metrics, /FontBBox to /CapHeight, in thousandths of the em.
    QByteArray descriptorMetrics() const;

    static quint32 tag(const char name[5]);

private:
    QByteArray table(const char name[5]) const { return m_tables.value(tag(name)); }
    QByteArray subsetGlyphTables(QByteArray &loca) const;
    double scaled(int fontUnits) const;

    QHash<quint32, QByteArray> m_tables;
    QByteArray m_postScriptName;
    int m_glyphCount = 0;
    int m_unitsPerEm = 1000;
    std::map<quint32, char32_t> m_used; ///< by glyph, ordered for the arrays
};

} // namespace clinora
