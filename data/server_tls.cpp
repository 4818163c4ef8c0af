#include "server_tls.h"

#include "database_location.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <libpq-fe.h>

namespace clinora {

namespace {
/// A setting of the connection string, or else of the environment libpq reads it from.
QString settingOf(const QString &server, const QString &key, const char *environment)
{
    const QString value = connectionSetting(server, key);
    return value.isEmpty() ? qEnvironmentVariable(environment) : value;
}

/// Where libpq looks for the root certificate that confirms the server.
QString rootCertificatePath(const QString &server)
{
    QString path = settingOf(server, QStringLiteral("sslrootcert"), "PGSSLROOTCERT");
    if (!path.isEmpty())
        return path;
#ifdef Q_OS_WIN
    return QDir(qEnvironmentVariable("APPDATA")).filePath(QStringLiteral("postgresql/root.crt"));
#else
    return QDir::home().filePath(QStringLiteral(".postgresql/root.crt"));
#endif
}

/// Whether the server takes a connection with sslmode replaced (the last setting wins).
bool connectsWith(const QString &server, const QString &sslMode)
{
    PGconn *conn =
        PQconnectdb((server + QStringLiteral(" sslmode=") + sslMode).toUtf8().constData());
    const bool connected = PQstatus(conn) == CONNECTION_OK;
    PQfinish(conn);
    return connected;
}

/// Whether the server takes a TLS connection that checks no certificate: libpq checks one
/// whenever the root certificate file exists, so it is pointed at none.
bool connectsUnverified(const QString &server)
{
    const QTemporaryDir nowhere;
    return nowhere.isValid() &&
           connectsWith(server + QStringLiteral(" sslrootcert='%1'")
                                     .arg(nowhere.filePath(QStringLiteral("nenhum.crt"))),
                        QStringLiteral("require"));
}
} // namespace

QString serverTlsProblemText(const QString &server)
{
    const QString mode = settingOf(server, QStringLiteral("sslmode"), "PGSSLMODE");
    const bool verifies = mode == u"verify-ca" || mode == u"verify-full";
    if (!verifies && mode != u"require")
        return {};
    const QString shown = DatabaseLocation{{}, server}.shown();
    const QString root = QDir::toNativeSeparators(rootCertificatePath(server));
    if (verifies && root != u"system" && !QFileInfo::exists(root))
        return QStringLiteral("O certificado raiz que confirma o servidor do banco de dados %1 não "
                              "foi encontrado. O Clinora o procura em \"%2\" (a opção sslrootcert "
                              "da conexão no arquivo servidor.cfg escolhe outro lugar). Copie "
                              "para lá o certificado da autoridade que assinou o do servidor.")
            .arg(shown, root);
    // A server that does not answer at all is told of as such, without more attempts.
    const QString unverified = server + QStringLiteral(" sslmode=prefer");
    if (PQping(unverified.toUtf8().constData()) == PQPING_NO_RESPONSE)
        return {};
    if (!connectsUnverified(server)) {
        if (connectsWith(server, QStringLiteral("disable")))
            return QStringLiteral("O servidor do banco de dados %1 não aceita conexões cifradas "
                                  "(TLS), e a conexão no arquivo servidor.cfg as exige (sslmode). "
                                  "Ative o TLS no servidor.")
                .arg(shown);
        return {};
    }
    if (!verifies)
        return {};
    if (mode == u"verify-full" && connectsWith(server, QStringLiteral("verify-ca")))
        return QStringLiteral("O certificado do servidor do banco de dados %1 não é do nome \"%2\" "
                              "com que este computador o chama (a opção host do arquivo "
                              "servidor.cfg). Use na conexão o nome que consta no certificado, ou "
                              "dê ao servidor um certificado com este nome.")
            .arg(shown, connectionSetting(server, QStringLiteral("host")));
    return QStringLiteral("O certificado do servidor do banco de dados %1 não é de confiança: não "
                          "foi assinado pela autoridade do certificado raiz em \"%2\". Copie para "
                          "lá o certificado da autoridade que assinou o do servidor.")
        .arg(shown, root);
}

} // namespace clinora
