#include "config_file.h"
#include "data_folder_setup.h"
#include "folders.h"
#include "server_setup.h"
#include "test_data_folder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace clinora;

namespace {

const QString Refused = "Este registro foi alterado ou excluído em outra estação";

/// Another computer of the clinic: the program's windows in a process of their own, on the
/// register of a data folder, told what to do one command at a time.
class Workstation {
public:
    explicit Workstation(const QString &dataFolder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(WORKSTATION, {dataFolder});
        m_started = readAnswer();
    }
    ~Workstation()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.write("sair\n");
            if (!m_process.waitForFinished(30000))
                m_process.kill();
        }
    }
    Workstation(const Workstation &) = delete;
    Workstation &operator=(const Workstation &) = delete;

    /// "pronto" once the start-up is done, or what stopped it.
    const QString &started() const { return m_started; }

    QString ask(const QString &command)
    {
        m_process.write((command + u'\n').toUtf8());
        return readAnswer();
    }

    /// The patients its list shows, after the command given.
    QStringList names(const QString &command)
    {
        const QString answer = ask(command);
        if (!answer.startsWith("nomes "))
            return {answer};
        return answer.mid(6).split(u'|');
    }

private:
    QString readAnswer()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return "sem resposta: " + m_process.errorString();
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    QString m_started;
};

} // namespace

/// Two computers of a clinic on one register: what one saves the other sees once it refreshes,
/// and a record saved on one after the other opened it is not saved over.
class TestWorkstations : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    /// The second computer's data folder: its own configuration, the same register. On the file,
    /// both work in one shared folder.
    std::unique_ptr<QTemporaryDir> m_secondFolder;

    QString secondFolderPath()
    {
        if (!m_folder->onServer())
            return m_folder->path();
        m_secondFolder = std::make_unique<QTemporaryDir>();
        createServerDataFolder(m_secondFolder->path(),
                               readConfigLine(m_folder->file("servidor.cfg")));
        return m_secondFolder->path();
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('Ana Costa', '1111')");
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('Carlos Souza', '2222')");
    }

    void cleanup()
    {
        m_secondFolder.reset();
        m_folder.reset();
    }

    void aPatientSavedOnOneIsListedOnTheOtherAfterRefreshing()
    {
        Workstation reception(m_folder->path());
        Workstation office(secondFolderPath());
        QCOMPARE(reception.started(), "pronto");
        QCOMPARE(office.started(), "pronto");
        const QStringList before{"Ana Costa", "Carlos Souza"};
        QCOMPARE(office.names("lista"), before);

        QCOMPARE(reception.ask("editar 0"), "ok");
        QCOMPARE(reception.ask("nome Beatriz Nunes"), "ok");
        QCOMPARE(reception.ask("gravar"), "mensagens");

        // A list holds the rows as they were when it was opened.
        QCOMPARE(office.names("nomes"), before);
        QCOMPARE(office.names("atualizar"),
                 (QStringList{"Ana Costa", "Beatriz Nunes", "Carlos Souza"}));
    }

    void theSecondSaveOfOneRecordIsRefused()
    {
        Workstation reception(m_folder->path());
        Workstation office(secondFolderPath());
        QCOMPARE(reception.ask("editar 1"), "ok");
        QCOMPARE(office.ask("editar 1"), "ok");

        QCOMPARE(reception.ask("nome Ana Costa Lima"), "ok");
        QCOMPARE(reception.ask("gravar"), "mensagens");
        QCOMPARE(office.ask("nome Ana Maria Costa"), "ok");
        const QString refusal = office.ask("gravar");

        QVERIFY2(refusal.startsWith("mensagens " + Refused), qPrintable(refusal));
        QCOMPARE(m_folder->scalar("SELECT nome FROM Pacientes WHERE inscricao = 1"),
                 "Ana Costa Lima");
        // What the second computer typed is still there to be copied or typed again.
        QCOMPARE(office.ask("fechar"), "ok");
    }
};

QTEST_GUILESS_MAIN(TestWorkstations)
#include "test_workstations.moc"
