/*
 * Runs a query straight on the sqlite3 handle beneath a Qt connection and moves its rows into a
 * RowStore. The constructor prepares the text; the caller checks ready(), binds the parameters,
 * and then readInto steps through the result to its end. A false from ready() or bind() means that
 * this reader cannot serve the query as given.
 */
#include "sqlite_rows.h"

#include "row_store.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace clinora {

namespace {
sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The handle arrives as an untyped variant, so its type name is checked before the cast;
    // another driver's handle would otherwise be read as an sqlite3 pointer.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}
} // namespace

SqliteRows::SqliteRows(const QSqlDatabase &db, const QString &text) : m_db(handleOf(db))
{
    if (!m_db)
        return;
    // The length is in bytes, two for each UTF-16 unit: a text of 40 units passes 80.
    if (sqlite3_prepare16_v2(m_db, text.utf16(), int(text.size() * sizeof(char16_t)), &m_statement,
                             nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

// The connection belongs to the Qt driver, so only the statement is released; this object must go
// before that connection is closed.
SqliteRows::~SqliteRows()
{
    sqlite3_finalize(m_statement);
}

bool SqliteRows::bind(const QString &name, const QVariant &value)
{
    // SQLite keeps the colon as part of the parameter's name, so "cod" is looked up as ":cod".
    // Parameters count from 1, and 0 means that the statement has none of that name.
    const int index = sqlite3_bind_parameter_index(m_statement, (u':' + name).toUtf8().constData());
    if (index == 0)
        return false;
    // Only the kinds whose binding is plain; a null or any other kind is left to the driver.
    if (value.isNull())
        return false;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(m_statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(m_statement, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QString: {
        // The driver binds a null text as NULL, an empty one as ''.
        const QString text = value.toString();
        if (text.isNull())
            return sqlite3_bind_null(m_statement, index) == SQLITE_OK;
        // SQLITE_TRANSIENT makes SQLite copy the text, which is a local that ends with this block.
        return sqlite3_bind_text16(m_statement, index, text.utf16(),
                                   int(text.size() * sizeof(char16_t)),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default:
        return false;
    }
}

QStringList SqliteRows::columnNames() const
{
    QStringList names;
    const int count = sqlite3_column_count(m_statement);
    for (int i = 0; i < count; ++i) {
        const auto *name = static_cast<const char16_t *>(sqlite3_column_name16(m_statement, i));
        names.append(QString::fromUtf16(name).remove(u'"'));
    }
    return names;
}

// Gives the names in the table, not the aliases: for "SELECT nome AS n" the column is "nome".
// SQLite returns null for an expression.
ColumnOrigin SqliteRows::columnOrigin(int column) const
{
    const auto *table =
        static_cast<const char16_t *>(sqlite3_column_table_name16(m_statement, column));
    const auto *name =
        static_cast<const char16_t *>(sqlite3_column_origin_name16(m_statement, column));
    if (!table || !name)
        return {};
    return {QString::fromUtf16(table), QString::fromUtf16(name)};
}

// With source {2, 0}, result column 2 fills the store's column 0 and result column 0 its column 1.
// The statement is not reset here, neither before nor after reading.
bool SqliteRows::readInto(RowStore &rows, const std::vector<int> &source)
{
    for (;;) {
        const int step = sqlite3_step(m_statement);
        if (step == SQLITE_DONE)
            return true;
        if (step != SQLITE_ROW)
            return false;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const int column = source[i];
            // SQLite types each value, not each column, so the type is asked for every cell, and
            // before any call that could convert it.
            switch (sqlite3_column_type(m_statement, column)) {
            case SQLITE_INTEGER:
                rows.appendInteger(int(i), sqlite3_column_int64(m_statement, column));
                break;
            case SQLITE_FLOAT:
                rows.appendReal(int(i), sqlite3_column_double(m_statement, column));
                break;
            case SQLITE_TEXT: {
                const auto *text =
                    reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
                // Asked after sqlite3_column_text, so that it counts the bytes of the UTF-8 form
                // just fetched.
                const int bytes = sqlite3_column_bytes(m_statement, column);
                if (!rows.appendLatin1FromUtf8(int(i), text, bytes)) {
                    // Beyond one byte a character: converted by SQLite, as the driver reads it.
                    const auto *utf16 =
                        static_cast<const QChar *>(sqlite3_column_text16(m_statement, column));
                    // Bytes to UTF-16 units: 10 bytes are 5 units. The conversion may invalidate
                    // the earlier UTF-8 pointer, which is not used again.
                    const int units = sqlite3_column_bytes16(m_statement, column) / 2;
                    rows.appendValue(int(i), QString(utf16, units));
                }
                break;
            }
            case SQLITE_BLOB: {
                // An empty blob comes as no pointer; it must stay an empty (not a null) byte
                // array, or writing the row back would check it against NULL and be refused.
                const auto *blob =
                    static_cast<const char *>(sqlite3_column_blob(m_statement, column));
                rows.appendValue(int(i), QByteArray(blob ? blob : "",
                                                    sqlite3_column_bytes(m_statement, column)));
                break;
            }
            default:
                rows.appendNull(int(i), QMetaType::QString);
                break;
            }
        }
        rows.endRow();
    }
}

} // namespace clinora
