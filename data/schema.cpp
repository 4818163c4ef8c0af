#include "schema.h"

#include "document_schema.h"
#include "errors.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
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

void upgradeNameOrder(QSqlDatabase &db);

const QString NameOrderOnInsert = QStringLiteral("Pacientes_nome_ordem_insert");
const QString NameOrderOnUpdate = QStringLiteral("Pacientes_nome_ordem_update");
const QString PatientListIndex = QStringLiteral("Pacientes_lista");

void run(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        throw DatabaseError(QStringLiteral("Não foi possível atualizar o banco de dados: %1")
                                .arg(query.lastError().text()));
}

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

bool nameOrderComplete(QSqlDatabase &db)
{
    const QStringList triggers = namesOf(db, QStringLiteral("trigger"));
    return hasNameOrderColumn(db) && triggers.contains(NameOrderOnInsert) &&
           triggers.contains(NameOrderOnUpdate) &&
           namesOf(db, QStringLiteral("index")).contains(PatientListIndex);
}
} // namespace

QStringList nameOrderUpdates(const QString &where)
{
    // One expression for every letter would nest deeper than SQLite's parser allows; a few
    // letters per statement stays well inside it.
    constexpr qsizetype LettersPerStep = 12;
    QStringList updates{
        QStringLiteral("UPDATE Pacientes SET nome_ordem = lower(nome)%1").arg(where)};
    const qsizetype count = std::size(FoldedLetters);
    for (qsizetype first = 0; first < count; first += LettersPerStep) {
        QString expression = QStringLiteral("nome_ordem");
        for (qsizetype i = first; i < std::min(count, first + LettersPerStep); ++i) {
            expression = QStringLiteral("replace(%1,'%2','%3')")
                             .arg(expression, QString::fromUtf16(FoldedLetters[i][0]),
                                  QString::fromUtf16(FoldedLetters[i][1]));
        }
        updates.append(
            QStringLiteral("UPDATE Pacientes SET nome_ordem = %1%2").arg(expression, where));
    }
    return updates;
}

QStringList nameOrderStatements()
{
    const QString body =
        nameOrderUpdates(QStringLiteral(" WHERE inscricao = NEW.inscricao")).join(u"; ");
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

bool addedByUpgrade(const QString &table, const QString &column)
{
    return table.compare(u"Pacientes", Qt::CaseInsensitive) == 0 &&
           column.compare(u"nome_ordem", Qt::CaseInsensitive) == 0;
}

void upgradeSchema(QSqlDatabase &db)
{
    upgradeNameOrder(db);
    upgradeDocumentSchema(db);
}

namespace {
void upgradeNameOrder(QSqlDatabase &db)
{
    if (nameOrderComplete(db))
        return;
    QSqlQuery query(db);
    // Immediate, so that a second workstation opening the same file at this moment waits and then
    // finds the work done.
    run(query, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (!hasNameOrderColumn(db)) {
            run(query, QStringLiteral("ALTER TABLE Pacientes ADD COLUMN nome_ordem TEXT"));
            for (const QString &update : nameOrderUpdates(QString()))
                run(query, update);
        }
        for (const QString &statement : nameOrderStatements())
            run(query, statement);
        run(query, QStringLiteral("COMMIT"));
    } catch (...) {
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}
} // namespace

QStringList schemaStatements()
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

QStringList serverSchemaStatements()
{
    QString folded;
    QString plain;
    for (const auto &letter : FoldedLetters) {
        folded += QString::fromUtf16(letter[0]);
        plain += QString::fromUtf16(letter[1]);
    }
    QStringList statements{
        // Case aside, accents kept: what the file's NOCASE compares equal.
        QStringLiteral("CREATE COLLATION clinora_texto (provider = icu, locale = "
                       "'pt-BR-u-ks-level2', deterministic = false)"),
    };
    // No length limit on the server, as none in the file: a register brought over keeps its longer
    // texts whole; the controls still limit typing to the declared lengths.
    static const QRegularExpression length(QStringLiteral("VARCHAR\\(\\d+\\)"));
    for (QString table : schemaStatements()) {
        table.replace(length, QStringLiteral("VARCHAR"))
            .replace(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                     QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"))
            .replace(QStringLiteral("COLLATE NOCASE"), QStringLiteral("COLLATE clinora_texto"))
            .replace(QStringLiteral("nome_ordem TEXT"),
                     QStringLiteral("nome_ordem TEXT COLLATE \"C\""));
        statements.append(table);
    }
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
    for (const auto &[table, key] : {std::pair{u"Usuarios", u"cod"},
                                     {u"Pacientes", u"inscricao"},
                                     {u"Consultas", u"numero"},
                                     {u"Exames", u"cod"},
                                     {u"clinica", u"id"},
                                     {u"Documentos", u"cod"},
                                     {u"Modelos", u"cod"}}) {
        statements << QStringLiteral("CREATE TRIGGER %1_chave BEFORE INSERT ON %1 FOR EACH ROW "
                                     "EXECUTE FUNCTION clinora_chave('%2')")
                          .arg(QString::fromUtf16(table), QString::fromUtf16(key));
    }
    statements << QStringLiteral("CREATE INDEX %1 ON Pacientes (nome_ordem, nome, inscricao, tel, "
                                 "plano)")
                      .arg(PatientListIndex);
    // No workstation's folder is seen by the others: an exam's file is kept on the server, under
    // the name its row gives, and the exam numbers come from the server, so that two workstations
    // never give the same one.
    statements << QStringLiteral("CREATE TABLE %1 (arquivo VARCHAR COLLATE clinora_texto PRIMARY "
                                 "KEY, conteudo BYTEA NOT NULL)")
                      .arg(ServerExamFiles)
               << QStringLiteral("CREATE SEQUENCE %1 MINVALUE 1").arg(ServerExamNumbers);
    return statements;
}

QString declaredType(const QString &table, const QString &column)
{
    static const QHash<QString, QString> types = [] {
        static const QRegularExpression create(QStringLiteral("^CREATE TABLE (\\w+) \\((.*)\\)$"));
        QHash<QString, QString> declared;
        for (const QString &statement : schemaStatements()) {
            const QRegularExpressionMatch match = create.match(statement);
            for (const QString &definition : match.captured(2).split(u',')) {
                const QStringList words = definition.split(u' ');
                declared.insert(match.captured(1).toLower() + u'.' + words.at(0).toLower(),
                                words.value(1));
            }
        }
        return declared;
    }();
    return types.value(table.toLower() + u'.' + column.toLower());
}

QStringList schemaTables()
{
    return {QStringLiteral("Usuarios"), QStringLiteral("Pacientes"), QStringLiteral("Consultas"),
            QStringLiteral("Exames"),   QStringLiteral("clinica"),   QString(DocumentsTable),
            QString(TextModelsTable)};
}

QString missingSchemaTable(const QStringList &present)
{
    for (const QString &table : schemaTables()) {
        if (!present.contains(table, Qt::CaseInsensitive) && !addedWithDocuments(table))
            return table;
    }
    return {};
}

} // namespace clinora
