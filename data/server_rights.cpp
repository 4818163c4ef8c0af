/*
 * Asks PostgreSQL's own catalog which table and sequence rights the current role lacks, and turns
 * the first row that comes back into a Portuguese message with its GRANT.
 */
#include "server_rights.h"

#include "connection.h"
#include "schema.h"

#include <QSqlQuery>

namespace clinora {

QString missingServerRight(const QSqlDatabase &db)
{
    QStringList tables;
    // The query compares relname exactly, case included, so a name left in mixed case would match
    // no table and its missing rights would go untold.
    for (const QString &table : schemaTables())
        tables.append(table.toLower());
    tables.append(ServerExamFiles);
    // Every right in one statement, in the order they are told: a workstation's first.
    QSqlQuery query(db);
    // The rank n puts table rights (1) before sequence USAGE (2) and UPDATE (3), and k keeps the
    // array's order within a table: a role lacking both INSERT and DELETE on one table is told of
    // INSERT. Sequences are not filtered by name: every one in the current schema counts.
    execute(query,
            QStringLiteral(
                "SELECT current_user, kind, object, privilege FROM ("
                "SELECT 1 AS n, 'tabela' AS kind, c.relname AS object, p.privilege, p.k, "
                "has_table_privilege(c.oid, p.privilege) AS held FROM pg_class c, "
                "unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE']) WITH ORDINALITY "
                "AS p(privilege, k) WHERE c.relkind = 'r' AND c.relnamespace = "
                "current_schema()::regnamespace AND c.relname = ANY (string_to_array(?, ',')) "
                "UNION ALL SELECT p.n, 'sequência', c.relname, p.privilege, 0, "
                "has_sequence_privilege(c.oid, p.privilege) FROM pg_class c, (VALUES (2, "
                "'USAGE'), (3, 'UPDATE')) AS p(n, privilege) WHERE c.relkind = 'S' AND "
                "c.relnamespace = current_schema()::regnamespace) AS rights WHERE NOT held "
                "ORDER BY n, object, k LIMIT 1"),
            {tables.join(u',')});
    // A listed table absent from the current schema gives no row either, so an empty answer does
    // not prove that it exists.
    if (!query.next())
        return {};
    const QString role = query.value(0).toString();
    const QString kind = query.value(1).toString();
    const QString object = query.value(2).toString();
    const QString privilege = query.value(3).toString();
    // UPDATE is asked of both kinds, so the privilege alone cannot tell a restore's need from a
    // workstation's.
    const QString who = privilege == u"UPDATE" && kind == u"sequência"
                            ? QStringLiteral("a restauração de dados (restaura) precisa dele")
                            : QStringLiteral("cada estação de trabalho precisa dele");
    return QStringLiteral("O usuário do banco de dados \"%1\" não tem o direito %2 na %3 %4: %5. "
                          "Conceda-o no servidor com: GRANT %2 ON %6 %4 TO %1;")
        .arg(role, privilege, kind, object, who,
             kind == u"tabela" ? QStringLiteral("TABLE") : QStringLiteral("SEQUENCE"));
}

} // namespace clinora
