/*
 * Builds the SQL that creates the register, in a SQLite file or on a PostgreSQL server, and brings
 * older databases up to date. The table statements are written once, in SQLite's dialect: the file
 * runs them as they are, serverTableStatement() rewrites them for the server, and declaredType()
 * parses them for column types. The upgrades first look for what is missing and open a transaction
 * when there is something to add. The folded patient name, nome_ordem, is kept current by triggers
 * in both databases, built from one table of letters.
 */
#include "schema.h"

#include "agenda_schema.h"
#include "connection.h"
#include "document_schema.h"
#include "errors.h"
#include "server_catalog.h"
#include "user_logins.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <iterator>

namespace clinora {

namespace {
// Accented letters of the Latin-1 range and the plain small letter each is filed under. SQLite's
// own lower() folds only A to Z, so the capitals are listed too.
constexpr const char16_t *FoldedLetters[][2] = {
    {u"à", u"a"}, {u"á", u"a"}, {u"â", u"a"}, {u"ã", u"a"}, {u"ä", u"a"}, {u"å", u"a"},
    {u"À", u"a"}, {u"Á", u"a"}, {u"Â", u"a"}, {u"Ã", u"a"}, {u"Ä", u"a"}, {u"Å", u"a"},
    {u"ç", u"c"}, {u"Ç", u"c"}, {u"è", u"e"}, {u"é", u"e"}, {u"ê", u"e"}, {u"ë", u"e"},
    {u"È", u"e"}, {u"É", u"e"}, {u"Ê", u"e"}, {u"Ë", u"e"}, {u"ì", u"i"}, {u"í", u"i"},
    {u"î", u"i"}, {u"ï", u"i"}, {u"Ì", u"i"}, {u"Í", u"i"}, {u"Î", u"i"}, {u"Ï", u"i"},
    {u"ñ", u"n"}, {u"Ñ", u"n"}, {u"ò", u"o"}, {u"ó", u"o"}, {u"ô", u"o"}, {u"õ", u"o"},
    {u"ö", u"o"}, {u"Ò", u"o"}, {u"Ó", u"o"}, {u"Ô", u"o"}, {u"Õ", u"o"}, {u"Ö", u"o"},
    {u"ù", u"u"}, {u"ú", u"u"}, {u"û", u"u"}, {u"ü", u"u"}, {u"Ù", u"u"}, {u"Ú", u"u"},
    {u"Û", u"u"}, {u"Ü", u"u"}, {u"ý", u"y"}, {u"ÿ", u"y"}, {u"Ý", u"y"},
};

// nameOrderComplete() looks for these names in existing files, so a changed name makes every older
// file count as incomplete and gain a second trigger or index beside the old one.
const QString NameOrderOnInsert = QStringLiteral("Pacientes_nome_ordem_insert");
const QString NameOrderOnUpdate = QStringLiteral("Pacientes_nome_ordem_update");
const QString PatientListIndex = QStringLiteral("Pacientes_lista");

/// The lookups by what a row refers to, each index with its table and column.
struct LookupIndex {
    const char16_t *name;
    const char16_t *table;
    const char16_t *column;
};
// Creation and the upgrade checks both read this list, so an entry added here also reaches
// existing databases: hasLookupIndexes() turns false for them and the missing index is created.
constexpr LookupIndex LookupIndexes[] = {
    {u"Consultas_paciente", u"Consultas", u"Cod_pac"},
    {u"Exames_consulta", u"Exames", u"cod_pront"},
    {u"Exames_paciente", u"Exames", u"cod_paciente"},
};
// Taken by the workstation that adds what an earlier version's server database lacks, so that
// a second one opening at the same moment waits and then finds the work done.
constexpr qint64 ServerUpgradeLockKey = 0x55706772; // "Upgr"

// Raising here, rather than returning a result, is what makes inImmediateTransaction() roll back
// when a statement of its step fails.
void run(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        throw DatabaseError(QStringLiteral("Não foi possível atualizar o banco de dados: %1")
                                .arg(query.lastError().text()));
}

// Reads SQLite's own catalog, so it serves the file alone. A failed query gives an empty list,
// which the callers take as something missing; the upgrade they then start raises the error if the
// file cannot be used.
QStringList namesOf(QSqlDatabase &db, const QString &type)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ?"));
    query.addBindValue(type);
    QStringList names;
    if (query.exec()) {
        while (query.next())
            names.append(query.value(0).toString());
    }
    return names;
}

// Column 1 of each table_info row is the column's name. A failed query counts as the column being
// absent.
bool hasNameOrderColumn(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(Pacientes)")))
        return false;
    while (query.next()) {
        if (query.value(1).toString().compare(u"nome_ordem", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The column, both triggers and the index are all required, so a file that has just some of them
// goes through the upgrade again.
bool nameOrderComplete(QSqlDatabase &db)
{
    const QStringList triggers = namesOf(db, QStringLiteral("trigger"));
    return hasNameOrderColumn(db) && triggers.contains(NameOrderOnInsert) &&
           triggers.contains(NameOrderOnUpdate) &&
           namesOf(db, QStringLiteral("index")).contains(PatientListIndex);
}

/// Whether every lookup index is among these index names, compared without regard to case (a
/// server keeps them in small letters).
bool hasLookupIndexes(const QStringList &indexes)
{
    return std::all_of(
        std::begin(LookupIndexes), std::end(LookupIndexes), [&](const LookupIndex &index) {
            return indexes.contains(QString::fromUtf16(index.name), Qt::CaseInsensitive);
        });
}

/// Runs an upgrade step in a transaction of its own. Immediate, so that a second workstation
/// opening the same file at this moment waits and then finds the work done.
void inImmediateTransaction(QSqlDatabase &db, const std::function<void(QSqlQuery &)> &step)
{
    QSqlQuery query(db);
    run(query, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // The step must run its statements on this connection and must not begin or commit a
        // transaction itself, since SQLite does not nest them.
        step(query);
        run(query, QStringLiteral("COMMIT"));
    } catch (...) {
        // The result is ignored so that the caller receives the error that stopped the step, not
        // one from the rollback. A failed COMMIT ends here too.
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void upgradeNameOrder(QSqlDatabase &db)
{
    // Checked before the transaction, so that opening a current file does not take the write lock.
    if (nameOrderComplete(db))
        return;
    inImmediateTransaction(db, [&db](QSqlQuery &query) {
        // Asked again now that the lock is held: another workstation may have added the column
        // while this one waited, and ALTER TABLE would fail on a duplicate.
        if (!hasNameOrderColumn(db)) {
            run(query, QStringLiteral("ALTER TABLE Pacientes ADD COLUMN nome_ordem TEXT"));
            // The empty condition fills the rows already in the table, which the triggers would
            // not touch until their name is next written.
            for (const QString &update : nameOrderUpdates(QString()))
                run(query, update);
        }
        // Each statement says IF NOT EXISTS, so the parts already present are left alone.
        for (const QString &statement : nameOrderStatements())
            run(query, statement);
    });
}

void addLookupIndexes(QSqlDatabase &db)
{
    if (hasLookupIndexes(namesOf(db, QStringLiteral("index"))))
        return;
    // No second check is needed under the lock, because the statements skip an index that another
    // workstation has just created.
    inImmediateTransaction(db, [](QSqlQuery &query) {
        for (const QString &statement : lookupIndexStatements())
            run(query, statement);
    });
}

} // namespace

// Returns the updates that fill nome_ordem, to be run in order: the first copies the name in small
// letters and the others replace accented letters in that copy. "Érica Conceição" becomes "Érica
// conceição" and ends as "erica conceicao". The condition is appended as it stands, so it must be
// empty or begin with a space.
QStringList nameOrderUpdates(const QString &where)
{
    // One expression for every letter would nest deeper than SQLite's parser allows; a few
    // letters per statement stays well inside it.
    constexpr qsizetype LettersPerStep = 12;
    QStringList updates{
        QStringLiteral("UPDATE Pacientes SET nome_ordem = lower(nome)%1").arg(where)};
    const qsizetype count = std::size(FoldedLetters);
    // The 53 letters make five steps, four of 12 and one of 5, so with the first update six
    // statements are returned.
    for (qsizetype first = 0; first < count; first += LettersPerStep) {
        QString expression = QStringLiteral("nome_ordem");
        for (qsizetype i = first; i < std::min(count, first + LettersPerStep); ++i) {
            // Each turn wraps the expression so far, as in
            // replace(replace(nome_ordem,'à','a'),'á','a'), so the nesting grows by one level per
            // letter.
            expression = QStringLiteral("replace(%1,'%2','%3')")
                             .arg(expression, QString::fromUtf16(FoldedLetters[i][0]),
                                  QString::fromUtf16(FoldedLetters[i][1]));
        }
        // Every step reads what the step before it stored in nome_ordem, so leaving one out or
        // running it before the first update loses its letters.
        updates.append(
            QStringLiteral("UPDATE Pacientes SET nome_ordem = %1%2").arg(expression, where));
    }
    return updates;
}

QStringList nameOrderStatements()
{
    // SQLite triggers cannot assign to NEW, so the row is updated after it is written, found by
    // its key, which is certain only once the insert is done.
    const QString body =
        nameOrderUpdates(QStringLiteral(" WHERE inscricao = NEW.inscricao")).join(u"; ");
    // The update trigger is limited to nome: its own updates set nome_ordem alone and so do not
    // fire it again. The index begins with nome_ordem to give the sorted order, and carries the
    // other columns so that a list showing just those can be read from the index without visiting
    // the table.
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON Pacientes BEGIN %2; END")
            .arg(NameOrderOnInsert, body),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF nome ON Pacientes BEGIN "
                       "%2; END")
            .arg(NameOrderOnUpdate, body),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON Pacientes "
                       "(nome_ordem, nome, inscricao, tel, plano)")
            .arg(PatientListIndex),
    };
}

// Covers the column that upgradeNameOrder() adds; the council columns are answered by
// addedWithDocuments().
bool addedByUpgrade(const QString &table, const QString &column)
{
    return table.compare(u"Pacientes", Qt::CaseInsensitive) == 0 &&
           column.compare(u"nome_ordem", Qt::CaseInsensitive) == 0;
}

QStringList fileSchemaStatements()
{
    // The tables come first, since the triggers and indexes after them name tables that must
    // already exist.
    return schemaStatements() + nameOrderStatements() + lookupIndexStatements() +
           agendaRuleStatements() + QStringList{loginIndexStatement(false)};
}

// The same text serves the file and the server, as both dialects accept CREATE INDEX IF NOT
// EXISTS.
QStringList lookupIndexStatements()
{
    QStringList statements;
    for (const LookupIndex &index : LookupIndexes) {
        statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                              .arg(QString::fromUtf16(index.name), QString::fromUtf16(index.table),
                                   QString::fromUtf16(index.column)));
    }
    return statements;
}

// Each step commits by itself. If a later one raises, the earlier ones stay done, and the next
// opening finds them complete and goes on from there.
void upgradeSchema(QSqlDatabase &db)
{
    upgradeNameOrder(db);
    addLookupIndexes(db);
    upgradeDocumentSchema(db);
}

void upgradeServerSchema(QSqlDatabase &db)
{
    // A current server is left here, without a transaction or a wait on the lock.
    if (hasLookupIndexes(ServerCatalog::of(db).indexes()))
        return;
    if (!db.transaction())
        throw DatabaseError(connectionErrorText(db.lastError(), db));
    try {
        QSqlQuery query(db);
        // This lock belongs to the transaction: commit or rollback releases it, so no path needs
        // to unlock it. A workstation that waited here then runs the same statements, which skip
        // the indexes already made.
        execute(query,
                QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(ServerUpgradeLockKey));
        for (const QString &statement : lookupIndexStatements()) {
            if (query.exec(statement))
                continue;
            // A workstation's role may not create indexes: the lookups work without them, only
            // slower, until the owner's next connection adds them.
            if (query.lastError().nativeErrorCode() == u"42501") {
                // PostgreSQL refuses further statements in a transaction after one has failed, so
                // the remaining indexes cannot be tried. Returning without an error lets the
                // workstation open the database all the same.
                db.rollback();
                return;
            }
            // The message is built from the query before the handler below rolls back.
            throw DatabaseError(databaseErrorText(query));
        }
        if (!db.commit())
            throw DatabaseError(connectionErrorText(db.lastError(), db));
        // Done only after the commit, when the set of indexes has really changed.
        ServerCatalog::forget(db);
    } catch (...) {
        db.rollback();
        throw;
    }
}

namespace {
// The wording of these statements matters, because other code reads it. declaredType() splits the
// columns at commas and the words at single spaces, so a definition must have no comma inside it,
// as a type like DECIMAL(10,2) would, and no space after the comma before it.
// serverTableStatement() replaces exact phrases such as "INTEGER PRIMARY KEY AUTOINCREMENT", so a
// key written otherwise would reach the server untranslated.
QStringList registerTableStatements()
{
    // Text compares without regard to case, so that searches and unique names ignore it; dates
    // and times are ISO text so that ranges and ordering work.
    return {
        QStringLiteral("CREATE TABLE Usuarios ("
                       "cod INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "nome VARCHAR(50) COLLATE NOCASE,"
                       "senha VARCHAR(255) COLLATE NOCASE,"
                       "nivel INTEGER,"
                       "medico VARCHAR(100) COLLATE NOCASE,"
                       "crm VARCHAR(30) COLLATE NOCASE,"
                       "endereco VARCHAR(100) COLLATE NOCASE,"
                       "bairro VARCHAR(50) COLLATE NOCASE,"
                       "cidade VARCHAR(50) COLLATE NOCASE,"
                       "cep VARCHAR(20) COLLATE NOCASE,"
                       "telefone VARCHAR(30) COLLATE NOCASE,"
                       "email VARCHAR(100) COLLATE NOCASE,"
                       "cpf VARCHAR(20) COLLATE NOCASE,"
                       "rg VARCHAR(20) COLLATE NOCASE,"
                       "conselho VARCHAR(10) COLLATE NOCASE,"
                       "uf VARCHAR(2) COLLATE NOCASE)"),
        QStringLiteral("CREATE TABLE Pacientes ("
                       "inscricao INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "nome VARCHAR(100) COLLATE NOCASE,"
                       "rua VARCHAR(100) COLLATE NOCASE,"
                       "bairro VARCHAR(50) COLLATE NOCASE,"
                       "cidade VARCHAR(50) COLLATE NOCASE,"
                       "cep VARCHAR(20) COLLATE NOCASE,"
                       "tel VARCHAR(30) COLLATE NOCASE,"
                       "cpf VARCHAR(20) COLLATE NOCASE,"
                       "identidade VARCHAR(20) COLLATE NOCASE,"
                       "mae VARCHAR(100) COLLATE NOCASE,"
                       "pai VARCHAR(100) COLLATE NOCASE,"
                       "plano VARCHAR(50) COLLATE NOCASE,"
                       "nascimento VARCHAR(10) COLLATE NOCASE,"
                       "nome_ordem TEXT)"),
        QStringLiteral("CREATE TABLE Consultas ("
                       "Numero INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "Data DATE,"
                       "Cod_med INTEGER,"
                       "Cod_pac INTEGER,"
                       "Prontuario TEXT COLLATE NOCASE,"
                       "Anamnese TEXT COLLATE NOCASE,"
                       "Hora TIME,"
                       "Pagamento VARCHAR(50) COLLATE NOCASE,"
                       "Valor INTEGER)"),
        QStringLiteral("CREATE TABLE Exames ("
                       "cod INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "nome VARCHAR(100) COLLATE NOCASE,"
                       "descricao TEXT COLLATE NOCASE,"
                       "arquivo VARCHAR(255) COLLATE NOCASE,"
                       "cod_pront INTEGER,"
                       "cod_paciente INTEGER)"),
        QStringLiteral("CREATE TABLE clinica ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "nome VARCHAR(100) COLLATE NOCASE,"
                       "endereco VARCHAR(100) COLLATE NOCASE,"
                       "bairro VARCHAR(50) COLLATE NOCASE,"
                       "cidade VARCHAR(50) COLLATE NOCASE,"
                       "cep VARCHAR(20) COLLATE NOCASE,"
                       "telefone VARCHAR(30) COLLATE NOCASE,"
                       "documento VARCHAR(30) COLLATE NOCASE,"
                       "complemento VARCHAR(100) COLLATE NOCASE)"),
        documentsTableStatement(),
        textModelsStatements().at(0),
        textModelsStatements().at(1),
    };
}
} // namespace

// The common source for the new file, the new server database and declaredType(). The rules and
// most indexes are left out, since the two databases add them in their own ways.
QStringList schemaStatements()
{
    return registerTableStatements() + agendaTableStatements();
}

// Works on its own copy of the text: "nome VARCHAR(50) COLLATE NOCASE" becomes "nome VARCHAR
// COLLATE clinora_texto". Text without these phrases passes through unchanged.
QString serverTableStatement(QString table)
{
    // No length limit on the server, as none in the file: a register brought over keeps its longer
    // texts whole; the controls still limit typing to the declared lengths.
    static const QRegularExpression length(QStringLiteral("VARCHAR\\(\\d+\\)"));
    // BY DEFAULT lets a row bring its own key, as rows copied from a file do; the clinora_chave
    // trigger then moves the numbering. nome_ordem is already folded, so the "C" collation
    // compares it plainly, byte by byte.
    return table.replace(length, QStringLiteral("VARCHAR"))
        .replace(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                 QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"))
        .replace(QStringLiteral("COLLATE NOCASE"), QStringLiteral("COLLATE clinora_texto"))
        .replace(QStringLiteral("nome_ordem TEXT"),
                 QStringLiteral("nome_ordem TEXT COLLATE \"C\""));
}

QStringList serverSchemaStatements()
{
    // translate() pairs the two strings by position, so every entry of FoldedLetters must be one
    // character on each side; a longer one would shift all the letters after it.
    QString folded;
    QString plain;
    for (const auto &letter : FoldedLetters) {
        folded += QString::fromUtf16(letter[0]);
        plain += QString::fromUtf16(letter[1]);
    }
    // The collation must be created before the tables, whose text columns name it.
    QStringList statements{
        // Case aside, accents kept: what the file's NOCASE compares equal.
        QStringLiteral("CREATE COLLATION clinora_texto (provider = icu, locale = "
                       "'pt-BR-u-ks-level2', deterministic = false)"),
    };
    for (const QString &table : schemaStatements())
        statements.append(serverTableStatement(table));
    // Here a BEFORE trigger can assign to NEW, so one function folds the name in a single pass and
    // one trigger, under the insert trigger's name, serves both inserts and updates. In
    // clinora_chave, if the last number given is 7 and a row arrives with key 20, the sequence is
    // set to 20 and the next key is 21. A key the sequence has just given is not above its last
    // value, so nothing moves; coalesce covers a sequence not used yet.
    statements << QStringLiteral("CREATE FUNCTION clinora_nome_ordem() RETURNS trigger LANGUAGE "
                                 "plpgsql AS $$ BEGIN NEW.nome_ordem := translate(lower(NEW.nome), "
                                 "'%1', '%2'); RETURN NEW; END $$")
                      .arg(folded, plain)
               << QStringLiteral(
                      "CREATE TRIGGER %1 BEFORE INSERT OR UPDATE OF nome ON Pacientes FOR "
                      "EACH ROW EXECUTE FUNCTION clinora_nome_ordem()")
                      .arg(NameOrderOnInsert)
               // A key written by hand moves the numbering past it, as the file's AUTOINCREMENT
               // does, so that the next number given is never one that is taken.
               << QStringLiteral(
                      "CREATE FUNCTION clinora_chave() RETURNS trigger LANGUAGE plpgsql AS $$ "
                      "DECLARE chave bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint; "
                      "numeracao regclass := pg_get_serial_sequence(TG_TABLE_NAME, TG_ARGV[0]); "
                      "BEGIN IF chave > coalesce(pg_sequence_last_value(numeracao), 0) THEN "
                      "PERFORM setval(numeracao, chave); END IF; RETURN NEW; END $$");
    // The key names must be in small letters, hence "numero" for Numero: PostgreSQL folds unquoted
    // names, and both the lookup in the row's JSON and pg_get_serial_sequence() match the column
    // exactly.
    for (const auto &[table, key] : {std::pair{u"Usuarios", u"cod"},
                                     {u"Pacientes", u"inscricao"},
                                     {u"Consultas", u"numero"},
                                     {u"Exames", u"cod"},
                                     {u"clinica", u"id"},
                                     {u"Documentos", u"cod"},
                                     {u"Modelos", u"cod"}}) {
        // The key's name reaches the function as TG_ARGV[0], which lets one function serve tables
        // with different key columns.
        statements << QStringLiteral("CREATE TRIGGER %1_chave BEFORE INSERT ON %1 FOR EACH ROW "
                                     "EXECUTE FUNCTION clinora_chave('%2')")
                          .arg(QString::fromUtf16(table), QString::fromUtf16(key));
    }
    // These follow the tables they index. The patient index has the same columns as the file's, in
    // the same order.
    statements << QStringLiteral("CREATE INDEX %1 ON Pacientes (nome_ordem, nome, inscricao, tel, "
                                 "plano)")
                      .arg(PatientListIndex)
               << lookupIndexStatements();
    // No workstation's folder is seen by the others: an exam's file is kept on the server, under
    // the name its row gives, and the exam numbers come from the server, so that two workstations
    // never give the same one.
    statements << QStringLiteral("CREATE TABLE %1 (arquivo VARCHAR COLLATE clinora_texto PRIMARY "
                                 "KEY, conteudo BYTEA NOT NULL)")
                      .arg(ServerExamFiles)
               << QStringLiteral("CREATE SEQUENCE %1 MINVALUE 1").arg(ServerExamNumbers);
    // The agenda's rules come last, after every table has been created.
    return statements + agendaServerRuleStatements();
}

// Gives the type as declared for the file, length included: Pacientes and nascimento give
// "VARCHAR(10)". Case does not matter in either name, and an unknown table or column gives an
// empty text.
QString declaredType(const QString &table, const QString &column)
{
    // The statements are parsed once, on the first call, and the map is kept for the program's
    // life.
    static const QHash<QString, QString> types = [] {
        static const QRegularExpression create(QStringLiteral("^CREATE TABLE (\\w+) \\((.*)\\)$"));
        QHash<QString, QString> declared;
        for (const QString &statement : schemaStatements()) {
            // A statement that creates no table, such as the models' index, does not match; its
            // captures are empty, so it merely files an empty type under the key ".".
            const QRegularExpressionMatch match = create.match(statement);
            for (const QString &definition : match.captured(2).split(u',')) {
                // The first word is the column's name and the second its type; value() rather than
                // at() allows for a definition of a single word.
                const QStringList words = definition.split(u' ');
                declared.insert(match.captured(1).toLower() + u'.' + words.at(0).toLower(),
                                words.value(1));
            }
        }
        return declared;
    }();
    return types.value(table.toLower() + u'.' + column.toLower());
}

// Written by hand, so a table added to registerTableStatements() has to be named here too, or
// missingSchemaTable() will not look for it.
QStringList schemaTables()
{
    return QStringList{QStringLiteral("Usuarios"),  QStringLiteral("Pacientes"),
                       QStringLiteral("Consultas"), QStringLiteral("Exames"),
                       QStringLiteral("clinica"),   QString(DocumentsTable),
                       QString(TextModelsTable)} +
           agendaTables();
}

// Tables an older database may lack without being refused, as opening it adds them.
bool tableAddedByUpgrade(const QString &table)
{
    return agendaTables().contains(table, Qt::CaseInsensitive) || addedWithDocuments(table);
}

// Returns the first absent table, in the order of schemaTables(), that no upgrade would add, or an
// empty text when there is none. A database without Exames and Documentos gives "Exames"; one
// without Documentos alone gives the empty text.
QString missingSchemaTable(const QStringList &present)
{
    for (const QString &table : schemaTables()) {
        if (!tableAddedByUpgrade(table) && !present.contains(table, Qt::CaseInsensitive))
            return table;
    }
    return {};
}

} // namespace clinora
