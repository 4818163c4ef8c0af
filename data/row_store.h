#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace clinora {

/// One stored value as it lies in a RowStore, read without building a QVariant: texts are
/// views into the store and stay valid until the store next changes.
struct StoredCell {
    enum class Kind {
        /// An empty (SQL NULL) value of some type.
        Null,
        /// A whole number stored as qlonglong.
        Integer,
        /// A number stored as double.
        Real,
        /// A text whose characters all fit in one byte each.
        Latin1,
        /// Any other text.
        Utf16,
        /// Any other value, kept as the QVariant it came as.
        Other
    };
    Kind kind = Kind::Null;
    qlonglong integer = 0;
    double real = 0;
    const char *latin1 = nullptr;
    const char16_t *utf16 = nullptr;
    qsizetype size = 0;
    const QVariant *other = nullptr;
};

/// A table of values kept column by column in compact form: whole numbers and doubles inline,
/// texts in one character buffer per column, one byte per character where the text allows. A
/// value reads back as a QVariant of the same type and value as the one stored, a null of its
/// type included, so that callers comparing and binding values cannot tell the difference from
/// keeping the QVariants themselves; it costs a fraction of their memory and no allocation per
/// value.
class RowStore {
public:
    /// Empties the store and sets how many values each row has.
    void reset(int columns);
    void reserve(int rows);
    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    /// Changes whenever the rows change; no two stores, nor two states of one, share a stamp, so
    /// that a reader may keep what it derived from the rows while the stamp stays.
    std::uint64_t stamp() const { return m_stamp; }

    /// Adds a row at the end from columnCount() values.
    void append(const QVariant *values);
    /// Replaces a row's values (the texts replaced keep their room until the store is reset).
    void setRow(int row, const QVariant *values);
    void removeRow(int row);
    /// Puts a row of columnCount() values before the row at this position.
    void insert(int at, const QVariant *values);

    /// Adds a row at the end a value at a time, every column once and in order, then endRow():
    /// for readers that take values straight from the database, without a QVariant each.
    void appendNull(int column, int type);
    void appendInteger(int column, qlonglong value);
    void appendReal(int column, double value);
    /// Takes UTF-8 text when every character fits in one byte; false (nothing added) otherwise.
    bool appendLatin1FromUtf8(int column, const char *text, qsizetype bytes);
    void appendValue(int column, const QVariant &value);
    void endRow();

    QVariant value(int row, int column) const;
    std::vector<QVariant> row(int row) const;
    StoredCell cell(int row, int column) const;

private:
    enum Tag : std::uint8_t { NullTag, IntegerTag, RealTag, Latin1Tag, Utf16Tag, OtherTag };

    struct Column {
        std::vector<std::uint8_t> tags;
        /// Per value: the number, the double's bits, a text's place in its buffer (offset and
        /// length), a null's type, or the index into others.
        std::vector<std::uint64_t> payloads;
        std::vector<char> latin1;
        std::vector<char16_t> utf16;
        std::vector<QVariant> others;
    };

    void encode(Column &column, const QVariant &value, std::uint8_t &tag, std::uint64_t &payload);
    void push(int column, std::uint8_t tag, std::uint64_t payload);
    void changed();

    std::vector<Column> m_columns;
    int m_rows = 0;
    std::uint64_t m_stamp = 0;
};

} // namespace clinora
