/*
 * Reads and rewrites libpq connection strings, and decides from the data folder whether the
 * database is a local file or a PostgreSQL server. Text from servidor.cfg passes through
 * checkedServerConnection, which parses it, refuses a password and returns it in one normalised
 * "key=value" form. The later helpers parse that string again on each call instead of keeping a
 * parsed copy, so they accept the URI form too. Text that libpq cannot parse raises DatabaseError
 * from parsed().
 */
#include "database_location.h"

#include "config_file.h"
#include "connection.h"
#include "errors.h"
#include "folders.h"

#include <QDir>
#include <QFileInfo>
#include <libpq-fe.h>
#include <memory>

namespace clinora {

namespace {
// libpq allocates the option array, so it must go back through PQconninfoFree; the unique_ptr does
// this also when a caller throws halfway through the list.
struct OptionsFree {
    void operator()(PQconninfoOption *options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

Options parsed(const QString &text)
{
    char *error = nullptr;
    Options options(PQconninfoParse(text.toUtf8().constData(), &error));
    if (!options) {
        // The message is copied before its buffer is freed. It can be null when libpq ran out of
        // memory, and the reason is then left blank.
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        throw DatabaseError(QStringLiteral("A configuração do servidor (servidor.cfg) não é uma "
                                           "conexão válida: %1")
                                .arg(reason));
    }
    return options;
}

/// libpq's own quoting of a value in the "key=value" form.
QString quotedValue(const QString &value)
{
    QString escaped = value;
    // Backslashes are doubled first; done second, that step would also double the ones just put
    // before quotes. For example, d'or becomes 'd\'or'.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

/// The settings as one "key=value" string, with dbname replaced when database is not empty.
QString joined(const Options &options, const QString &database)
{
    QStringList settings;
    // The array has no count: an entry whose keyword is null ends it.
    for (const PQconninfoOption *option = options.get(); option->keyword; ++option) {
        const QString key = QString::fromUtf8(option->keyword);
        QString value = option->val ? QString::fromUtf8(option->val) : QString();
        if (key == u"dbname" && !database.isEmpty())
            value = database;
        if (!value.isEmpty())
            settings.append(key + u'=' + quotedValue(value));
    }
    return settings.join(u' ');
}
} // namespace

QString DatabaseLocation::shown() const
{
    if (!onServer())
        return QDir::toNativeSeparators(file);
    QString host = connectionSetting(server, QStringLiteral("host"));
    // libpq takes a host that begins with a slash as the directory of a local socket, so it is
    // this computer as well.
    if (host.isEmpty() || host.startsWith(u'/'))
        host = QStringLiteral("este computador");
    QString database = connectionSetting(server, QStringLiteral("dbname"));
    // libpq connects to the database named after the user when dbname is unset.
    if (database.isEmpty())
        database = connectionSetting(server, QStringLiteral("user"));
    return QStringLiteral("%1 no servidor %2").arg(database, host);
}

QString serverConfigPath(const QString &dataFolder)
{
    return joinPath(dataFolder, QStringLiteral("servidor.cfg"));
}

bool worksOnServer(const QString &dataFolder)
{
    return QFileInfo(serverConfigPath(dataFolder)).isFile();
}

DatabaseLocation databaseLocation(const QString &dataFolder)
{
    if (!worksOnServer(dataFolder))
        return {databasePath(dataFolder), {}};
    return {{}, checkedServerConnection(readConfigLine(serverConfigPath(dataFolder)))};
}

QString checkedServerConnection(const QString &text)
{
    const QString line = text.trimmed();
    if (line.isEmpty())
        throw DatabaseError(QStringLiteral("A configuração do servidor (servidor.cfg) está vazia. "
                                           "Escreva nela a conexão com o servidor, por exemplo "
                                           "\"host=servidor dbname=clinora user=clinora\"."));
    const Options options = parsed(line);
    for (const PQconninfoOption *option = options.get(); option->keyword; ++option) {
        // Checked on the parsed options rather than on the text, so a password inside a URI is
        // found too. An empty password passes, and joined() then drops it.
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val)
            throw DatabaseError(QStringLiteral(
                "A configuração do servidor (servidor.cfg) contém uma senha. Retire-a do arquivo e "
                "guarde-a no arquivo de senhas do PostgreSQL (.pgpass) de cada usuário."));
    }
    return joined(options, {});
}

QString withDatabase(const QString &connection, const QString &database)
{
    return joined(parsed(connection), database);
}

QString withSettings(const QString &connection, const QList<QPair<QString, QString>> &settings)
{
    QString joinedSettings = joined(parsed(connection), {});
    for (const auto &[key, value] : settings) {
        // A value already in the connection wins over the one offered here.
        if (connectionSetting(connection, key).isEmpty())
            joinedSettings += u' ' + key + u'=' + quotedValue(value);
    }
    return joinedSettings;
}

QString connectionSetting(const QString &connection, const QString &key)
{
    const Options options = parsed(connection);
    for (const PQconninfoOption *option = options.get(); option->keyword; ++option) {
        if (key == QString::fromUtf8(option->keyword))
            return option->val ? QString::fromUtf8(option->val) : QString();
    }
    return {};
}

} // namespace clinora
