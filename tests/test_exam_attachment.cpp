#include "connection.h"
#include "dataset.h"
#include "errors.h"
#include "exam_attachment.h"
#include "field.h"
#include "test_data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace clinora;

/// Attaching an exam's file without the exam window: numbering, copy, post and what a failure
/// leaves behind, seen in the data folder and the database.
class TestExamAttachment : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Dataset> m_exams;
    QTemporaryDir m_sources;

    QString examPath(const QString &name) const { return m_folder->file("ex/" + name); }
    QStringList examFiles() const
    {
        return QDir(m_folder->file("ex")).entryList(QDir::Files, QDir::Name);
    }
    int examRows() { return m_folder->scalar("select count(*) from Exames").toInt(); }
    QString source(const QString &name, const QByteArray &content = "exame")
    {
        QString path = m_sources.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write the source file");
        return path;
    }
    /// A new exam row being inserted, titled, for consultation 1 of patient 1.
    void startExam(const QString &title)
    {
        m_exams->insert();
        m_exams->fieldByName("nome").setValue(title);
        m_exams->fieldByName("cod_pront").setValue(1);
        m_exams->fieldByName("cod_paciente").setValue(1);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->writeFile("cont.cfg", "41\r\n");
        m_connection = std::make_unique<Connection>("attachment-test");
        m_connection->setLocation(m_folder->location());
        m_exams = std::make_unique<Dataset>(m_connection.get(), "Exams");
        m_exams->sql() << "select * from Exames";
        m_exams->setUpdateTable("Exames", "cod");
        m_exams->open();
    }
    void cleanup()
    {
        m_exams.reset();
        m_connection.reset();
        m_folder.reset();
    }

    void attachingCopiesUnderTheNextNumberAndPostsTheRow()
    {
        ExamAttachment attachment(m_exams.get(), m_folder->path());
        startExam("Raio X");
        QVERIFY(attachment.attach(source("laudo.PDF", "conteúdo do laudo")));
        QCOMPARE(examFiles(), QStringList{"42.PDF"});
        QCOMPARE(QFile(examPath("42.PDF")).size(), QByteArray("conteúdo do laudo").size());
        QCOMPARE(m_exams->state(), DatasetState::Browse);
        QCOMPARE(m_folder->scalar("select nome || '|' || arquivo from Exames"),
                 "Raio X|" + examPath("42.PDF"));
        QCOMPARE(m_folder->readFile("cont.cfg").trimmed(), QByteArray("42"));
    }

    void nextFreeNumberSkipsNamesTaken_data()
    {
        QTest::addColumn<QStringList>("files");    // already in the "ex" folder
        QTest::addColumn<QStringList>("rowFiles"); // named by exam rows, file gone
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("number");
        QTest::newRow("nothing taken") << QStringList() << QStringList() << ".jpg" << 42;
        QTest::newRow("file taken") << QStringList{"42.jpg"} << QStringList() << ".jpg" << 43;
        QTest::newRow("other extension free")
            << QStringList{"42.jpg"} << QStringList() << ".pdf" << 42;
        QTest::newRow("row names a removed file")
            << QStringList{"43.pdf"} << QStringList{"42.pdf"} << ".pdf" << 44;
    }
    void nextFreeNumberSkipsNamesTaken()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rowFiles);
        QFETCH(QString, extension);
        QFETCH(int, number);
        for (const QString &name : files)
            m_folder->writeFile("ex/" + name, "antigo");
        for (const QString &name : rowFiles)
            m_folder->exec(QString("INSERT INTO Exames (nome, arquivo) VALUES ('x', '%1')")
                               .arg(examPath(name)));
        const ExamAttachment attachment(m_exams.get(), m_folder->path());
        QCOMPARE(attachment.nextFreeNumber(extension), number);
        // Asking moves nothing on.
        QCOMPARE(m_folder->readFile("cont.cfg").trimmed(), QByteArray("41"));
    }

    void aFailedCopyPostsNothingAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("source missing") << "source";
        QTest::newRow("ex folder missing") << "folder";
    }
    void aFailedCopyPostsNothingAndLeavesNoFile()
    {
        QFETCH(QString, failure);
        QString path = source("foto.jpg");
        if (failure == "source")
            path = m_sources.filePath("apagado.jpg");
        else
            QVERIFY(QDir(m_folder->file("ex")).removeRecursively());
        ExamAttachment attachment(m_exams.get(), m_folder->path());
        startExam("Hemograma");
        QVERIFY(!attachment.attach(path));
        QCOMPARE(examRows(), 0);
        QCOMPARE(examFiles(), QStringList());
        QCOMPARE(m_exams->state(), DatasetState::Insert);
        // The number is never offered twice.
        QCOMPARE(m_folder->readFile("cont.cfg").trimmed(), QByteArray("42"));
    }

    void aFailedPostTakesTheCopyBack()
    {
        m_folder->refuseWrites("INSERT ON Exames", "recusado");
        ExamAttachment attachment(m_exams.get(), m_folder->path());
        startExam("Raio X");
        try {
            attachment.attach(source("rx.pdf"));
            QFAIL("the refused post was not reported");
        } catch (const Error &error) {
            QCOMPARE(error.message(), QString("recusado"));
        }
        QCOMPARE(examFiles(), QStringList());
        QCOMPARE(m_exams->state(), DatasetState::Insert);
        QVERIFY(m_exams->fieldByName("arquivo").value().isNull());
        QCOMPARE(m_exams->fieldByName("nome").asString(), QString("Raio X"));
    }
};

QTEST_GUILESS_MAIN(TestExamAttachment)
#include "test_exam_attachment.moc"
