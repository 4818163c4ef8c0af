#pragma once

#include "field.h"
#include "row_store.h"
#include "shared_readings.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;

namespace clinora {

class Connection;
class DataSource;
struct ColumnOrigin;

enum class DatasetState { Inactive, Browse, Edit, Insert };

/// The text of a query, line by line.
class SqlLines {
public:
    explicit SqlLines(Dataset *owner) : m_owner(owner) {}
    void clear();
    void add(const QString &line);
    SqlLines &operator<<(const QString &line)
    {
        add(line);
        return *this;
    }
    const QStringList &lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    Dataset *m_owner;
    QStringList m_lines;
};

/// A named parameter of a query text (":pront"), given a value before the query opens.
struct Parameter {
    QString name;
    QVariant value;
    void setValue(const QVariant &v) { value = v; }
};

/// A query on the program's connection with a client-side copy of its rows, a current row and
/// the record commands insert, edit, post, cancel and delete. Changes are written to the table
/// its creator declares, each row located by the declared key column; without one it is read-only.
class Dataset : public QObject {
    Q_OBJECT

public:
    Dataset(Connection *connection, const QString &name, QObject *parent = nullptr);
    ~Dataset() override;

    const QString &name() const { return m_name; }
    Connection *connection() const { return m_connection; }

    /// The query text; changing it closes the dataset.
    SqlLines &sql() { return m_sql; }
    /// The parameters found in the text, by name (without the colon, case-insensitive).
    Parameter &paramByName(const QString &name);
    QStringList parameterNames() const;

    /// The table that posts and deletes write and its key column, which the result must hold;
    /// kept when the text changes. Opening fails when the table lacks the key or the result does.
    void setUpdateTable(const QString &table, const QString &key);

    /// Lets the dataset take, at open, the rows that another dataset of the connection read for
    /// a query of the same rows, instead of reading a copy of its own, when nothing was written
    /// since: a query whose text differs only in a last "order by" clause of columns of whole
    /// numbers is put in that order here. Only for queries without parameters.
    void setSharesRows(bool shares) { m_sharesRows = shares; }

    /// Fields that the dataset keeps whatever its text returns; opening fails when the result
    /// lacks one of them.
    void setFixedFields(const QList<FieldDef> &fields);

    void open();
    /// Opens at once, failing as open() would on a missing table or field, but reads the rows
    /// only when something first asks for them (the current values alone read the first row
    /// only). For queries opened ahead of any use.
    void openLazily();
    /// Opens the datasets lazily one after another, as openLazily() each, stopping at the first
    /// that fails; on a server their definitions are asked for together, in one round trip.
    static void openLazily(const QList<Dataset *> &datasets);
    void close();
    /// Gives back the memory of the rows read: the dataset stays open on its text, as after
    /// openLazily(), and reads its rows again, as they are then, when something next asks for
    /// them. A pending change is posted or dropped first, as a move would. Does nothing on a
    /// closed dataset.
    void releaseRows();
    void setActive(bool active);
    bool active() const { return m_state != DatasetState::Inactive; }
    DatasetState state() const { return m_state; }
    /// Whether a row changes the database: a table to write was declared.
    bool canModify() const { return !m_table.isEmpty() && m_keyIndex >= 0; }

    // Navigation over the visible (filtered) rows.
    void first();
    void prior();
    void next();
    void last();
    /// Makes the visible row at this position current (0-based).
    void moveTo(int position);
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    /// The current row's position among the visible rows; -1 when there is none.
    int position() const;
    bool isEmpty() const { return recordCount() == 0 && m_state != DatasetState::Insert; }

    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index);
    /// A field by name, without regard to case; raises DatabaseError naming an unknown field.
    Field &fieldByName(const QString &name);
    Field *findField(const QString &name);
    int fieldIndex(const QString &name) const;
    const QList<FieldDef> &fieldDefs() const { return m_defs; }

    /// A visible row's value without moving to it (for grids and filters).
    QVariant rowValue(int position, int fieldIndex) const;
    QString rowText(int position, int fieldIndex) const;

    // Record commands.
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();
    bool modified() const { return m_modified; }

    /// The filter: a row is visible when the callback passes it. Switching filtering on runs
    /// the callback over every row anew.
    using FilterRecord = std::function<bool(const Dataset &, int row)>;
    void setOnFilterRecord(FilterRecord filter) { m_filter = std::move(filter); }
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }
    /// Runs the filter again over the rows visible now only, for a filter that has become
    /// stricter: a row it hid stays hidden. Without filtering on, the same as setFiltered(true).
    void narrowFilter();
    /// A stored row's value by its index among all rows (what the filter callback reads).
    QVariant storedValue(int row, int fieldIndex) const;
    /// A stored value read in place, without building a QVariant (for filters that test every
    /// row); valid until the rows next change.
    StoredCell storedCell(int row, int fieldIndex) const;
    /// How many rows are stored, hidden ones included.
    int storedRowCount() const;
    /// The stamp of the stored rows: it changes whenever they do (see RowStore::stamp).
    std::uint64_t rowsStamp() const
    {
        fetchPending();
        return m_rows->stamp();
    }
    /// The stored value as text, as the search compares it.
    QString storedText(int row, int fieldIndex) const;

    /// Data sources attached to this dataset (managed by DataSource).
    void attach(DataSource *source);
    void detach(DataSource *source);

    // Used by Field.
    QVariant currentValue(int fieldIndex) const;
    void setCurrentValue(int fieldIndex, const QVariant &value);

signals:
    /// The set of rows changed (opened, closed, filtered, a row posted or removed).
    void rowsChanged();
    /// Another row became current, or the current record was replaced (insert, cancel).
    void currentChanged();
    /// A field of the current record was written.
    void fieldChanged(int fieldIndex);
    /// The state changed (inactive, browse, edit, insert).
    void stateChanged();

private:
    friend class SqlLines;
    void textChanged();
    void scanParameters();
    QSqlQuery execute(const QString &text, bool forwardOnly = true);
    void readDefinitionsWithoutRows();
    static QStringList columnNames(const QSqlQuery &query);
    void readDefinitions(const QStringList &columns, const std::vector<ColumnOrigin> &origins);
    std::vector<int> sourceColumns(const QStringList &columns) const;
    /// Reads the rows straight from SQLite when it can (the definitions first, when asked);
    /// false leaves the reading, and reporting any error, to QSqlQuery.
    bool readRowsDirectly(bool withDefinitions);
    /// Reads the rows of a text straight from a server through libpq when it can (the
    /// definitions first, when asked, from the same result); false leaves the reading, and
    /// reporting any error, to QSqlQuery.
    bool readServerRows(const QString &text, bool withDefinitions);
    /// Reads the definitions from a server through libpq in one round trip when it can.
    bool readServerDefinitions();
    /// Reads a row written back from a server through libpq when it can: the values of the
    /// statement's columns into values at the places read.
    bool rereadServerRow(QString statement, const QVariant &key, const std::vector<size_t> &read,
                         std::vector<QVariant> &values);
    void readRows(QSqlQuery &query, const QStringList &columns);
    bool adoptSharedRows(const QString &mark);
    static bool orderByIntegers(const SharedReadings::Reading &reading, const QStringList &columns,
                                std::vector<int> &order);
    /// The rows, for changing them: copied first when another dataset shares them.
    RowStore &ownRows();
    /// Starts a store of its own, empty.
    void freshRows(int columns);
    void collectVisible();
    /// Runs the filter over the stored rows marked, in the order they are stored; clears the mark
    /// of those it hides.
    void filterInStoredOrder(std::vector<char> &passes) const;
    void fetchPending() const
    {
        if (m_pending)
            const_cast<Dataset *>(this)->fetchRows();
    }
    void fetchRows();
    void locateKey();
    void applyFilter();
    void setPosition(int position);
    void checkBrowseMode();
    void requireEditing() const;
    void requireActive() const;
    void updateRecordFromControls();
    /// Write the edited row; each gives the key it was written under.
    QVariant insertRow();
    QVariant updateRow();
    void rereadRow(int row, const QVariant &key);
    void setState(DatasetState state);
    int currentRow() const;

    Connection *m_connection;
    QString m_name;
    SqlLines m_sql;
    QList<Parameter> m_params;
    /// The definitions learnt for the next opening without rows, with the text they are for.
    struct LearntDefinitions {
        QString text;
        QStringList names;
        std::vector<ColumnOrigin> origins;
        QString error;
    };
    std::unique_ptr<LearntDefinitions> m_learnt;
    QList<FieldDef> m_fixed;
    QList<FieldDef> m_defs;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::shared_ptr<RowStore> m_rows = std::make_shared<RowStore>();
    /// The order of the stored rows, where it is not the order they are stored in.
    std::vector<int> m_order;
    bool m_sharesRows = false;
    /// Opened lazily and not read yet.
    bool m_pending = false;
    /// Opened lazily, and reading its first row found none.
    bool m_readEmpty = false;
    /// Indices into m_rows of the visible rows, in order.
    std::vector<int> m_visible;
    int m_position = -1;
    bool m_bof = true;
    bool m_eof = true;
    DatasetState m_state = DatasetState::Inactive;
    std::vector<QVariant> m_buffer;
    /// Where an inserted row goes among the visible rows.
    int m_insertAt = 0;
    bool m_modified = false;
    QString m_table;
    QString m_key;
    int m_keyIndex = -1;
    FilterRecord m_filter;
    bool m_filtered = false;
    QList<DataSource *> m_sources;
};

} // namespace clinora
