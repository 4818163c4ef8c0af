/*
 * Builds the appointment book's tables, indexes and overlap triggers in a SQLite file or on a
 * PostgreSQL server, when a database is opened without them. The upgrade checks for the tables,
 * opens a transaction, checks again under a lock and then runs the statement lists, tables before
 * the rules that refer to them. Table definitions are written once in SQLite's dialect and
 * converted for the server, while the rules exist in two versions that must enforce the same
 * overlap condition. Double booking is therefore refused by the database itself, whatever the
 * calling code has checked.
 */
#include "agenda_schema.h"

#include "connection.h"
#include "errors.h"
#include "schema.h"
#include "server_catalog.h"

#include <QSqlError>
#include <QSqlQuery>

namespace clinora {

namespace {
// A key of its own for the server's lock of a professional's day book, apart from the
// workstations' lock (which takes a single key).
constexpr int AgendaLockKey = 0x41676E64; // "Agnd"
// Both triggers paste this text between single quotes in their SQL, so an apostrophe in it would
// end the literal early and break the statement.
const QString OverlapText =
    QStringLiteral("Este horário já está ocupado na agenda deste profissional.");
// An appointment holds its time unless it was cancelled or missed.
const QString HoldsTime = QStringLiteral("situacao NOT IN ('desmarcado', 'faltou')");

// Turns a failed statement into an exception, which is what makes the upgrade stop at the first
// error and roll back.
void run(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        throw DatabaseError(QStringLiteral("Não foi possível criar a agenda no banco de dados: %1")
                                .arg(databaseErrorText(query)));
}

QStringList presentTables(QSqlDatabase &db)
{
    // A server session's catalog knows them without another round trip.
    if (db.driverName() == u"QPSQL")
        return ServerCatalog::of(db).tables();
    QSqlQuery query(db);
    const QString sql =
        db.driverName() == u"QPSQL"
            ? QStringLiteral("SELECT lower(table_name) FROM information_schema.tables WHERE "
                             "table_schema = current_schema()")
            : QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'table'");
    QStringList tables;
    // A failed query leaves the list empty, which hasAgenda reads as no book present.
    if (query.exec(sql)) {
        while (query.next())
            tables.append(query.value(0).toString());
    }
    return tables;
}

// True only when all four tables exist; names are compared in lower case. Triggers and indexes are
// not looked at, so a change to the rules alone does not reach a database that already has the
// tables.
bool hasAgenda(QSqlDatabase &db)
{
    const QStringList present = presentTables(db);
    for (const QString &table : agendaTables()) {
        if (!present.contains(table.toLower()))
            return false;
    }
    return true;
}

QStringList serverStatements()
{
    QStringList statements;
    for (const QString &table : agendaTableStatements())
        statements.append(serverTableStatement(table));
    return statements + agendaServerRuleStatements();
}
} // namespace

// Dates and times are fixed-width text, and the overlap rules compare them as text. Leading zeros
// are therefore required: "09:00" sorts before "10:00", but "9:00" would sort after it.
QStringList agendaTableStatements()
{
    return {
        QStringLiteral("CREATE TABLE Agendamentos ("
                       "cod INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "cod_med INTEGER NOT NULL,"
                       "cod_pac INTEGER,"
                       "nome VARCHAR(100) COLLATE NOCASE,"
                       "telefone VARCHAR(30) COLLATE NOCASE,"
                       "data VARCHAR(10) NOT NULL,"
                       "hora VARCHAR(5) NOT NULL,"
                       "hora_fim VARCHAR(5) NOT NULL,"
                       "horarios INTEGER NOT NULL DEFAULT 1,"
                       "tipo VARCHAR(20) COLLATE NOCASE,"
                       "plano VARCHAR(50) COLLATE NOCASE,"
                       "observacao TEXT COLLATE NOCASE,"
                       "situacao VARCHAR(20) NOT NULL DEFAULT 'agendado',"
                       "encaixe INTEGER NOT NULL DEFAULT 0,"
                       "chegada VARCHAR(5),"
                       "cod_consulta INTEGER)"),
        QStringLiteral("CREATE TABLE Agendamentos_historico ("
                       "cod INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "cod_agendamento INTEGER NOT NULL,"
                       "cod_usuario INTEGER,"
                       "momento VARCHAR(19) NOT NULL,"
                       "situacao_anterior VARCHAR(20),"
                       "situacao_nova VARCHAR(20) NOT NULL,"
                       "motivo TEXT COLLATE NOCASE)"),
        QStringLiteral("CREATE TABLE Horarios_atendimento ("
                       "cod INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "cod_med INTEGER NOT NULL,"
                       "dia_semana INTEGER NOT NULL,"
                       "inicio VARCHAR(5) NOT NULL,"
                       "fim VARCHAR(5) NOT NULL,"
                       "intervalo INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE Bloqueios_agenda ("
                       "cod INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "cod_med INTEGER,"
                       "inicio VARCHAR(16) NOT NULL,"
                       "fim VARCHAR(16) NOT NULL,"
                       "motivo VARCHAR(100) COLLATE NOCASE)"),
    };
}

// Must name the same tables that agendaTableStatements creates. A name listed here but never
// created would keep hasAgenda false, and a table left out would get no key trigger on the server.
QStringList agendaTables()
{
    return {QStringLiteral("Agendamentos"), QStringLiteral("Agendamentos_historico"),
            QStringLiteral("Horarios_atendimento"), QStringLiteral("Bloqueios_agenda")};
}

QString agendaOverlapText()
{
    return OverlapText;
}

QStringList agendaRuleStatements()
{
    // Two periods overlap when each starts before the other ends. Against 09:00 to 09:30, a
    // booking of 09:15 to 09:45 is refused, while 09:30 to 10:00 passes because 09:30 is not less
    // than 09:30. IS NOT skips the row being updated and, unlike <>, still holds when NEW.cod is
    // null.
    const QString overlapping =
        QStringLiteral("SELECT RAISE(ABORT, '%1') WHERE NEW.encaixe = 0 AND NEW.%2 AND EXISTS "
                       "(SELECT 1 FROM Agendamentos a WHERE a.cod_med = NEW.cod_med AND a.data = "
                       "NEW.data AND a.encaixe = 0 AND a.%2 AND a.hora < NEW.hora_fim AND "
                       "NEW.hora < a.hora_fim AND a.cod IS NOT NEW.cod)")
            .arg(OverlapText, HoldsTime);
    // The update trigger watches the status too, so a cancelled appointment that becomes active
    // again is checked afresh. Changes to other columns, such as the patient or the note, do not
    // fire it.
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS Agendamentos_conflito_insert BEFORE INSERT "
                       "ON Agendamentos BEGIN %1; END")
            .arg(overlapping),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS Agendamentos_conflito_update BEFORE UPDATE "
                       "OF cod_med, data, hora, hora_fim, encaixe, situacao ON Agendamentos "
                       "BEGIN %1; END")
            .arg(overlapping),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Agendamentos_dia ON Agendamentos (data, "
                       "cod_med, hora)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Agendamentos_paciente ON Agendamentos "
                       "(cod_pac, data)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Agendamentos_historico_agendamento ON "
                       "Agendamentos_historico (cod_agendamento)"),
    };
}

QStringList agendaServerRuleStatements()
{
    // The lock is held per professional until the transaction ends. A second booking for the same
    // professional waits there, and its EXISTS query then sees what the first one committed;
    // without it, two simultaneous bookings could each miss the other. Fit-ins and appointments
    // that hold no time skip both lock and check.
    QStringList statements{
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION clinora_agenda_conflito() RETURNS trigger LANGUAGE "
            "plpgsql AS $$ BEGIN IF NEW.encaixe = 0 AND NEW.%1 THEN PERFORM "
            "pg_advisory_xact_lock(%2, NEW.cod_med); IF EXISTS (SELECT 1 FROM agendamentos a "
            "WHERE a.cod_med = NEW.cod_med AND a.data = NEW.data AND a.encaixe = 0 AND a.%1 AND "
            "a.hora < NEW.hora_fim AND NEW.hora < a.hora_fim AND a.cod <> NEW.cod) THEN RAISE "
            "EXCEPTION '%3' USING ERRCODE = '23P01'; END IF; END IF; RETURN NEW; END $$")
            .arg(HoldsTime)
            .arg(AgendaLockKey)
            .arg(OverlapText),
        QStringLiteral("CREATE OR REPLACE TRIGGER agendamentos_conflito BEFORE INSERT OR UPDATE "
                       "ON agendamentos FOR EACH ROW EXECUTE FUNCTION clinora_agenda_conflito()"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS agendamentos_dia ON agendamentos (data, "
                       "cod_med, hora)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS agendamentos_paciente ON agendamentos "
                       "(cod_pac, data)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS agendamentos_historico_agendamento ON "
                       "agendamentos_historico (cod_agendamento)"),
    };
    // PostgreSQL fires triggers of the same kind in name order, so agendamentos_chave runs before
    // agendamentos_conflito. The order matters because a null NEW.cod would make a.cod <> NEW.cod
    // null and hide every overlap.
    for (const QString &table : agendaTables()) {
        statements << QStringLiteral("CREATE OR REPLACE TRIGGER %1_chave BEFORE INSERT ON %1 FOR "
                                     "EACH ROW EXECUTE FUNCTION clinora_chave('cod')")
                          .arg(table);
    }
    return statements;
}

// Does nothing when the tables are present. It starts its own transaction, so it must not be
// called inside one: SQLite refuses a nested BEGIN.
void upgradeAgendaSchema(QSqlDatabase &db)
{
    if (hasAgenda(db))
        return;
    const bool server = db.driverName() == u"QPSQL";
    QSqlQuery query(db);
    // Immediate on the file, and under a lock on a server, so that a second workstation opening
    // the database at this moment waits and then finds the book made.
    run(query, server ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    // BEGIN stays outside the try, since there is nothing to roll back if it fails.
    try {
        if (server) {
            run(query, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(AgendaLockKey));
            // Another workstation may have made the book while this one waited for the lock.
            ServerCatalog::forget(db);
        }
        // With only some of the tables present this is still false; creating one that exists then
        // fails, and the whole upgrade is undone.
        if (!hasAgenda(db)) {
            for (const QString &statement :
                 server ? serverStatements() : agendaTableStatements() + agendaRuleStatements())
                run(query, statement);
        }
        // The new tables become visible to other connections only here, all together with their
        // rules.
        run(query, QStringLiteral("COMMIT"));
        if (server)
            ServerCatalog::forget(db);
    } catch (...) {
        // Executed directly rather than through run, so that a failing rollback cannot replace the
        // original error being rethrown.
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace clinora
