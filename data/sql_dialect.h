#pragma once

#include "sqlite_rows.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <vector>

class QSqlQuery;

namespace clinora {

/// What differs between the database file (SQLite) and a PostgreSQL server in the statements
/// that the dataset layer writes itself; the windows' own query texts read the same on both.

/// A table or column name quoted for a statement. A server folds unquoted names to small
/// letters, which is how its tables were created, so the name is quoted in small letters there.
QString quotedName(const QSqlDatabase &db, const QString &name);

/// A condition that holds while the column still holds the value bound to its placeholder,
/// compared exactly (case included) and with NULL equal to NULL.
QString unchangedCondition(const QSqlDatabase &db, const QString &column);

/// A table's column as the schema declares it; the declared type in SQLite's words
/// ("VARCHAR(50)", "INTEGER", "TEXT", "DATE", "TIME", "DATETIME", "BLOB").
struct TableColumn {
    QString name;
    QString declaredType;
    bool primaryKey = false;
};

/// A table's own columns, read through a statement of its own, which sees a schema that another
/// connection has just changed. Raises DatabaseError.
QList<TableColumn> tableColumns(const QSqlDatabase &db, const QString &table);

/// The table column behind each column of a query's result.
std::vector<ColumnOrigin> resultColumnOrigins(const QSqlDatabase &db, const QSqlQuery &query,
                                              const QString &text);

/// A parameter as the database holds its kind: dates and times as ISO text, whichever way the
/// rows are read.
QVariant bindable(const QVariant &value);

/// A value read from the database as the dataset keeps it on either engine: dates and times as
/// ISO text, whole numbers as qlonglong.
QVariant datasetValue(const QVariant &value);

} // namespace clinora
