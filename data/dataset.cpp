/*
 * Runs a query, keeps its rows in memory and lets the program move through, filter and edit them,
 * writing changes back to one table by its key. Rows lie in m_rows, which datasets may share;
 * m_order, when not empty, lists them in another order, and m_visible holds the stored indexes
 * that pass the filter, with m_position pointing into it. Edits live in m_buffer until post()
 * writes them and reads the row back. A lazy opening learns the columns alone and leaves m_pending
 * set, so readers call fetchPending before they touch the rows.
 */
#include "dataset.h"

#include "connection.h"
#include "data_source.h"
#include "errors.h"
#include "server_rows.h"
#include "shared_readings.h"
#include "sql_dialect.h"
#include "sqlite_rows.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <numeric>

namespace clinora {

namespace {
const QString NotEditing = QStringLiteral("Dataset not in edit or insert mode");
const QString RowChanged = QStringLiteral(
    "Este registro foi alterado ou excluído em outra estação depois que foi aberto aqui. Nada foi "
    "gravado: o que você digitou continua na tela. Cancele a edição e abra o registro novamente "
    "para ver os dados atuais.");
const QString RowGone =
    QStringLiteral("Este registro já foi excluído em outra estação. Nada foi excluído aqui.");
// The placeholder takes the message of the error that stopped the read-back.
const QString NotReadBack = QStringLiteral(
    "O registro foi gravado, mas não pôde ser lido de volta do banco de dados; a tela mostra o "
    "que foi digitado. Feche e abra a janela para ver o registro como ficou gravado.\n\n%1");

DatabaseError queryError(const QSqlQuery &query)
{
    return DatabaseError(databaseErrorText(query));
}

/// A column's kind from its declared type in the table.
FieldDef columnDef(const QString &name, const QString &declared, bool primaryKey)
{
    const QString type = declared.toUpper();
    FieldDef def;
    def.name = name;
    // The order of these tests matters: DATETIME contains both DATE and TIME, so it must be tried
    // before either. A type that matches none of them becomes a memo.
    if (type.contains(u"INT")) {
        def.kind = primaryKey ? FieldKind::AutoIncrement : FieldKind::Integer;
        def.readOnly = primaryKey;
    } else if (type.contains(u"DATETIME")) {
        def.kind = FieldKind::DateTime;
    } else if (type.contains(u"DATE")) {
        def.kind = FieldKind::Date;
    } else if (type.contains(u"TIME")) {
        def.kind = FieldKind::Time;
    } else if (type.contains(u"REAL") || type.contains(u"FLOA") || type.contains(u"DOUB")) {
        def.kind = FieldKind::Float;
    } else if (type.contains(u"CHAR")) {
        def.kind = FieldKind::Text;
        // The declared length is the number in parentheses: VARCHAR(40) gives size 40, while a
        // plain VARCHAR gives 0.
        static const QRegularExpression length(QStringLiteral("\\((\\d+)\\)"));
        const QRegularExpressionMatch match = length.match(type);
        def.size = match.hasMatch() ? match.captured(1).toInt() : 0;
    } else {
        def.kind = FieldKind::Memo;
    }
    return def;
}

/// A query text limited to its first rows.
QString limited(const QString &sql, int rows)
{
    // A semicolon inside the parentheses of the outer SELECT would be a syntax error. The loop
    // also handles several of them with blanks between, such as "SELECT a FROM t ; ;".
    QString text = sql.trimmed();
    while (text.endsWith(u';'))
        text = text.chopped(1).trimmed();
    return QStringLiteral("SELECT * FROM (%1) AS first_rows LIMIT %2").arg(text).arg(rows);
}

/// A table's own columns as the schema declares them.
QList<FieldDef> columnsOfTable(const QSqlDatabase &db, const QString &table)
{
    QList<FieldDef> columns;
    for (const TableColumn &column : tableColumns(db, table))
        columns.append(columnDef(column.name, column.declaredType, column.primaryKey));
    return columns;
}

bool hasColumn(const QList<FieldDef> &columns, const QString &name)
{
    return std::any_of(columns.cbegin(), columns.cend(), [&](const FieldDef &def) {
        return def.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// Changing the lines, here or in add(), closes the dataset and empties its parameter values, so
// the whole text must be in place before values are set and the dataset is opened.
void SqlLines::clear()
{
    m_lines.clear();
    m_owner->textChanged();
}

void SqlLines::add(const QString &line)
{
    m_lines.append(line);
    m_owner->textChanged();
}

Dataset::Dataset(Connection *connection, const QString &name, QObject *parent)
    : QObject(parent), m_connection(connection), m_name(name), m_sql(this)
{
    setObjectName(name);
}

Dataset::~Dataset()
{
    for (DataSource *source : std::as_const(m_sources))
        source->datasetDestroyed();
}

// The rows held belong to the old text, so the dataset closes before the parameters are found
// anew.
void Dataset::textChanged()
{
    close();
    scanParameters();
}

void Dataset::scanParameters()
{
    // The lookbehind refuses a colon that follows another colon or a word character, so the cast
    // in "a::text = :id" is skipped and id alone is found.
    static const QRegularExpression marker(QStringLiteral("(?<![:\\w]):([A-Za-z_][A-Za-z0-9_]*)"));
    QList<Parameter> found;
    for (auto it = marker.globalMatch(m_sql.text()); it.hasNext();) {
        const QString name = it.next().captured(1);
        // A name used several times, in whatever case, gives one parameter under its first
        // spelling.
        const bool known = std::any_of(found.cbegin(), found.cend(), [&](const Parameter &p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            found.append({name, {}});
    }
    // The new list starts with empty values; nothing is carried over from parameters of the same
    // name.
    m_params = found;
}

Parameter &Dataset::paramByName(const QString &name)
{
    for (Parameter &param : m_params) {
        if (param.name.compare(name, Qt::CaseInsensitive) == 0)
            return param;
    }
    throw DatabaseError(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, name));
}

QStringList Dataset::parameterNames() const
{
    QStringList names;
    for (const Parameter &param : m_params)
        names.append(param.name);
    return names;
}

// The names are merely stored here. locateKey() checks them against the database at the next
// opening, and that is where a wrong table or key raises its error.
void Dataset::setUpdateTable(const QString &table, const QString &key)
{
    close();
    m_table = table;
    m_key = key;
}

// Takes effect when definitions are next read from the database; the fields of a dataset already
// open stay as they are.
void Dataset::setFixedFields(const QList<FieldDef> &fields)
{
    m_fixed = fields;
}

// Tries the ways to get rows in turn: rows another dataset has published, a direct read, a read
// through libpq, and last the Qt driver. A way that cannot serve the query returns false and the
// next one starts afresh, while a query that fails in the driver throws and leaves the dataset
// inactive.
void Dataset::open()
{
    if (active())
        return;
    // Rows are shared only for a query without parameters, since the text is what identifies them
    // and it would not tell two sets of values apart. The mark is taken before the read, so rows
    // are not filed under a mark newer than themselves.
    const QString mark =
        m_sharesRows && m_params.isEmpty() ? changeMark(m_connection->database()) : QString();
    if (mark.isEmpty() || !adoptSharedRows(mark)) {
        if (!readRowsDirectly(true) && !readServerRows(m_sql.text(), true)) {
            readDefinitionsWithoutRows();
            if (!readServerRows(m_sql.text(), false)) {
                QSqlQuery query = execute(m_sql.text());
                readRows(query, columnNames(query));
            }
        }
        // Filed under the text without its ordering, so that a query differing only in its ORDER
        // BY can find these rows. The store itself is handed over, not a copy; ownRows() separates
        // it before a change.
        if (!mark.isEmpty())
            m_connection->sharedReadings().publish(
                splitOrder(m_sql.text()).rows, mark,
                {m_rows, m_defs, splitOrder(m_sql.text()).order});
    }
    // The key is checked before the state changes, so a dataset with a wrong key does not become
    // active.
    locateKey();
    m_state = DatasetState::Browse;
    m_modified = false;
    applyFilter();
    emit stateChanged();
}

// Takes over rows read under the same mark for the same text, ordering aside. Returns false, with
// this dataset untouched, when there are none or when the wanted order cannot be made here; open()
// then runs the query itself.
bool Dataset::adoptSharedRows(const QString &mark)
{
    const ReadingText text = splitOrder(m_sql.text());
    std::optional<SharedReadings::Reading> reading =
        m_connection->sharedReadings().find(text.rows, mark);
    if (!reading)
        return false;
    std::vector<int> order;
    // With equal orderings the list stays empty, which means the rows are shown as they are
    // stored.
    if (text.order != reading->order && !orderByIntegers(*reading, text.order, order))
        return false;
    m_defs = reading->defs;
    // Definitions can be copied, but a Field points to its dataset, so this one makes its own.
    m_fields.clear();
    for (int i = 0; i < m_defs.size(); ++i)
        m_fields.push_back(std::make_unique<Field>(this, i));
    m_rows = std::move(reading->rows);
    m_order = std::move(order);
    return true;
}

bool Dataset::orderByIntegers(const SharedReadings::Reading &reading, const QStringList &columns,
                              std::vector<int> &order)
{
    // Put in order here only where the database would order the same way: by one column of
    // whole numbers, every value one, ascending.
    if (columns.size() != 1)
        return false;
    const auto def =
        std::find_if(reading.defs.cbegin(), reading.defs.cend(), [&](const FieldDef &d) {
            return d.name.compare(columns.first(), Qt::CaseInsensitive) == 0;
        });
    if (def == reading.defs.cend())
        return false;
    const int column = int(def - reading.defs.cbegin());
    const RowStore &rows = *reading.rows;
    const auto count = size_t(rows.rowCount());
    std::vector<qlonglong> keys(count);
    for (size_t row = 0; row < count; ++row) {
        const StoredCell cell = rows.cell(int(row), column);
        // One null, text or fractional value is enough to give up, because its place would depend
        // on the database's own sorting rules.
        if (cell.kind != StoredCell::Kind::Integer)
            return false;
        keys[row] = cell.integer;
    }
    order.resize(count);
    if (count == 0)
        return true;
    const auto [lowest, highest] = std::minmax_element(keys.cbegin(), keys.cend());
    // Subtracting as unsigned numbers keeps the distance right even between the lowest and highest
    // 64-bit values, where a signed subtraction would overflow.
    const qulonglong range = qulonglong(*highest) - qulonglong(*lowest);
    if (range < 4 * qulonglong(count)) {
        // Codes given by the database lie close together: counted into place, rows of equal
        // codes in the order they came.
        std::vector<int> starts(size_t(range) + 2, 0);
        // A counting sort. Keys 5, 3, 5, 4 have lowest 3 and range 2, so the counts land as 0, 1,
        // 1, 2 and their running sums are 0, 1, 2, 4: key 3 starts at place 0, key 4 at 1 and key
        // 5 at 2.
        for (const qlonglong key : keys)
            ++starts[size_t(key - *lowest) + 1];
        for (size_t i = 1; i < starts.size(); ++i)
            starts[i] += starts[i - 1];
        // Each row takes the next free place of its key and moves that place on by one. The keys
        // 5, 3, 5, 4 give the order 1, 3, 0, 2, with the two fives still as they came.
        for (size_t row = 0; row < count; ++row)
            order[size_t(starts[size_t(keys[row] - *lowest)]++)] = int(row);
        return true;
    }
    // Widely scattered keys would need a table far larger than the rows, so they are sorted by
    // comparison, stable for the same reason.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    return true;
}

// Opens with the columns known and the rows unread. The first row is read when currentValue()
// needs it, and the full set by fetchRows().
void Dataset::openLazily()
{
    if (active())
        return;
    // The text runs at once, so that a missing table or field fails here, but reads no rows.
    readDefinitionsWithoutRows();
    locateKey();
    freshRows(int(m_defs.size()));
    m_visible.clear();
    // Position 0 with nothing visible is deliberate while rows are pending: currentValue() takes
    // this pair to mean that the first row has not been tried yet.
    m_pending = true;
    m_readEmpty = false;
    m_state = DatasetState::Browse;
    m_modified = false;
    m_position = 0;
    m_bof = true;
    m_eof = false;
    emit stateChanged();
    emit rowsChanged();
    emit currentChanged();
}

// On a server, asks for the columns of the given queries together and leaves each answer in
// m_learnt, where the dataset's own lazy opening picks it up. Whether this is done is decided by
// the first dataset's connection alone.
void Dataset::openLazily(const QList<Dataset *> &datasets)
{
    if (!datasets.isEmpty() && onServer(datasets.first()->m_connection->database())) {
        // Those whose values cannot all be sent as the driver sends them are left to their own
        // opening.
        std::vector<std::unique_ptr<ServerRows>> queries;
        std::vector<ServerRows *> sent;
        QList<Dataset *> asked;
        for (Dataset *dataset : datasets) {
            auto query = std::make_unique<ServerRows>(dataset->m_connection->database(),
                                                      limited(dataset->m_sql.text(), 0));
            const bool bound = std::all_of(
                dataset->m_params.cbegin(), dataset->m_params.cend(), [&](const Parameter &param) {
                    // The values are bound even though no rows are wanted, because the description
                    // is asked for the query as it will be sent.
                    return query->bind(param.name, bindable(param.value));
                });
            if (!bound)
                continue;
            sent.push_back(query.get());
            queries.push_back(std::move(query));
            asked.append(dataset);
        }
        const std::vector<ServerRows::Description> described = ServerRows::describe(sent);
        // The answers are matched to datasets by index, so asked and sent must grow together; a
        // dataset skipped above appears in neither. One without a description keeps no learnt
        // definitions and asks for itself.
        for (qsizetype i = 0; i < asked.size(); ++i) {
            const ServerRows::Description &description = described[size_t(i)];
            if (description.described)
                asked[i]->m_learnt.reset(
                    new LearntDefinitions{limited(asked[i]->m_sql.text(), 0), description.names,
                                          description.origins, description.error});
        }
    }
    try {
        for (Dataset *dataset : datasets)
            dataset->openLazily();
    } catch (...) {
        // What was learnt for those not opened is not kept for a later opening.
        for (Dataset *dataset : datasets)
            dataset->m_learnt.reset();
        throw;
    }
}

void Dataset::fetchRows()
{
    // Nothing has read the rows yet, so they appear as they are now, without any signal: every
    // reader so far came through here first. Only the current row may have been read and shown
    // already (the first row, or a row inserted since); it comes first, current and as it was
    // read, so that an edit or a delete acts on (and checks against) the row shown. A dataset
    // whose first row was read empty stays as it is: empty, but for the rows posted since.
    m_pending = false;
    // The current row is copied out first, since reading replaces the store that its index refers
    // to.
    const int current = currentRow();
    const std::vector<QVariant> shown =
        current < 0 ? std::vector<QVariant>() : m_rows->row(current);
    if (!m_readEmpty) {
        if (!readRowsDirectly(false) && !readServerRows(m_sql.text(), false)) {
            QSqlQuery query = execute(m_sql.text());
            readRows(query, columnNames(query));
        }
        if (!shown.empty()) {
            // Finds the freshly read copy of the row shown: by key where there is one, otherwise
            // it is taken to be the first. With key 7 shown and keys 3, 7, 9 read, row 1 is
            // dropped and the shown row goes in front, giving 7, 3, 9.
            int same = m_rows->rowCount() > 0 ? 0 : -1;
            if (m_keyIndex >= 0) {
                same = -1;
                for (int row = 0; row < m_rows->rowCount() && same < 0; ++row) {
                    if (m_rows->value(row, m_keyIndex) == shown[size_t(m_keyIndex)])
                        same = row;
                }
            }
            // No match means the row is no longer in the result, so there is no copy to drop; the
            // row shown is still put first.
            if (same >= 0)
                ownRows().removeRow(same);
            ownRows().insert(0, shown.data());
        }
    }
    collectVisible();
    m_position = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
}

// Every change to the rows of an open dataset must go through here. Writing to m_rows directly
// would alter what other datasets sharing the store display.
RowStore &Dataset::ownRows()
{
    // Rows shared with another dataset are copied before they change, once.
    if (m_rows.use_count() > 1)
        m_rows = std::make_shared<RowStore>(*m_rows);
    return *m_rows;
}

// Makes a new store instead of emptying the old one, which another dataset may still be using. The
// order list goes too, because its indexes refer to the old rows.
void Dataset::freshRows(int columns)
{
    m_rows = std::make_shared<RowStore>();
    m_rows->reset(columns);
    m_order.clear();
}

// Returns an open dataset to the state a lazy opening leaves, keeping its definitions and fields,
// so that the next reader gets fresh rows. A pending edit is posted or cancelled first, and if
// that post fails the rows stay.
void Dataset::releaseRows()
{
    if (!active())
        return;
    checkBrowseMode();
    freshRows(int(m_defs.size()));
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<int>().swap(m_visible);
    m_pending = true;
    m_readEmpty = false;
    m_position = 0;
    m_bof = true;
    m_eof = false;
    emit rowsChanged();
    emit currentChanged();
}

void Dataset::readDefinitionsWithoutRows()
{
    if (readServerDefinitions())
        return;
    // Read whole, so that the connection is free to look up the tables behind the columns: a
    // server streaming a result takes no other statement meanwhile.
    QSqlQuery query = execute(limited(m_sql.text(), 0), false);
    readDefinitions(columnNames(query),
                    resultColumnOrigins(m_connection->database(), query, m_sql.text()));
}

// Runs a text through the Qt driver with the current parameter values, and is the way that remains
// when the direct ones decline. Preparing or running it may fail, and both raise DatabaseError.
QSqlQuery Dataset::execute(const QString &text, bool forwardOnly)
{
    QSqlQuery query(m_connection->database());
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(text))
        throw queryError(query);
    for (const Parameter &param : std::as_const(m_params))
        query.bindValue(u':' + param.name, bindable(param.value));
    if (!query.exec())
        throw queryError(query);
    return query;
}

QStringList Dataset::columnNames(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns.append(record.fieldName(i));
    return columns;
}

// Gives, for each field, the index of its column in the result. Fields A and B over result columns
// b, x, a give 2, 0; the extra column x is ignored, while a field without a column raises an
// error.
std::vector<int> Dataset::sourceColumns(const QStringList &columns) const
{
    std::vector<int> source;
    for (const FieldDef &def : std::as_const(m_defs)) {
        const auto column = std::find_if(columns.cbegin(), columns.cend(), [&](const QString &c) {
            return c.compare(def.name, Qt::CaseInsensitive) == 0;
        });
        if (column == columns.cend())
            throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(m_name, def.name));
        source.push_back(int(column - columns.cbegin()));
    }
    return source;
}

// Returns false when the query cannot be read this way, and the caller must then read by another
// path. It may have replaced definitions and rows by then, which does no harm because the next
// reader replaces them again.
bool Dataset::readRowsDirectly(bool withDefinitions)
{
    SqliteRows query(m_connection->database(), m_sql.text());
    if (!query.ready())
        return false;
    for (const Parameter &param : std::as_const(m_params)) {
        if (!query.bind(param.name, bindable(param.value)))
            return false;
    }
    const QStringList columns = query.columnNames();
    if (withDefinitions) {
        std::vector<ColumnOrigin> origins;
        origins.reserve(size_t(columns.size()));
        for (int column = 0; column < columns.size(); ++column)
            origins.push_back(query.columnOrigin(column));
        readDefinitions(columns, origins);
    }
    // Must follow readDefinitions(), as the mapping is built from m_defs.
    const std::vector<int> source = sourceColumns(columns);
    freshRows(int(source.size()));
    return query.readInto(*m_rows, source);
}

bool Dataset::readServerRows(const QString &text, bool withDefinitions)
{
    ServerRows query(m_connection->database(), text);
    if (!query.ready())
        return false;
    for (const Parameter &param : std::as_const(m_params)) {
        if (!query.bind(param.name, bindable(param.value)))
            return false;
    }
    if (!query.start())
        return false;
    if (withDefinitions) {
        std::vector<ColumnOrigin> origins;
        if (!query.columnOrigins(origins))
            return false;
        readDefinitions(query.columnNames(), origins);
    }
    const std::vector<int> source = sourceColumns(query.columnNames());
    // An error in mid-result leaves the rows as they were, not the part that came before it.
    RowStore rows;
    rows.reset(int(source.size()));
    query.readInto(rows, source);
    // A new store is put in place before the rows are moved in, so that the move does not
    // overwrite one shared with another dataset. It also clears the order of the old rows.
    freshRows(0);
    *m_rows = std::move(rows);
    return true;
}

bool Dataset::readServerDefinitions()
{
    // Learnt together with other datasets' just before, for this very text.
    const std::unique_ptr<LearntDefinitions> learnt = std::move(m_learnt);
    // The text is compared because the SQL may have changed since the description was made.
    if (learnt && learnt->text == limited(m_sql.text(), 0)) {
        if (!learnt->error.isEmpty())
            throw DatabaseError(learnt->error);
        readDefinitions(learnt->names, learnt->origins);
        return true;
    }
    // The text limited to no rows, sent with its values in one round trip where the driver's
    // prepared statement takes three. It runs each time, so that a table gone fails here.
    ServerRows query(m_connection->database(), limited(m_sql.text(), 0));
    if (!query.ready())
        return false;
    for (const Parameter &param : std::as_const(m_params)) {
        if (!query.bind(param.name, bindable(param.value)))
            return false;
    }
    std::vector<ColumnOrigin> origins;
    if (!query.start() || !query.columnOrigins(origins))
        return false;
    const QStringList columns = query.columnNames();
    // The empty result is read to its end before readDefinitions() uses the same connection to
    // look up tables.
    RowStore none;
    none.reset(int(columns.size()));
    std::vector<int> all(size_t(columns.size()));
    std::iota(all.begin(), all.end(), 0);
    query.readInto(none, all);
    readDefinitions(columns, origins);
    return true;
}

void Dataset::readRows(QSqlQuery &query, const QStringList &columns)
{
    const std::vector<int> source = sourceColumns(columns);
    freshRows(int(source.size()));
    // One buffer serves the whole result; append() is given its values row by row.
    std::vector<QVariant> row(source.size());
    while (query.next()) {
        for (size_t i = 0; i < source.size(); ++i)
            row[i] = datasetValue(query.value(source[i]));
        m_rows->append(row.data());
    }
}

// Rebuilds m_defs and m_fields for a result. The old Field objects are destroyed, so a pointer or
// reference from findField() or fieldByName() must not be kept across an opening.
void Dataset::readDefinitions(const QStringList &columns, const std::vector<ColumnOrigin> &origins)
{
    // Each column's kind comes from the declared type of the table column behind it.
    QHash<QString, QList<FieldDef>> tables;
    // The lookup of a table's columns is kept for the duration of the call, so a query with ten
    // columns from one table asks the schema once. A column with no table behind it, such as a
    // sum, keeps the default kind.
    auto definitionOf = [&](int column) {
        FieldDef def;
        const ColumnOrigin origin =
            size_t(column) < origins.size() ? origins[size_t(column)] : ColumnOrigin();
        if (!origin.table.isEmpty()) {
            if (!tables.contains(origin.table))
                tables.insert(origin.table, columnsOfTable(m_connection->database(), origin.table));
            for (const FieldDef &declared : tables.value(origin.table)) {
                if (declared.name.compare(origin.column, Qt::CaseInsensitive) == 0)
                    def = declared;
            }
        }
        // The name comes from the result, not from the table, so an alias given in the query is
        // what fieldByName() finds.
        def.name = columns[column];
        return def;
    };

    m_defs.clear();
    if (m_fixed.isEmpty()) {
        for (int column = 0; column < columns.size(); ++column)
            m_defs.append(definitionOf(column));
    } else {
        for (const FieldDef &fixed : std::as_const(m_fixed)) {
            // Fixed definitions are used as given, without consulting the table; the sole
            // requirement is that the result has a column of that name.
            const bool present =
                std::any_of(columns.cbegin(), columns.cend(), [&](const QString &c) {
                    return c.compare(fixed.name, Qt::CaseInsensitive) == 0;
                });
            if (!present)
                throw DatabaseError(
                    QStringLiteral("%1: Field '%2' not found").arg(m_name, fixed.name));
            m_defs.append(fixed);
        }
    }
    m_fields.clear();
    for (int i = 0; i < m_defs.size(); ++i)
        m_fields.push_back(std::make_unique<Field>(this, i));
}

// Finds the field that holds the update table's key. Without an update table the index stays -1;
// with one, the key must exist both in the table and in the result, because updates, deletes and
// read-backs all look the row up by it.
void Dataset::locateKey()
{
    m_keyIndex = -1;
    if (m_table.isEmpty())
        return;
    if (!hasColumn(columnsOfTable(m_connection->database(), m_table), m_key))
        throw DatabaseError(
            QStringLiteral("%1: table '%2' has no key column '%3'").arg(m_name, m_table, m_key));
    m_keyIndex = fieldIndex(m_key);
    if (m_keyIndex < 0)
        throw DatabaseError(QStringLiteral("%1: key field '%2' of table '%3' not in the result")
                                .arg(m_name, m_key, m_table));
}

// Drops an unposted edit without writing it or asking; a caller that wants it kept must post
// first. Definitions and parameter values remain. The state changes before the signals, so
// listeners already see a closed dataset.
void Dataset::close()
{
    if (!active())
        return;
    m_state = DatasetState::Inactive;
    m_pending = false;
    m_readEmpty = false;
    freshRows(0);
    m_visible.clear();
    m_buffer.clear();
    m_modified = false;
    m_position = -1;
    m_bof = m_eof = true;
    emit stateChanged();
    emit rowsChanged();
    emit currentChanged();
}

void Dataset::setActive(bool active)
{
    if (active)
        open();
    else
        close();
}

// Also applies a changed filter again when the flag itself stays the same. On a closed dataset it
// just records the flag, which open() then honours.
void Dataset::setFiltered(bool filtered)
{
    fetchPending();
    m_filtered = filtered;
    if (!active())
        return;
    checkBrowseMode();
    applyFilter();
}

// A shortcut for a filter that has become stricter: it tests the visible rows alone, so a row
// already hidden does not come back even if the new filter would accept it. A filter that may
// admit more rows needs setFiltered(true), which starts from the full set.
void Dataset::narrowFilter()
{
    if (!m_filtered || !m_filter || !active()) {
        setFiltered(true);
        return;
    }
    fetchPending();
    checkBrowseMode();
    if (m_order.empty()) {
        std::erase_if(m_visible, [&](int row) { return !m_filter(*this, row); });
    } else {
        // Marks the visible rows by stored index, tests the marked ones in stored order, then
        // removes the failures from m_visible, which keeps its displayed order throughout.
        std::vector<char> passes(size_t(m_rows->rowCount()), 0);
        for (const int row : m_visible)
            passes[size_t(row)] = 1;
        filterInStoredOrder(passes);
        std::erase_if(m_visible, [&](int row) { return !passes[size_t(row)]; });
    }
    emit rowsChanged();
    setPosition(m_visible.empty() ? -1 : 0);
    m_bof = true;
}

void Dataset::filterInStoredOrder(std::vector<char> &passes) const
{
    // The filter reads what it keeps per stored row (the search's keys) from one end to the
    // other, as the rows lie, rather than jumping about in the order shown.
    for (size_t row = 0; row < passes.size(); ++row) {
        if (passes[row])
            passes[row] = m_filter(*this, int(row)) ? 1 : 0;
    }
}

// Rebuilds m_visible from the stored rows without signals or a change of position; both are left
// to the caller. fetchRows() depends on this silence.
void Dataset::collectVisible()
{
    m_visible.clear();
    m_visible.reserve(size_t(m_rows->rowCount()));
    const bool filtering = m_filtered && m_filter;
    if (m_order.empty()) {
        for (int row = 0; row < m_rows->rowCount(); ++row) {
            if (!filtering || m_filter(*this, row))
                m_visible.push_back(row);
        }
        return;
    }
    // One flag per stored row: the filter clears flags in stored order, then the walk along
    // m_order picks the survivors in the order shown.
    std::vector<char> passes(size_t(m_rows->rowCount()), 1);
    if (filtering)
        filterInStoredOrder(passes);
    for (const int row : m_order) {
        if (passes[size_t(row)])
            m_visible.push_back(row);
    }
}

void Dataset::applyFilter()
{
    collectVisible();
    emit rowsChanged();
    setPosition(m_visible.empty() ? -1 : 0);
    m_bof = true;
}

// Sets both end flags to whether the set is empty, so a caller that wants one raised must do it
// after this call, as first() and last() do. Emits currentChanged even when the position is the
// same.
void Dataset::setPosition(int position)
{
    m_position = position;
    m_bof = m_eof = m_visible.empty();
    emit currentChanged();
}

int Dataset::recordCount() const
{
    fetchPending();
    return int(m_visible.size());
}

bool Dataset::eof() const
{
    fetchPending();
    return m_eof;
}

bool Dataset::bof() const
{
    fetchPending();
    return m_bof;
}

int Dataset::position() const
{
    fetchPending();
    return m_position;
}

// Turns the position into a stored row index, or -1 when there is no current row. It does not
// fetch pending rows, which lets edit() work on the single row already read.
int Dataset::currentRow() const
{
    return m_position >= 0 && m_position < int(m_visible.size()) ? m_visible[m_position] : -1;
}

void Dataset::first()
{
    fetchPending();
    requireActive();
    checkBrowseMode();
    setPosition(m_visible.empty() ? -1 : 0);
    m_bof = true;
}

void Dataset::last()
{
    fetchPending();
    requireActive();
    checkBrowseMode();
    setPosition(int(m_visible.size()) - 1);
    m_eof = true;
}

// Moving past the last row raises eof but leaves that row current and sends no signal. With two
// rows, first() stands on 0, next() goes to 1 with eof still false, and another next() sets eof,
// so a loop until eof sees both rows.
void Dataset::next()
{
    fetchPending();
    requireActive();
    checkBrowseMode();
    if (m_position + 1 < int(m_visible.size())) {
        setPosition(m_position + 1);
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    fetchPending();
    requireActive();
    checkBrowseMode();
    if (m_position > 0) {
        setPosition(m_position - 1);
    } else {
        m_bof = true;
    }
}

// A position out of range is ignored, though an edit in progress has by then been posted or
// cancelled. Asking for the current position while browsing does nothing at all.
void Dataset::moveTo(int position)
{
    fetchPending();
    requireActive();
    if (position == m_position && m_state == DatasetState::Browse)
        return;
    // Comes before the range test, because posting an inserted row makes the visible set one
    // longer.
    checkBrowseMode();
    if (position >= 0 && position < int(m_visible.size()))
        setPosition(position);
}

Field &Dataset::field(int index)
{
    return *m_fields.at(size_t(index));
}

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_defs.size(); ++i) {
        if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Field *Dataset::findField(const QString &name)
{
    const int index = fieldIndex(name);
    return index < 0 ? nullptr : m_fields[size_t(index)].get();
}

Field &Dataset::fieldByName(const QString &name)
{
    Field *found = findField(name);
    if (!found)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
    return *found;
}

// Here and in the other stored functions, row is an index into the store, the same number a filter
// receives. It is not a position on screen; rowValue() translates from that.
QVariant Dataset::storedValue(int row, int fieldIndex) const
{
    fetchPending();
    return m_rows->value(row, fieldIndex);
}

int Dataset::storedRowCount() const
{
    fetchPending();
    return m_rows->rowCount();
}

StoredCell Dataset::storedCell(int row, int fieldIndex) const
{
    fetchPending();
    return m_rows->cell(row, fieldIndex);
}

QString Dataset::storedText(int row, int fieldIndex) const
{
    return formatValue(storedValue(row, fieldIndex), m_defs[fieldIndex].kind, QString());
}

QVariant Dataset::rowValue(int position, int fieldIndex) const
{
    // The rows must be fetched before m_visible is indexed, as it may still be empty after a lazy
    // opening. The position is not checked, so it must be below recordCount().
    fetchPending();
    return storedValue(m_visible[size_t(position)], fieldIndex);
}

QString Dataset::rowText(int position, int fieldIndex) const
{
    return formatValue(rowValue(position, fieldIndex), m_defs[fieldIndex].kind,
                       m_defs[fieldIndex].displayFormat);
}

// Answers from the edit buffer, from the first row read on its own, or from the stored rows, and
// gives a null value when there is no current row. With a filter on, the database's first row
// might not pass it, so the full set is read instead.
QVariant Dataset::currentValue(int fieldIndex) const
{
    // A record being edited or inserted is all there is to show.
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return m_buffer[size_t(fieldIndex)];
    // Controls bound to a lazily opened query show its first row: that row alone is read until
    // something asks for more.
    if (m_pending && !m_filtered && m_state == DatasetState::Browse) {
        // True once per lazy opening: afterwards either a row is visible or the position is -1, so
        // a query with an empty result is not run again for every control that repaints.
        if (m_position == 0 && m_visible.empty()) {
            auto *self = const_cast<Dataset *>(this);
            if (!self->readServerRows(limited(m_sql.text(), 1), false)) {
                QSqlQuery query = self->execute(limited(m_sql.text(), 1));
                self->readRows(query, columnNames(query));
            }
            // Remembered so that fetchRows() does not read a set already shown as empty. The
            // dataset stays pending in both cases.
            self->m_readEmpty = m_rows->rowCount() == 0;
            if (m_readEmpty)
                self->m_position = -1;
            else
                self->m_visible.push_back(0);
        }
    } else {
        fetchPending();
    }
    const int row = currentRow();
    return row < 0 ? QVariant() : m_rows->value(row, fieldIndex);
}

// Changes the buffer, not the stored row. Setting a value equal to the old one still marks the
// record as modified; updateRow() is what leaves equal values out of the statement.
void Dataset::setCurrentValue(int fieldIndex, const QVariant &value)
{
    requireEditing();
    if (m_defs[fieldIndex].readOnly)
        throw DatabaseError(
            QStringLiteral("Field '%1' cannot be modified").arg(m_defs[fieldIndex].name));
    m_buffer[size_t(fieldIndex)] = value;
    m_modified = true;
    emit fieldChanged(fieldIndex);
}

void Dataset::requireActive() const
{
    if (!active())
        throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Dataset::requireEditing() const
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        throw DatabaseError(NotEditing);
}

void Dataset::setState(DatasetState state)
{
    m_state = state;
    emit stateChanged();
    emit currentChanged();
}

// Ends an edit before the dataset moves, filters or releases its rows: a changed record is posted,
// an untouched one cancelled. When the post fails its error passes through, so the caller's move
// does not happen and the user's input stays.
void Dataset::checkBrowseMode()
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    // What the bound controls hold counts as a change, as it would for a post.
    updateRecordFromControls();
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::insert()
{
    // A new row needs none of the others: a query opened ahead of use stays unread.
    requireActive();
    // A previous edit is settled first, since posting it can move the position that the next lines
    // use.
    checkBrowseMode();
    m_buffer.assign(m_defs.size(), QVariant());
    // The new row goes in front of the current one: inserting at position 2 gives it position 2
    // and pushes the former one to 3. An empty set has position -1, which becomes 0.
    m_insertAt = std::max(m_position, 0);
    m_modified = false;
    setState(DatasetState::Insert);
}

void Dataset::edit()
{
    requireActive();
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return;
    // The row shown is all an edit needs; the others are read only when there is none yet.
    if (currentRow() < 0)
        fetchPending();
    if (currentRow() < 0) {
        insert();
        return;
    }
    if (!canModify())
        throw DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    // The edit works on a copy, so the stored row keeps the values as read, which updateRow()
    // needs to detect a change made elsewhere.
    m_buffer = m_rows->row(currentRow());
    m_modified = false;
    setState(DatasetState::Edit);
}

// Only the buffer is dropped. The stored rows and the position were not touched by edit() or
// insert(), so the former row is current again.
void Dataset::cancel()
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    m_buffer.clear();
    m_modified = false;
    setState(DatasetState::Browse);
}

// Collects the controls' values, writes the record, then reads it back. An error before or during
// the write leaves the dataset editing with its buffer intact; an error in the read-back is held
// until editing has ended and the signals are out, then raised.
void Dataset::post()
{
    requireEditing();
    updateRecordFromControls();
    if (!canModify())
        throw DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    // Both return the key for the read-back. After an insert m_position already points to the new
    // row, so currentRow() below is right in either case.
    const QVariant key = m_state == DatasetState::Insert ? insertRow() : updateRow();
    // The row is written: whatever the read-back does, the dataset leaves editing, so that
    // posting again cannot write it twice.
    QString readBackError;
    try {
        rereadRow(currentRow(), key);
    } catch (const Error &error) {
        readBackError = error.message();
    }
    m_buffer.clear();
    m_modified = false;
    // Browse first: controls that reload on the signals read the stored row, not the buffer.
    setState(DatasetState::Browse);
    emit rowsChanged();
    if (!readBackError.isNull())
        throw DatabaseError(NotReadBack.arg(readBackError));
}

void Dataset::updateRecordFromControls()
{
    for (DataSource *source : std::as_const(m_sources))
        source->updateRecord();
}

QVariant Dataset::insertRow()
{
    const QSqlDatabase db = m_connection->database();
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < m_defs.size(); ++i) {
        // Empty columns are left out rather than sent as null, so the defaults declared in the
        // table apply. A key that the database assigns is left out as well.
        if (m_defs[i].kind == FieldKind::AutoIncrement || m_buffer[size_t(i)].isNull())
            continue;
        columns.append(quotedName(db, m_defs[i].name));
        values.append(m_buffer[size_t(i)]);
    }
    QSqlQuery query(db);
    QString statement =
        columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedName(db, m_table))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quotedName(db, m_table), columns.join(u','),
                       QStringList(columns.size(), QStringLiteral("?")).join(u','));
    // A server tells the assigned key only when asked for it.
    if (onServer(db))
        statement += QStringLiteral(" RETURNING %1").arg(quotedName(db, m_key));
    QVariant key;
    // A server is tried through libpq first. When that declines, the same statement runs through
    // the driver.
    if (!onServer(db) || !insertOnServer(db, statement, values, key)) {
        if (!query.prepare(statement))
            throw queryError(query);
        for (const QVariant &value : std::as_const(values))
            query.addBindValue(value);
        if (!query.exec())
            throw queryError(query);
        // The server's key is the single value of the RETURNING row; elsewhere the driver reports
        // the last one assigned.
        key = onServer(db) && query.next() ? datasetValue(query.value(0)) : query.lastInsertId();
    }
    ownRows().append(m_buffer.data());
    const int row = m_rows->rowCount() - 1;
    // An empty order means stored order, where the row is found anyway. A list in use must gain
    // the row, or the next collectVisible() would leave it out.
    if (!m_order.empty())
        m_order.push_back(row);
    // The visible set can have changed since insert() noted the place, so it is limited to the
    // current end.
    const int at = std::min(m_insertAt, int(m_visible.size()));
    m_visible.insert(m_visible.begin() + at, row);
    m_position = at;
    return key;
}

QVariant Dataset::updateRow()
{
    const QSqlDatabase db = m_connection->database();
    const int row = currentRow();
    const std::vector<QVariant> original = m_rows->row(row);
    QStringList assignments;
    QVariantList values;
    // Optimistic: the row is written only while each changed column still holds what was read,
    // compared exactly (case included), so that a change by any other program is noticed.
    QStringList unchanged;
    QVariantList originals;
    for (int i = 0; i < m_defs.size(); ++i) {
        const QVariant &value = m_buffer[size_t(i)];
        // Only columns that differ are written and checked, so two stations may change different
        // columns of the same record without a conflict.
        if (m_defs[i].readOnly || value == original[size_t(i)])
            continue;
        assignments.append(quotedName(db, m_defs[i].name) + QStringLiteral(" = ?"));
        values.append(value);
        unchanged.append(unchangedCondition(db, m_defs[i].name));
        originals.append(original[size_t(i)]);
    }
    const QVariant &key = original[size_t(m_keyIndex)];
    // With nothing changed no statement is sent, and post() goes on to read the row back, which
    // also brings in changes made elsewhere.
    if (!assignments.isEmpty()) {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4")
                               .arg(quotedName(db, m_table), assignments.join(u','),
                                    quotedName(db, m_defs[m_keyIndex].name),
                                    unchanged.join(QStringLiteral(" AND ")))))
            throw queryError(query);
        // The binding order must follow the placeholders: new values, then the key, then the old
        // values. Changing a name from Ana to Bia in record 7 binds Bia, 7, Ana.
        for (const QVariant &value : std::as_const(values))
            query.addBindValue(value);
        query.addBindValue(key);
        for (const QVariant &value : std::as_const(originals))
            query.addBindValue(value);
        if (!query.exec())
            throw queryError(query);
        // No row matched the key together with the old values, so the record was deleted or one of
        // these columns changed meanwhile. The throw keeps the dataset editing.
        if (query.numRowsAffected() == 0)
            throw DatabaseError(RowChanged);
    }
    return key;
}

void Dataset::rereadRow(int row, const QVariant &key)
{
    // What was written stands, and a computed column keeps its value; the table's own columns
    // then come back as the database now holds them: assigned keys and converted values.
    std::vector<QVariant> values(m_buffer.begin(), m_buffer.end());
    // Stored before the read-back, so that if it fails the dataset still shows what was written.
    ownRows().setRow(row, values.data());
    const QSqlDatabase db = m_connection->database();
    const QList<FieldDef> own = columnsOfTable(db, m_table);
    QStringList columns;
    // Links each column of the SELECT to its field. For fields id, total and name, where total is
    // computed by the query, the statement asks for id and name and this list holds 0, 2.
    std::vector<size_t> read;
    for (int i = 0; i < m_defs.size(); ++i) {
        if (hasColumn(own, m_defs[i].name)) {
            columns.append(quotedName(db, m_defs[i].name));
            read.push_back(size_t(i));
        }
    }
    const QString statement = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                  .arg(columns.join(u','), quotedName(db, m_table),
                                       quotedName(db, m_defs[m_keyIndex].name));
    // False means that this path could not run the query, and the driver repeats it. A row that is
    // missing raises an error from either path.
    if (rereadServerRow(statement, key, read, values)) {
        ownRows().setRow(row, values.data());
        return;
    }
    QSqlQuery query(db);
    if (!query.prepare(statement))
        throw queryError(query);
    query.addBindValue(key);
    if (!query.exec())
        throw queryError(query);
    if (!query.next())
        throw DatabaseError(QStringLiteral("Nenhuma linha de %1 tem %2 = %3.")
                                .arg(m_table, m_defs[m_keyIndex].name, key.toString()));
    for (size_t i = 0; i < read.size(); ++i)
        values[read[i]] = datasetValue(query.value(int(i)));
    ownRows().setRow(row, values.data());
}

// Takes the statement by value because it rewrites the placeholder into a named one, while the
// caller still needs its own with the question mark for the driver.
bool Dataset::rereadServerRow(QString statement, const QVariant &key,
                              const std::vector<size_t> &read, std::vector<QVariant> &values)
{
    // One round trip through libpq, where the driver's prepared statement takes three.
    ServerRows query(m_connection->database(), statement.replace(u'?', QStringLiteral(":chave")));
    if (!query.ready() || !query.bind(QStringLiteral("chave"), bindable(key)) || !query.start())
        return false;
    RowStore found;
    found.reset(int(read.size()));
    std::vector<int> source(read.size());
    std::iota(source.begin(), source.end(), 0);
    query.readInto(found, source);
    if (found.rowCount() == 0)
        throw DatabaseError(QStringLiteral("Nenhuma linha de %1 tem %2 = %3.")
                                .arg(m_table, m_defs[m_keyIndex].name, key.toString()));
    // Overwrites just the fields that were read; the others keep the values the caller put there.
    for (size_t i = 0; i < read.size(); ++i)
        values[read[i]] = found.value(0, int(i));
    return true;
}

void Dataset::remove()
{
    requireActive();
    // A record not yet posted has no row in the table, so removing it means giving up the insert.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    // The full set is read before the delete. fetchRows() keeps the row on screen current, so the
    // record deleted is the one the user sees.
    fetchPending();
    cancel();
    const int row = currentRow();
    if (row < 0)
        throw DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!canModify())
        throw DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    const QSqlDatabase db = m_connection->database();
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                           .arg(quotedName(db, m_table), quotedName(db, m_defs[m_keyIndex].name))))
        throw queryError(query);
    query.addBindValue(m_rows->value(row, m_keyIndex));
    if (!query.exec())
        throw queryError(query);
    // The row had already gone from the table. The local copy is kept, and the error tells the
    // user that nothing was deleted here.
    if (query.numRowsAffected() == 0)
        throw DatabaseError(RowGone);
    ownRows().removeRow(row);
    // The lists are changed once the database has confirmed the delete, so a failure above leaves
    // them matching the store.
    m_visible.erase(m_visible.begin() + m_position);
    std::erase(m_order, row);
    for (std::vector<int> *rows : {&m_visible, &m_order}) {
        // Removing a stored row moves those after it down by one, so higher indexes must follow.
        // With 3, 1, 4 visible and row 1 removed, 3, 4 remains and becomes 2, 3.
        for (int &index : *rows) {
            if (index > row)
                --index;
        }
    }
    emit rowsChanged();
    // The following row slides into the same position. After removing the last one the new last
    // becomes current, and an empty set gives -1.
    setPosition(std::min(m_position, int(m_visible.size()) - 1));
}

// Attaching twice has no effect, so a source is asked for its controls' values once per post.
void Dataset::attach(DataSource *source)
{
    if (!m_sources.contains(source))
        m_sources.append(source);
}

void Dataset::detach(DataSource *source)
{
    m_sources.removeAll(source);
}

} // namespace clinora
