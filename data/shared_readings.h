#pragma once

#include "field.h"
#include "row_store.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace clinora {

/// A query text split into what it reads and the order it asks for: its last clause when that is
/// "order by" plain column names, ascending.
struct ReadingText {
    /// The text without that clause (blanks made single, no ";" at the end).
    QString rows;
    /// The columns of the order, in order; empty for a text without one.
    QStringList order;
};
ReadingText splitOrder(const QString &text);

/// What tells whether a database may have changed: equal marks taken at two moments on one
/// connection mean that nothing was written between them, by this connection or any other.
/// Raises DatabaseError.
QString changeMark(const QSqlDatabase &db);

/// The rows that datasets of one connection have read, kept for as long as one of them holds
/// them, so that another dataset whose query reads the same rows while the database is as it was
/// takes them instead of a second copy.
class SharedReadings {
public:
    struct Reading {
        std::shared_ptr<RowStore> rows;
        QList<FieldDef> defs;
        /// The order its query asked for.
        QStringList order;
    };

    /// Keeps a dataset's reading of the rows of a query (ReadingText::rows), made while the
    /// database had this mark.
    void publish(const QString &rows, const QString &mark, const Reading &reading);
    /// The last reading of the rows of a query, if a dataset still holds it and the database
    /// still has the mark it had then.
    std::optional<Reading> find(const QString &rows, const QString &mark) const;
    void clear() { m_readings.clear(); }

private:
    struct Kept {
        std::weak_ptr<RowStore> rows;
        QList<FieldDef> defs;
        QStringList order;
        QString mark;
    };
    QHash<QString, Kept> m_readings;
};

} // namespace clinora
