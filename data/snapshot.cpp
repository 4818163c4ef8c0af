/*
 * Makes a consistent copy of the register in a temporary folder, and checks or adjusts database
 * files on their way into or out of a backup. A snapshot first creates its folder, locks it and
 * notes the archive's path there, then fills in the copy from a file or a server;
 * removeBackupLeftovers relies on that lock and note to clear what an interrupted run left behind.
 * The functions that take a database path open a short-lived SQLite connection of their own. Exam
 * rows may store paths from other computers, so files are located by bare name inside "ex".
 */
#include "snapshot.h"

#include "data_folder_lock.h"
#include "database_location.h"
#include "document_schema.h"
#include "errors.h"
#include "folders.h"
#include "schema.h"
#include "server_snapshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <sqlite3.h>

namespace clinora {

namespace {
// As long as a workstation's writer may keep the database locked before we give up.
constexpr int BusyTimeoutMs = 10000;
// Rest between two tries of the page copy while another connection holds a lock.
constexpr int RetryPauseMs = 20;
// Both constructors name their folder with this prefix and removeBackupLeftovers searches by it,
// so the two must agree. The leading dot hides the folder on Unix, which is why that search asks
// for hidden entries.
const QString SnapshotPrefix = QStringLiteral(".backup-");
// Holds the absolute path of the archive being made: prepare writes it and removePartialArchive
// reads it back.
const QString ArchiveNoteName = QStringLiteral("arquivo-zip.txt");

/// One sqlite3 connection, closed with the object.
class Connection {
public:
    // Does not throw: the caller must ask isOpen. Without SQLITE_OPEN_CREATE in the flags a
    // missing file is an error instead of a new empty database.
    Connection(const QString &name, int flags)
    {
        // SQLite usually gives a handle even when opening fails, and that handle carries the error
        // text and still has to be closed. It stays null only when memory for it runs out, and
        // then errorText describes the result code instead.
        m_result = sqlite3_open_v2(name.toUtf8().constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    }
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return m_result == SQLITE_OK; }
    sqlite3 *handle() const { return m_db; }
    QString errorText() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                    : QString::fromUtf8(sqlite3_errstr(m_result));
    }

private:
    sqlite3 *m_db = nullptr;
    int m_result = SQLITE_OK;
};

// Gives a missing database its own clear message before SQLite is asked to open it. A folder of
// that name counts as missing too.
void requireFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("Banco de dados não encontrado: %1").arg(path));
}

/// The rows of a statement's first column, in lower case; raises DatabaseError when it fails
/// (a damaged file fails here).
QStringList firstColumn(const Connection &db, const QString &sql, const QString &path)
{
    sqlite3_stmt *statement = nullptr;
    int result = sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &statement, nullptr);
    QStringList values;
    // A successful prepare returns SQLITE_OK and starts the loop; a failed one skips it. Stepping
    // then ends with SQLITE_DONE or an error, so the single test after the loop covers both
    // preparing and reading.
    while (result == SQLITE_OK || result == SQLITE_ROW) {
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW)
            values.append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))
                    .toLower());
    }
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        throw DatabaseError(QStringLiteral("O arquivo \"%1\" não é um banco de dados válido: %2")
                                .arg(path, db.errorText()));
    return values;
}

/// The table names of a database, in lower case; raises DatabaseError when it cannot be read.
QStringList tableNames(const Connection &db, const QString &path)
{
    return firstColumn(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"),
                       path);
}

QString columnsQuery(const QString &table)
{
    // The table-valued form lets the name be the first column, the one firstColumn reads. The
    // table name is put into the text unescaped, so only names from schemaTables() are passed
    // here. A table that does not exist gives no rows, not an error.
    return QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table);
}

/// The columns of each table as the program creates them: every one of them is read somewhere,
/// except those that opening an earlier version's database adds.
QList<QStringList> schemaColumns()
{
    // The tables are really created, in memory, and their columns read back, so the list follows
    // schemaStatements() without a second copy to maintain. The result runs parallel to
    // schemaTables(): entry i holds the lower-case columns of table i.
    Connection schema(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    for (const QString &statement : schemaStatements())
        sqlite3_exec(schema.handle(), statement.toUtf8().constData(), nullptr, nullptr, nullptr);
    QList<QStringList> columns;
    for (const QString &table : schemaTables()) {
        QStringList required = firstColumn(schema, columnsQuery(table), QString());
        required.removeIf([&](const QString &column) {
            return addedByUpgrade(table, column) || addedWithDocuments(table, column);
        });
        columns.append(required);
    }
    return columns;
}

/// Raises DatabaseError naming the first table or column of the program's schema that the
/// database lacks.
void checkSchema(const Connection &db, const QString &path)
{
    // Names are compared in lower case because SQLite ignores case in them. Only what is lacking
    // raises an error; extra tables and columns pass here, and foreignSchemaObjects is what
    // reports an extra table.
    const QStringList present = tableNames(db, path);
    const QStringList tables = schemaTables();
    const QList<QStringList> required = schemaColumns();
    for (int i = 0; i < tables.size(); ++i) {
        if (!present.contains(tables[i].toLower())) {
            // Opening a database of an earlier version adds it.
            if (tableAddedByUpgrade(tables[i]))
                continue;
            throw DatabaseError(
                QStringLiteral("O arquivo \"%1\" não é um banco de dados do Clinora (falta a "
                               "tabela %2).")
                    .arg(path, tables[i]));
        }
        const QStringList columns = firstColumn(db, columnsQuery(tables[i]), path);
        for (const QString &column : required[i]) {
            if (!columns.contains(column))
                throw DatabaseError(
                    QStringLiteral("O arquivo \"%1\" não é um banco de dados do Clinora (falta a "
                                   "coluna %2 da tabela %3).")
                        .arg(path, column, tables[i]));
        }
    }
}

/// The code and stored file of every exam row; raises DatabaseError when they cannot be read.
QList<std::pair<qint64, QString>> examRows(const Connection &db, const QString &path)
{
    // Checked here because the callers hand over a freshly made connection without testing it.
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                .arg(path, db.errorText()));
    sqlite3_stmt *statement = nullptr;
    // A null file becomes an empty text, so callers handle "no file" as one case.
    int result = sqlite3_prepare_v2(db.handle(),
                                    "SELECT cod, ifnull(arquivo, '') FROM Exames "
                                    "ORDER BY cod",
                                    -1, &statement, nullptr);
    QList<std::pair<qint64, QString>> rows;
    while (result == SQLITE_OK || result == SQLITE_ROW) {
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW)
            rows.append({sqlite3_column_int64(statement, 0),
                         QString::fromUtf8(
                             reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)))});
    }
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        throw DatabaseError(QStringLiteral("Não foi possível ler os exames de \"%1\": %2")
                                .arg(path, db.errorText()));
    return rows;
}

// One entry of sqlite_master as foreignSchemaObjects compares it: the lower-case name serves for
// matching, the original spelling for the message.
struct SchemaObject {
    QString type;
    QString name;
    QString originalName;
    QString sql;
};

/// The tables, indexes, triggers and views of a database, SQLite's own left out; names in lower
/// case, the text of each as stored with its spacing evened out.
QList<SchemaObject> schemaObjects(const Connection &db, const QString &path)
{
    sqlite3_stmt *statement = nullptr;
    // An underscore in LIKE matches any character, so it is escaped: "sqlite_sequence" is left
    // out, while a table called "sqlitedados" is still listed.
    int result = sqlite3_prepare_v2(db.handle(),
                                    "SELECT type, name, ifnull(sql, '') FROM sqlite_master "
                                    "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                                    -1, &statement, nullptr);
    QList<SchemaObject> objects;
    const auto text = [&](int column) {
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
    };
    while (result == SQLITE_OK || result == SQLITE_ROW) {
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW)
            objects.append({text(0).toLower(), text(1).toLower(), text(1), text(2).simplified()});
    }
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        throw DatabaseError(QStringLiteral("O arquivo \"%1\" não é um banco de dados válido: %2")
                                .arg(path, db.errorText()));
    return objects;
}

// The Portuguese noun with its article, ready to stand before the quoted name in a message, as in:
// o gatilho "x". Whatever is not a trigger, view or index is called a table.
QString schemaTypeName(const QString &type)
{
    if (type == u"trigger")
        return QStringLiteral("o gatilho");
    if (type == u"view")
        return QStringLiteral("a visão");
    if (type == u"index")
        return QStringLiteral("o índice");
    return QStringLiteral("a tabela");
}
} // namespace

// The folder lies beside the database, so removeBackupLeftovers finds it when given the database's
// folder. It is locked and noted before the copy starts, because the copy is the long part that
// may be interrupted. The copy keeps the source's file name.
DatabaseSnapshot::DatabaseSnapshot(const QString &databasePath, const QString &archivePath)
    : m_folder(QFileInfo(databasePath).dir().filePath(SnapshotPrefix + QStringLiteral("XXXXXX")))
{
    requireFile(databasePath);
    prepare(archivePath);
    m_path = m_folder.filePath(QFileInfo(databasePath).fileName());
    copyDatabase(databasePath, m_path);
}

// Here the copy has a fixed name, as a server has no file to take one from, and the exam files go
// to "ex" inside the snapshot folder. When keepGoing stops the copy no exception is raised:
// m_complete becomes false and what was written is partial.
DatabaseSnapshot::DatabaseSnapshot(const QString &dataFolder, const DatabaseLocation &server,
                                   const QString &archivePath,
                                   const std::function<bool()> &keepGoing)
    : m_folder(joinPath(dataFolder, SnapshotPrefix + QStringLiteral("XXXXXX")))
{
    prepare(archivePath);
    m_path = m_folder.filePath(QStringLiteral("med.mdb"));
    m_complete = copyServerRegister(server.server, m_path, examFolder(), keepGoing);
}

void DatabaseSnapshot::prepare(const QString &archivePath)
{
    if (!m_folder.isValid())
        throw DatabaseError(
            QStringLiteral("Não foi possível criar uma pasta temporária para a cópia do banco de "
                           "dados: %1")
                .arg(m_folder.errorString()));
    // The lock marks the folder as in use: removeBackupLeftovers tries to take the same one and
    // passes over a folder where it cannot. It is a member so that it outlasts this call.
    m_lock = std::make_unique<DataFolderLock>(m_folder.path());
    m_lock->tryLockExclusive();
    // The path is stored as absolute because the cleanup may run with another current folder, and
    // it ignores a relative one. If the note cannot be opened the backup goes on; only the later
    // removal of a partial archive is lost.
    QFile note(m_folder.filePath(ArchiveNoteName));
    if (note.open(QIODevice::WriteOnly))
        note.write(QFileInfo(archivePath).absoluteFilePath().toUtf8());
    note.close();
}

QString DatabaseSnapshot::examFolder() const
{
    return m_folder.filePath(QStringLiteral("ex"));
}

// Defaulted here, where the full definition of DataFolderLock is included, which destroying the
// owned lock needs.
DatabaseSnapshot::~DatabaseSnapshot() = default;

namespace {
/// Removes what libzip left of the archive named in a backup's note: it writes an archive under
/// its name and six more characters, and renames it only when complete.
void removePartialArchive(const QString &notePath)
{
    QFile note(notePath);
    if (!note.open(QIODevice::ReadOnly))
        return;
    const QFileInfo archive(QString::fromUtf8(note.readAll()));
    // An empty note must stop here: with no archive name the pattern below would be just a dot and
    // six characters, searched for in the current folder, and could delete unrelated files.
    if (!archive.isAbsolute() || archive.fileName().isEmpty())
        return;
    // For an archive "copia.zip" this removes "copia.zip.a1B2c3" but not "copia.zip" itself, which
    // is a finished archive.
    QDir destination = archive.dir();
    for (const QString &partial : destination.entryList(
             {archive.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden))
        destination.remove(partial);
}
} // namespace

void removeBackupLeftovers(const QString &dataFolder)
{
    const QStringList leftovers =
        QDir(dataFolder)
            .entryList({SnapshotPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : leftovers) {
        const QString folder = joinPath(dataFolder, name);
        // Getting the exclusive lock shows that no running backup holds the folder. Being refused
        // it, or failing to lock at all, leaves the folder for a later run and goes on with the
        // next one.
        DataFolderLock lock(folder);
        try {
            if (!lock.tryLockExclusive())
                continue; // a backup still running
        } catch (const InOutError &) {
            continue;
        }
        // Must come before the folder is removed, since the note lies inside it.
        removePartialArchive(joinPath(folder, ArchiveNoteName));
        // Released first so that this process does not hold its own lock on the folder while
        // deleting it.
        lock.unlock();
        QDir(folder).removeRecursively();
    }
}

void copyDatabase(const QString &source, const QString &target)
{
    requireFile(source);
    // Read-write so that SQLite can roll back a journal left by a writer that stopped halfway;
    // nothing is written to the source otherwise.
    Connection from(source, SQLITE_OPEN_READWRITE);
    // Both connections are tested before the backup starts, so a message can say whether the
    // source or the copy could not be opened. What an existing target held is replaced by the
    // source's pages.
    if (!from.isOpen())
        throw DatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                .arg(source, from.errorText()));
    Connection to(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!to.isOpen())
        throw DatabaseError(QStringLiteral("Não foi possível criar a cópia \"%1\": %2")
                                .arg(target, to.errorText()));
    // SQLite records a failure to start the backup on the destination connection, hence the error
    // text is taken from there.
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        throw DatabaseError(
            QStringLiteral("Não foi possível copiar o banco de dados: %1").arg(to.errorText()));
    // All pages in one step, under one read transaction: the copy is one committed state.
    QElapsedTimer waited;
    waited.start();
    int result = SQLITE_OK;
    // Since -1 asks for all remaining pages, success is SQLITE_DONE at once; only a busy or locked
    // result repeats. The time limit is tested after each try, so at least one is made.
    do {
        result = sqlite3_backup_step(backup, -1);
        if (result == SQLITE_BUSY || result == SQLITE_LOCKED)
            sqlite3_sleep(RetryPauseMs);
    } while ((result == SQLITE_BUSY || result == SQLITE_LOCKED) &&
             waited.elapsed() < BusyTimeoutMs);
    sqlite3_backup_finish(backup);
    // Judged by the last step's result, kept from before the backup was finished. A lock that
    // outlived the wait gets its own wording; other codes use SQLite's description.
    if (result != SQLITE_DONE) {
        const QString reason = result == SQLITE_BUSY || result == SQLITE_LOCKED
                                   ? QStringLiteral("o banco de dados está ocupado")
                                   : QString::fromUtf8(sqlite3_errstr(result));
        throw DatabaseError(QStringLiteral("Não foi possível copiar o banco de dados \"%1\": %2")
                                .arg(source, reason));
    }
}

void checkClinoraDatabaseFile(const QString &path)
{
    requireFile(path);
    // The path becomes a fully encoded URI so that a space, "?" or "#" in it is not taken for part
    // of the query.
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // Immutable makes SQLite read the file without locks and without looking at a journal beside
    // it. The file must therefore not change during the check, and an unfinished write is not
    // rolled back here; recoverDatabase opens the file normally for that.
    uri.setQuery(QStringLiteral("immutable=1"));
    Connection db(uri.toString(QUrl::FullyEncoded), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                .arg(path, db.errorText()));
    // Done first because it is quick and tells a file of another program apart from a damaged one.
    checkSchema(db, path);
    // Every page, not only the schema: a file damaged past its first pages is no backup.
    const QStringList problems = firstColumn(db, QStringLiteral("PRAGMA integrity_check"), path);
    // A sound file gives the single row "ok"; otherwise there is a row for each problem found, and
    // the message shows the first.
    if (problems != QStringList{QStringLiteral("ok")})
        throw DatabaseError(
            QStringLiteral("O arquivo \"%1\" está danificado: %2").arg(path, problems.value(0)));
}

bool recoverDatabase(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    Connection db(path, SQLITE_OPEN_READWRITE);
    if (!db.isOpen())
        return false;
    // Opening alone does not touch the file. Reading the table names makes SQLite look for a
    // journal left by an interrupted writer and roll it back, which is why the connection is
    // read-write; the names themselves are dropped. An unreadable file becomes false instead of an
    // exception.
    try {
        tableNames(db, path);
    } catch (const DatabaseError &) {
        return false;
    }
    return true;
}

QStringList examFiles(const QString &databasePath)
{
    // The paths come back exactly as stored, in order of cod, with repeats kept; rows with a null
    // or empty file are left out.
    requireFile(databasePath);
    Connection db(databasePath, SQLITE_OPEN_READONLY);
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                .arg(databasePath, db.errorText()));
    sqlite3_stmt *statement = nullptr;
    int result = sqlite3_prepare_v2(
        db.handle(), "SELECT arquivo FROM Exames WHERE ifnull(arquivo, '') <> '' ORDER BY cod", -1,
        &statement, nullptr);
    QStringList files;
    while (result == SQLITE_OK || result == SQLITE_ROW) {
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW)
            files.append(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    }
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        throw DatabaseError(QStringLiteral("Não foi possível ler os exames de \"%1\": %2")
                                .arg(databasePath, db.errorText()));
    return files;
}

QStringList examFilesToBackUp(const QString &database, const QString &dataFolder)
{
    QStringList files;
    QStringList names;
    for (const QString &stored : examFiles(database)) {
        const QString name = bareFileName(stored);
        const QString file = locatedExamFile(stored, dataFolder);
        // Rows whose file is not on disk are skipped without an error. Names differing only in
        // case count as one: for "ex/A.jpg" followed by "ex/a.jpg" only the first is kept, so the
        // backup does not hold two names that Windows would treat as the same file.
        if (!QFileInfo(file).isFile() || names.contains(name, Qt::CaseInsensitive))
            continue;
        names.append(name);
        files.append(file);
    }
    return files;
}

QString bareFileName(const QString &path)
{
    // Both separators count on every platform, as a row may have been written on Windows. In
    // "C:\ex\a.jpg" the last one is at 5, so the name starts at 6: "a.jpg". Without a separator
    // both searches give -1 and the whole text is returned.
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

// An empty result means that the row names no usable file, and callers test for it. "C:\ex\a.jpg"
// gives "a.jpg", while "C:a.jpg", "ex/.." and "ex/" give an empty text.
QString examFileName(const QString &stored)
{
    QString name = bareFileName(stored.trimmed());
    // A colon names a drive or a stream on Windows: the file would lie elsewhere.
    if (name == u"." || name == u".." || name.contains(u':'))
        return {};
    return name;
}

QString locatedExamFile(const QString &stored, const QString &dataFolder)
{
    // Only ever inside "ex": whatever folder a row names (another computer's, or one planted in
    // a restored database), its file is looked for by its bare name.
    const QString name = examFileName(stored);
    return name.isEmpty() ? QString() : joinPath(joinPath(dataFolder, QStringLiteral("ex")), name);
}

bool isExamFolderPath(const QString &stored)
{
    const QString text = stored.trimmed();
    // A row without a file has nothing out of place.
    if (text.isEmpty())
        return true;
    const qsizetype separator = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    if (separator >= 0) {
        static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
        const QStringList folders = text.left(separator).split(separators);
        // "D:\dados\EX\a.jpg" passes because its last folder is "ex" in any case; "fotos/a.jpg"
        // fails, and so does "ex/../ex/a.jpg" for its "..". For "/a.jpg" the split gives one empty
        // folder, so last() has an element and the path is refused. A bare "a.jpg" skips this
        // test.
        if (folders.last().compare(u"ex", Qt::CaseInsensitive) != 0 || folders.contains(u".."))
            return false;
    }
    return !examFileName(text).isEmpty();
}

QStringList examRowsOutsideExamFolder(const QString &databasePath)
{
    QStringList rows;
    const Connection db(databasePath, SQLITE_OPEN_READONLY);
    // Gives one message for each offending row, in order of cod; an empty list means that every
    // row passed isExamFolderPath.
    for (const auto &[code, stored] : examRows(db, databasePath)) {
        if (!isExamFolderPath(stored))
            rows.append(QStringLiteral("a linha de cod %1 da tabela Exames nomeia o arquivo "
                                       "\"%2\"")
                            .arg(code)
                            .arg(stored));
    }
    return rows;
}

int examRowsWithoutFile(const QString &databasePath, const QStringList &names)
{
    const Connection db(databasePath, SQLITE_OPEN_READONLY);
    int count = 0;
    for (const auto &row : examRows(db, databasePath)) {
        const QString name = examFileName(row.second);
        // Counts rows, not files: two rows naming the same absent file add two. The comparison
        // with the given names respects case, and blank entries are not counted.
        if (!row.second.trimmed().isEmpty() && !names.contains(name))
            ++count;
    }
    return count;
}

QStringList foreignSchemaObjects(const QString &databasePath)
{
    // The program's own schema is created in memory and read back through schemaObjects, so both
    // sides are compared in the form SQLite stores them, not against the source text of the
    // statements.
    Connection own(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    for (const QString &statement : fileSchemaStatements())
        sqlite3_exec(own.handle(), statement.toUtf8().constData(), nullptr, nullptr, nullptr);
    const Connection db(databasePath, SQLITE_OPEN_READONLY);
    const QList<SchemaObject> ours = schemaObjects(own, QString());
    QStringList foreign;
    for (const SchemaObject &object : schemaObjects(db, databasePath)) {
        // Tables and indexes are known by name (an older version's table lacks a column the
        // upgrade adds); what runs by itself, a trigger or a view, must be the program's own.
        const bool runs = object.type == u"trigger" || object.type == u"view";
        const bool known = std::any_of(ours.cbegin(), ours.cend(), [&](const SchemaObject &own) {
            return own.type == object.type && own.name == object.name &&
                   (!runs || own.sql == object.sql);
        });
        // A trigger with one of the program's names but another body is listed, and so is a table
        // the program does not create.
        if (!known)
            foreign.append(
                QStringLiteral("%1 \"%2\"").arg(schemaTypeName(object.type), object.originalName));
    }
    return foreign;
}

void pointExamsAt(const QString &databasePath, const QString &folder, const QStringList &names)
{
    Connection db(databasePath, SQLITE_OPEN_READWRITE);
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                .arg(databasePath, db.errorText()));
    // Builds the error only when called, so the text is that of the failure that has just
    // happened.
    const auto fail = [&] {
        return DatabaseError(QStringLiteral("Não foi possível atualizar os exames de \"%1\": %2")
                                 .arg(databasePath, db.errorText()));
    };
    // Every row whose file name matches, whatever folder it was written with.
    const QStringList files = examFiles(databasePath);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "UPDATE Exames SET arquivo = ?1 WHERE arquivo = ?2", -1,
                           &statement, nullptr) != SQLITE_OK)
        throw fail();
    // One transaction, so that the rows change together or not at all: when an exception leaves
    // the function before the commit, closing the connection rolls the changes back.
    sqlite3_exec(db.handle(), "BEGIN", nullptr, nullptr, nullptr);
    // With "a.jpg" among the names, a row storing "D:\velho\a.jpg" gets that name joined to the
    // new folder. The update matches the full stored text, so one pass changes all rows with it,
    // and a repeat in the list does no harm. Files not among the names keep their path.
    for (const QString &file : files) {
        const QString name = bareFileName(file);
        if (!names.contains(name))
            continue;
        const QByteArray target = joinPath(folder, name).toUtf8();
        const QByteArray current = file.toUtf8();
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, current.constData(), int(current.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_DONE) {
            sqlite3_finalize(statement);
            throw fail();
        }
    }
    sqlite3_finalize(statement);
    // The commit can itself fail, for instance while another connection is reading, so its result
    // decides whether the change was kept.
    if (sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw fail();
}

} // namespace clinora
