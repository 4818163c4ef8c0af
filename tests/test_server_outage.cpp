// A workstation whose server goes away while a consultation and an exam window are open: the
// server stopped at once, as a crash or a power cut would, or its postmaster killed. The suite
// runs its own throwaway cluster, which it stops and starts again.

#include "connection.h"
#include "consultation_window.h"
#include "current_patient.h"
#include "data_module.h"
#include "db_edit.h"
#include "db_memo.h"
#include "errors.h"
#include "exam_window.h"
#include "server_restore.h"
#include "session.h"
#include "single_windows.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUuid>
#include <csignal>
#include <memory>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {
const QString KeptOnScreen = "o que você digitou continua na tela";
}

class TestServerOutage : public QObject {
    Q_OBJECT

    QString m_cluster;
    bool m_down = false;
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<QDialog> m_viewer;
    QTemporaryDir m_sources;

    static void runCluster(const QString &action, const QString &folder)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start("bash", {PG_CLUSTER_SCRIPT, action, folder});
        if (!script.waitForFinished(60000) || script.exitCode() != 0)
            qFatal("pg-cluster.sh %s failed", qPrintable(action));
    }

    void killPostmaster()
    {
        QFile pidFile(m_cluster + "/data/postmaster.pid");
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t postmaster = pidFile.readLine().trimmed().toInt();
        QVERIFY(postmaster > 0);
        const QList<pid_t> children = childrenOf(postmaster);
        QCOMPARE(::kill(postmaster, SIGKILL), 0);
        m_down = true;
        // Its children notice and leave on their own; a session's own server process answers
        // until it has.
        QElapsedTimer waited;
        waited.start();
        for (const pid_t child : children) {
            while (::kill(child, 0) == 0 && waited.elapsed() < 30000)
                QTest::qWait(20);
        }
    }

    static QList<pid_t> childrenOf(pid_t parent)
    {
        QList<pid_t> children;
        for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
            QFile stat("/proc/" + entry + "/stat");
            if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces, not a closing parenthesis.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (after.size() > 1 && after[1].toInt() == parent)
                children.append(entry.toInt());
        }
        return children;
    }

    void halt()
    {
        runCluster("halt", m_cluster);
        m_down = true;
    }

    /// Starts the cluster again; after a killed postmaster its children may take a moment to
    /// notice and leave the shared memory.
    bool resume()
    {
        QElapsedTimer waited;
        waited.start();
        while (QProcess::execute("bash", {PG_CLUSTER_SCRIPT, "resume", m_cluster}) != 0) {
            if (waited.elapsed() > 30000)
                return false;
            QTest::qWait(200);
        }
        m_down = false;
        return true;
    }

    /// The first column of the first row of a query, on a connection of its own: the test's
    /// connections went with the server too.
    QString fromServer(const QString &statement)
    {
        const QString name = "outage-check-" + QUuid::createUuid().toString();
        QString value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
            db.setConnectOptions(m_folder->location().server);
            if (!db.open())
                qFatal("%s", qPrintable(db.lastError().text()));
            QSqlQuery query(db);
            if (!query.exec(statement))
                qFatal("%s", qPrintable(query.lastError().text()));
            if (query.next())
                value = query.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    }

    QString picture()
    {
        QString path = m_sources.filePath("rx.png");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        if (!image.save(path, "PNG"))
            qFatal("cannot write the picture");
        return path;
    }

    /// Every box shown since the last call, and clears them.
    QStringList shownTexts()
    {
        QStringList texts;
        for (const Kind kind : {Kind::Message, Kind::Warning, Kind::Information, Kind::Error})
            texts += m_globals->dialogs().texts(kind);
        m_globals->dialogs().clear();
        return texts;
    }

private slots:
    void initTestCase()
    {
        m_cluster = "/tmp/clinora-pg-outage-" + QUuid::createUuid().toString(QUuid::Id128);
        runCluster("start", m_cluster);
        qputenv("CLINORA_TEST_SERVER",
                ("host=" + m_cluster + " user=clinora dbname=postgres").toUtf8());
    }
    void cleanupTestCase() { runCluster("stop", m_cluster); }

    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->exec("INSERT INTO Usuarios (nome, nivel, medico) VALUES ('dra.ana', 1, 'Ana')");
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome) VALUES (7, 'Maria da Silva')");
        Session() = {2, "dra.ana", true};
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        m_viewer = std::make_unique<QDialog>();
        registerSingleWindow(SingleWindow::RecordsViewer, m_viewer.get());
    }
    void cleanup()
    {
        // A test stopped at a failed check leaves the cluster as it was then.
        if (m_down && !resume())
            qFatal("the cluster did not start again");
        m_viewer.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void typedWorkIsSavedOnceTheServerIsBack_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("stopped at once") << false;
        QTest::newRow("postmaster killed") << true;
    }
    void typedWorkIsSavedOnceTheServerIsBack()
    {
        QFETCH(bool, killed);
        TForm11 consultation(nullptr, 7);
        QTest::keyClicks(consultation.DBMemo1, "Dipirona 500 mg");
        consultation.ToolButton1->click();
        QCOMPARE(shownTexts(), QStringList());
        const int number = consultation.DBEdit1->text().toInt();
        QVERIFY(number > 0);
        QTest::keyClicks(consultation.DBMemo2, "Febre ha dois dias");
        TForm14 exam(nullptr, number, 0);
        exam.show();
        m_globals->dialogs().answerFile(picture());
        exam.SpeedButton1->click();
        QTest::keyClicks(exam.DBEdit5, "Raio X");
        QCOMPARE(shownTexts(), QStringList());

        if (killed)
            killPostmaster();
        else
            halt();

        // Each command tries again, and says in Portuguese that what was typed stays.
        for (int attempt = 0; attempt < 2; ++attempt) {
            exam.BitBtn2->click();
            consultation.ToolButton1->click();
            const QStringList texts = shownTexts();
            QCOMPARE(texts.size(), 2);
            for (const QString &text : texts)
                QVERIFY2(text.contains(KeptOnScreen), qPrintable(text));
            if (attempt > 0)
                QVERIFY2(texts[0].contains("não responde"), qPrintable(texts[0]));
        }
        QCOMPARE(exam.DBEdit5->text(), QString("Raio X"));
        QCOMPARE(consultation.DBMemo2->toPlainText(), QString("Febre ha dois dias"));

        QVERIFY2(resume(), "the cluster did not start again");
        {
            // A restore that began meanwhile holds the register: the workstation writes nothing.
            const restore::ServerRestore restore(m_folder->location().server);
            consultation.ToolButton1->click();
            const QStringList texts = shownTexts();
            QCOMPARE(texts.size(), 1);
            QVERIFY2(texts[0].contains("A restauração de dados está em andamento"),
                     qPrintable(texts[0]));
            QCOMPARE(fromServer("SELECT count(*) FROM Consultas WHERE Anamnese <> ''"), "0");
        }
        // The first commands once the server is back work.
        exam.BitBtn2->click();
        consultation.ToolButton1->click();
        QCOMPARE(shownTexts(), QStringList());
        QCOMPARE(fromServer("SELECT nome || '|' || cod_pront FROM Exames"),
                 QString("Raio X|%1").arg(number));
        QCOMPARE(fromServer("SELECT Prontuario || '|' || Anamnese FROM Consultas"),
                 QString("Dipirona 500 mg|Febre ha dois dias"));

        // The new session holds the workstations' lock again: a restore is refused.
        try {
            const restore::ServerRestore restore(m_folder->location().server);
            QFAIL("restored while a workstation is open");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains("Há 1 estação"), qPrintable(error.message()));
        }
    }
};

QTEST_MAIN(TestServerOutage)
#include "test_server_outage.moc"
