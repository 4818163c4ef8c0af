// A server reached over TLS whose certificate cannot be verified: each cause gets a message of
// its own. The suite runs its own throwaway cluster, on a TCP port of 127.0.0.1 with TLS on, and
// makes its certificates with openssl.

#include "connection.h"
#include "errors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace clinora;

namespace {
// Used twice, in the server's certificate and as the host of a connection that should succeed, so
// the two match.
const QString ServerName = "servidor-clinica";

/// A TCP port of 127.0.0.1 that nothing listens on now.
int freePort()
{
    // Binding to port 0, which the zeroed address holds, makes the system pick a free port;
    // getsockname then tells which one it picked.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("no free port");
    ::close(probe);
    // The port is stored in network byte order: 5433 read without ntohs would come out as 14613 on
    // a little-endian machine.
    return ntohs(address.sin_port);
}

// Runs a program to its end. A failure stops the whole suite, since later steps need the files or
// the server it was to produce.
void run(const QString &program, const QStringList &arguments, const QByteArray &environment = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // setProcessEnvironment replaces the whole environment, so the variable is added to a copy of
    // the current one; otherwise PATH and the rest would be lost.
    if (!environment.isEmpty()) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert("CLINORA_PG_OPTIONS", QString::fromUtf8(environment));
        process.setProcessEnvironment(variables);
    }
    process.start(program, arguments);
    // waitForFinished also returns false for a program that could not be started, so a missing
    // openssl ends here too.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program + ' ' + arguments.join(' ')));
}
} // namespace

class TestServerTls : public QObject {
    Q_OBJECT

    QTemporaryDir m_certificates;
    // Empty until initTestCase names the cluster, which is how cleanupTestCase knows whether there
    // is one to stop.
    QString m_cluster;
    int m_port = 0;

    QString certificate(const QString &name) const { return m_certificates.filePath(name); }

    /// An authority's key and self-signed certificate.
    void makeAuthority(const QString &name)
    {
        // With -nodes the key is written without a passphrase, so openssl does not stop to ask for
        // one.
        run("openssl",
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name,
             "-keyout", certificate(name + ".key"), "-out", certificate(name + ".crt")});
    }

    QString connection(const QString &host, const QString &rootCertificate,
                       const QString &mode = "verify-full") const
    {
        // libpq connects to hostaddr and checks the certificate against host, so the server's name
        // needs no DNS entry. The last two values go in together, so a "%1" inside the path would
        // not be replaced.
        return QString("host=%1 hostaddr=127.0.0.1 port=%2 user=clinora dbname=postgres "
                       "sslmode=%3 sslrootcert='%4'")
            .arg(host)
            .arg(m_port)
            .arg(mode, rootCertificate);
    }

    // The message of the refusal, or an empty string when the connection opens. It is then closed,
    // which leaves the name "tls" free for the next call.
    static QString refusal(const QString &server)
    {
        try {
            openServer(server, "tls");
        } catch (const Error &error) {
            return error.message();
        }
        closeConnection("tls");
        return {};
    }

private slots:
    void initTestCase()
    {
        makeAuthority("autoridade");
        makeAuthority("outra");
        // The server's certificate, for its name only, signed by the first authority.
        QFile extensions(certificate("server.ext"));
        QVERIFY(extensions.open(QIODevice::WriteOnly));
        // The extension goes through a file because openssl x509 does not by default copy
        // extensions from the request.
        extensions.write("subjectAltName = DNS:" + ServerName.toUtf8() + "\n");
        extensions.close();
        run("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + ServerName,
                        "-keyout", certificate("server.key"), "-out", certificate("server.csr")});
        run("openssl",
            {"x509", "-req", "-in", certificate("server.csr"), "-CA", certificate("autoridade.crt"),
             "-CAkey", certificate("autoridade.key"), "-CAcreateserial", "-days", "2", "-extfile",
             certificate("server.ext"), "-out", certificate("server.crt")});

        m_cluster = "/tmp/clinora-pg-tls-" + QUuid::createUuid().toString(QUuid::Id128);
        run("bash", {PG_CLUSTER_SCRIPT, "start", m_cluster});
        // The server reads its certificate and key from its data folder, the key readable by
        // its own user alone.
        const QString data = m_cluster + "/data/";
        // The data folder exists only once the cluster has been started, so the files are copied
        // after that and before the restart with TLS.
        for (const QString &name : {QString("server.crt"), QString("server.key")}) {
            QVERIFY(QFile::copy(certificate(name), data + name));
            QVERIFY(QFile::setPermissions(data + name, QFile::ReadOwner | QFile::WriteOwner));
            // PostgreSQL does not run as root, so under root the files are handed to the postgres
            // user.
            if (::geteuid() == 0)
                run("chown", {"postgres:", data + name});
        }
        m_port = freePort();
        // PostgreSQL takes a new port or listen address only when it starts, hence the halt and
        // resume.
        run("bash", {PG_CLUSTER_SCRIPT, "halt", m_cluster});
        run("bash", {PG_CLUSTER_SCRIPT, "resume", m_cluster},
            QString("-c ssl=on -c listen_addresses=127.0.0.1 -c port=%1").arg(m_port).toUtf8());
    }
    void cleanupTestCase()
    {
        if (!m_cluster.isEmpty())
            run("bash", {PG_CLUSTER_SCRIPT, "stop", m_cluster});
    }

    void aVerifiedCertificateConnects()
    {
        // Shows that the server and its certificate work, so the refusals below come from what
        // each row changes.
        QCOMPARE(refusal(connection(ServerName, certificate("autoridade.crt"))), QString());
    }

    void eachCertificateProblemIsNamed_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("expected");
        const QString missing = m_certificates.filePath("nenhum/root.crt");
        QTest::newRow("root certificate missing")
            << ServerName << missing << "verify-full"
            << QStringList{"certificado raiz", "não foi encontrado", missing};
        QTest::newRow("root certificate missing, authority checked only")
            << ServerName << missing << "verify-ca"
            << QStringList{"certificado raiz", "não foi encontrado", missing};
        // A readable root certificate, but of the authority that did not sign the server's.
        QTest::newRow("not trusted") << ServerName << certificate("outra.crt") << "verify-full"
                                     << QStringList{"não é de confiança", certificate("outra.crt")};
        // The address connected to is the same as in the other rows; only the name asked for
        // differs from the certificate's "servidor-clinica".
        QTest::newRow("another name")
            << "127.0.0.1" << certificate("autoridade.crt") << "verify-full"
            << QStringList{"não é do nome \"127.0.0.1\"", "servidor.cfg"};
    }
    void eachCertificateProblemIsNamed()
    {
        QFETCH(QString, host);
        QFETCH(QString, root);
        QFETCH(QString, mode);
        QFETCH(QStringList, expected);
        const QString message = refusal(connection(host, root, mode));
        // A connection that opens gives an empty message, which contains none of the parts, so it
        // fails here as well.
        for (const QString &part : expected)
            QVERIFY2(message.contains(part), qPrintable(message));
        QVERIFY2(!message.contains("não responde"), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestServerTls)
#include "test_server_tls.moc"
