/*
 * Keeps each cell as a one-byte tag and a 64-bit payload, in parallel vectors per column. encode
 * makes that pair from a QVariant, putting texts and unusual types in the column's side buffers,
 * and cell and value read it back. Rows come in whole through append and insert, or cell by cell
 * through the typed append methods closed by endRow. Removing or replacing a row leaves the side
 * buffers' old contents in place, so the offsets held by other cells stay right.
 */
#include "row_store.h"

#include <atomic>
#include <bit>

namespace clinora {

namespace {
// A text's place in its column's buffer: the offset above, the length in the low bits.
constexpr int LengthBits = 24;
// Lengths go up to 16,777,215, which leaves 40 bits for the offset. encode keeps a longer text as
// a QVariant instead.
constexpr std::uint64_t MaxLength = (std::uint64_t(1) << LengthBits) - 1;

std::uint64_t place(std::size_t offset, qsizetype length)
{
    // Offset 5 and length 3 pack to 5 * 16,777,216 + 3 = 83,886,083. A length above MaxLength
    // would spill into the offset, so callers check it first.
    return (std::uint64_t(offset) << LengthBits) | std::uint64_t(length);
}

std::size_t offsetOf(std::uint64_t payload)
{
    return std::size_t(payload >> LengthBits);
}

qsizetype lengthOf(std::uint64_t payload)
{
    return qsizetype(payload & MaxLength);
}

bool fitsLatin1(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
}
} // namespace

void RowStore::changed()
{
    // One counter serves all stores, which keeps their stamps distinct, and being atomic it can be
    // drawn on from several threads. The first stamp is 1, so 0 means a store that has not changed
    // yet.
    static std::atomic<std::uint64_t> stamps{0};
    m_stamp = ++stamps;
}

void RowStore::reset(int columns)
{
    // Fresh columns also drop the side buffers, including the room still held by texts that were
    // replaced or removed.
    m_columns.assign(std::size_t(columns), Column());
    m_rows = 0;
    changed();
}

void RowStore::reserve(int rows)
{
    // Call after reset, which replaces the columns and any room reserved in them. Text buffers are
    // left out, as their size does not follow from the row count.
    for (Column &column : m_columns) {
        column.tags.reserve(std::size_t(rows));
        column.payloads.reserve(std::size_t(rows));
    }
}

void RowStore::encode(Column &column, const QVariant &value, std::uint8_t &tag,
                      std::uint64_t &payload)
{
    const int type = value.metaType().id();
    // The type id becomes the payload so that value can rebuild a null of the same type. Invalid
    // QVariants and nulls of custom types go on to others.
    if (value.isNull() && type != QMetaType::UnknownType && type < QMetaType::User) {
        tag = NullTag;
        payload = std::uint64_t(type);
        return;
    }
    // Only the exact type matches. An int would read back as a qlonglong, so it is kept in others
    // with its own type.
    if (type == QMetaType::LongLong) {
        tag = IntegerTag;
        payload = std::uint64_t(*static_cast<const qlonglong *>(value.constData()));
        return;
    }
    if (type == QMetaType::Double) {
        tag = RealTag;
        payload = std::bit_cast<std::uint64_t>(*static_cast<const double *>(value.constData()));
        return;
    }
    if (type == QMetaType::QString) {
        // A null text inside a valid value binds as NULL where an empty one does not: it stays
        // a QVariant so that the difference survives.
        const QString &text = *static_cast<const QString *>(value.constData());
        if (!text.isNull() && std::uint64_t(text.size()) <= MaxLength) {
            // One character above U+00FF moves the whole text to the UTF-16 buffer. "café" takes
            // four bytes, while "Łódź" takes eight.
            if (fitsLatin1(text)) {
                tag = Latin1Tag;
                payload = place(column.latin1.size(), text.size());
                for (QChar c : text)
                    column.latin1.push_back(char(c.unicode()));
            } else {
                tag = Utf16Tag;
                payload = place(column.utf16.size(), text.size());
                column.utf16.insert(column.utf16.end(), text.utf16(), text.utf16() + text.size());
            }
            return;
        }
    }
    tag = OtherTag;
    payload = column.others.size();
    column.others.push_back(value);
}

void RowStore::append(const QVariant *values)
{
    insert(m_rows, values);
}

void RowStore::insert(int at, const QVariant *values)
{
    // Only tags and payloads shift to make room. Text is added at the end of its buffer whatever
    // the row's position, so buffer order is not row order.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Column &column = m_columns[i];
        std::uint8_t tag = NullTag;
        std::uint64_t payload = 0;
        encode(column, values[i], tag, payload);
        column.tags.insert(column.tags.begin() + at, tag);
        column.payloads.insert(column.payloads.begin() + at, payload);
    }
    ++m_rows;
    changed();
}

void RowStore::setRow(int row, const QVariant *values)
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Column &column = m_columns[i];
        encode(column, values[i], column.tags[std::size_t(row)], column.payloads[std::size_t(row)]);
    }
    changed();
}

void RowStore::removeRow(int row)
{
    for (Column &column : m_columns) {
        column.tags.erase(column.tags.begin() + row);
        column.payloads.erase(column.payloads.begin() + row);
    }
    --m_rows;
    changed();
}

void RowStore::push(int column, std::uint8_t tag, std::uint64_t payload)
{
    // Neither the row count nor the stamp moves here. A column skipped or pushed twice before
    // endRow would put its later cells on the wrong rows.
    Column &stored = m_columns[std::size_t(column)];
    stored.tags.push_back(tag);
    stored.payloads.push_back(payload);
}

void RowStore::appendNull(int column, int type)
{
    push(column, NullTag, std::uint64_t(type));
}

void RowStore::appendInteger(int column, qlonglong value)
{
    push(column, IntegerTag, std::uint64_t(value));
}

void RowStore::appendReal(int column, double value)
{
    push(column, RealTag, std::bit_cast<std::uint64_t>(value));
}

bool RowStore::appendLatin1FromUtf8(int column, const char *text, qsizetype bytes)
{
    std::vector<char> &buffer = m_columns[std::size_t(column)].latin1;
    // Remembers where this text starts, so that a failure halfway can cut the buffer back to it.
    const std::size_t offset = buffer.size();
    // Characters up to U+00FF are one byte below 0x80, or 0xC2/0xC3 and one continuation byte.
    for (qsizetype i = 0; i < bytes; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            buffer.push_back(char(byte));
            continue;
        }
        const auto next = i + 1 < bytes ? static_cast<unsigned char>(text[i + 1]) : 0;
        // Any other lead byte is a character above U+00FF or malformed text. A lead byte at the
        // very end gets 0 as its next byte and fails here too.
        if ((byte != 0xC2 && byte != 0xC3) || (next & 0xC0) != 0x80) {
            buffer.resize(offset);
            return false;
        }
        // For é, bytes C3 A9, the low two bits of C3 give C0 and the low six of A9 give 29,
        // together E9.
        buffer.push_back(char(((byte & 0x03) << 6) | (next & 0x3F)));
        ++i;
    }
    const qsizetype length = qsizetype(buffer.size() - offset);
    if (std::uint64_t(length) > MaxLength) {
        buffer.resize(offset);
        return false;
    }
    // The cell is pushed only once the text is complete, so after false the caller can still fill
    // this column with appendValue.
    push(column, Latin1Tag, place(offset, length));
    return true;
}

void RowStore::appendValue(int column, const QVariant &value)
{
    Column &stored = m_columns[std::size_t(column)];
    std::uint8_t tag = NullTag;
    std::uint64_t payload = 0;
    encode(stored, value, tag, payload);
    push(column, tag, payload);
}

void RowStore::endRow()
{
    ++m_rows;
    changed();
}

StoredCell RowStore::cell(int row, int column) const
{
    const Column &stored = m_columns[std::size_t(column)];
    const std::uint64_t payload = stored.payloads[std::size_t(row)];
    StoredCell cell;
    switch (stored.tags[std::size_t(row)]) {
    case NullTag:
        cell.kind = StoredCell::Kind::Null;
        break;
    case IntegerTag:
        cell.kind = StoredCell::Kind::Integer;
        cell.integer = qlonglong(payload);
        break;
    case RealTag:
        cell.kind = StoredCell::Kind::Real;
        cell.real = std::bit_cast<double>(payload);
        break;
    case Latin1Tag:
        cell.kind = StoredCell::Kind::Latin1;
        // Points into the column's vector, which may move as soon as more text is appended, even
        // before endRow changes the stamp.
        cell.latin1 = stored.latin1.data() + offsetOf(payload);
        cell.size = lengthOf(payload);
        break;
    case Utf16Tag:
        cell.kind = StoredCell::Kind::Utf16;
        cell.utf16 = stored.utf16.data() + offsetOf(payload);
        cell.size = lengthOf(payload);
        break;
    default:
        cell.kind = StoredCell::Kind::Other;
        cell.other = &stored.others[std::size_t(payload)];
        break;
    }
    return cell;
}

QVariant RowStore::value(int row, int column) const
{
    const StoredCell stored = cell(row, column);
    switch (stored.kind) {
    case StoredCell::Kind::Null:
        // StoredCell does not carry a null's type, so it is read from the payload again.
        return QVariant(QMetaType(int(m_columns[std::size_t(column)].payloads[std::size_t(row)])));
    case StoredCell::Kind::Integer:
        return QVariant(stored.integer);
    case StoredCell::Kind::Real:
        return QVariant(stored.real);
    // The buffer's data() may be a null pointer when nothing is in it, and fromLatin1 turns that
    // into a null string.
    case StoredCell::Kind::Latin1:
        // An empty text reads back empty, not null, as it was stored.
        return stored.size == 0 ? QVariant(QString(QLatin1StringView("")))
                                : QVariant(QString::fromLatin1(stored.latin1, stored.size));
    // Never empty: an empty text passes fitsLatin1 and is stored as Latin-1.
    case StoredCell::Kind::Utf16:
        return QVariant(QString(reinterpret_cast<const QChar *>(stored.utf16), stored.size));
    case StoredCell::Kind::Other:
        break;
    }
    return *stored.other;
}

std::vector<QVariant> RowStore::row(int row) const
{
    std::vector<QVariant> values;
    values.reserve(m_columns.size());
    for (int column = 0; column < columnCount(); ++column)
        values.push_back(value(row, column));
    return values;
}

} // namespace clinora
