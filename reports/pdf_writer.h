#pragma once

#include "report_document.h"

#include <QByteArray>
#include <QHash>
#include <exception>
#include <memory>
#include <vector>

class QGlyphRun;
class QIODevice;
class QRawFont;

namespace clinora {

class PdfFont;

/// Thrown when a page uses a font that a PDF file cannot embed (no TrueType or CFF outlines).
class UnembeddableFont : public std::exception {
public:
    const char *what() const noexcept override { return "font without embeddable outlines"; }
};

/// Writes laid-out pages straight into a PDF file, page after page, as QPainter would paint
/// them on a PDF writer: the same fonts (embedded), glyph positions and pictures. Each text is
/// shaped once per font and its drawing kept, since a report repeats most of its texts (captions,
/// dates, names), and only a page is held at a time.
class PdfWriter {
public:
    /// Writes the file's header on out. pageSize in millimetres.
    PdfWriter(QIODevice &out, const QSizeF &pageSize, const QString &title);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    /// Throws UnembeddableFont.
    void addPage(const ReportPage &page);
    /// Writes the fonts, the page tree and the cross-reference table that end the file.
    void finish();

private:
    struct ShapedText;
    struct FontTexts;
    struct EmbeddedFont;

    int newObject();
    void beginObject(int object);
    void write(const QByteArray &data);
    void writeObject(int object, const QByteArray &body);
    void writeStream(int object, const QByteArray &dictionary, const QByteArray &data, int level);

    void addText(const ReportItem &item);
    void addImage(const ReportItem &item);
    const ShapedText &shaped(const QFont &font, const QString &text);
    ShapedText shape(const QFont &font, const QString &text);
    double appendRun(QByteArray &out, const QGlyphRun &run, const QString &text,
                     double previousStart);
    static void noteCharacters(PdfFont &font, const QRawFont &raw, const QList<quint32> &glyphs,
                               const QString &text);
    int fontFor(const QRawFont &font);
    int imageObject(const QImage &image);
    void writeFont(EmbeddedFont &font);

    QIODevice &m_out;
    qint64 m_written = 0;
    double m_pageWidth;  ///< points
    double m_pageHeight; ///< points
    QString m_title;
    std::vector<qint64> m_offsets; ///< by object number less one
    int m_pages;
    int m_resources;
    std::vector<int> m_pageObjects;
    std::vector<FontTexts> m_texts;
    std::vector<EmbeddedFont> m_fonts;
    QHash<QString, int> m_fontIndexes;
    QHash<qint64, int> m_images; ///< picture's cache key → object
    QByteArray m_content;        ///< of the page being written
};

} // namespace clinora
