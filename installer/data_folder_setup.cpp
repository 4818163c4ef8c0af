#include "data_folder_setup.h"

#include "config_file.h"
#include "connection.h"
#include "errors.h"
#include "folders.h"
#include "password.h"
#include "schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace clinora {

namespace {
const QString SetupConnection = QStringLiteral("clinora-setup");

void execute(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        throw DatabaseError(query.lastError().text());
}

void createDatabase(const QString &path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), SetupConnection);
        db.setDatabaseName(path);
        if (!db.open())
            throw DatabaseError(db.lastError().text());
        QSqlQuery query(db);
        db.transaction();
        for (const QString &statement : schemaStatements() + nameOrderStatements())
            execute(query, statement);
        query.prepare(QStringLiteral("INSERT INTO Usuarios (nome, senha, nivel, medico) "
                                     "VALUES ('admin', :senha, 1, 'Administrador')"));
        query.bindValue(QStringLiteral(":senha"), lockedPassword());
        if (!query.exec())
            throw DatabaseError(query.lastError().text());
        if (!db.commit())
            throw DatabaseError(db.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase(SetupConnection);
}
} // namespace

void createDataFolder(const QString &folder)
{
    const QString database = databasePath(folder);
    if (QFileInfo::exists(database))
        throw InOutError(QStringLiteral("O banco de dados já existe: %1").arg(database));
    if (!QDir().mkpath(joinPath(folder, QStringLiteral("ex"))))
        throw InOutError(QStringLiteral("Não foi possível criar a pasta %1").arg(folder));
    createDatabase(database);
    writeConfigLine(joinPath(folder, QStringLiteral("setup.cfg")), QStringLiteral("1"));
    writeConfigLine(joinPath(folder, QStringLiteral("cont.cfg")), QStringLiteral("0"));
}

} // namespace clinora
