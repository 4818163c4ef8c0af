#include "closing_checks.h"
#include "current_patient.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_memo.h"
#include "errors.h"
#include "exam_window.h"
#include "file_permissions.h"
#include "folders.h"
#include "single_windows.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>
#include <sys/stat.h>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {
const QString CopyFailed = "Erro ao copiar arquivo para o destino!";
const QString DeleteQuestion = "Você deseja excluir o registro?";
const QString Deleted = "O exame foi apagado!";
constexpr int Consultation = 1;
constexpr int Patient = 2;

enum class Chooser { Picture, Pdf };

void writePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.drawText(QPointF(300, 600), QString("Página %1").arg(page));
    }
}

/// A picture whose left half is red and right half blue.
void writePicture(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    QVERIFY(image.save(path, "JPEG", 95));
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qBlue(pixel) < 60;
}

bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60;
}
} // namespace

class TestExamWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<QTemporaryDir> m_sources;

    QString source(const QString &name) const { return m_sources->filePath(name); }
    QString examPath(const QString &name) const
    {
        return joinPath(joinPath(m_folder->path(), "ex"), name);
    }
    QStringList examFiles() const
    {
        return QDir(m_folder->file("ex")).entryList(QDir::Files, QDir::Name);
    }
    int examRows() { return m_folder->scalar("select count(*) from Exames").toInt(); }
    int lastExam() { return m_folder->scalar("select max(cod) from Exames").toInt(); }
    QString counter() const { return QString::fromLatin1(m_folder->readFile("cont.cfg")); }

    /// A source file of the kind its extension names.
    QString makeSource(const QString &name)
    {
        QString path = source(name);
        if (name.endsWith(".pdf", Qt::CaseInsensitive))
            writePdf(path, 2);
        else
            writePicture(path, QSize(100, 300));
        return path;
    }

    std::unique_ptr<TForm14> openWindow(int examCode)
    {
        auto window = std::make_unique<TForm14>(nullptr, Consultation, examCode);
        window->show();
        return window;
    }

    void choose(TForm14 &window, Chooser chooser, const QString &path)
    {
        m_globals->dialogs().answerFile(path);
        (chooser == Chooser::Pdf ? window.SpeedButton2 : window.SpeedButton1)->click();
    }

    /// An exam saved earlier: its row and its file in the "ex" folder.
    int seedExam(const QString &fileName)
    {
        QFile::copy(makeSource(fileName), examPath(fileName));
        m_folder->exec(QString("INSERT INTO Exames (nome, arquivo, cod_pront, cod_paciente) "
                               "VALUES ('Raio X', '%1', %2, %3)")
                           .arg(examPath(fileName))
                           .arg(Consultation)
                           .arg(Patient));
        return lastExam();
    }

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Maria da Silva')");
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('José Souza')");
        m_folder->exec("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Hora) "
                       "VALUES ('2016-02-13', 1, 2, '14:05:00')");
        m_folder->writeFile("cont.cfg", "41\r\n");
        m_sources = std::make_unique<QTemporaryDir>();
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        CurrentPatient() = {Patient, "José Souza"};
    }
    void cleanup()
    {
        m_dm.reset();
        m_sources.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void newExamIsInsertedForTheConsultationAndPatient()
    {
        const TForm14 startUp(nullptr);
        QVERIFY(!startUp.BitBtn2->isEnabled());
        QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Browse);

        const auto window = openWindow(0);
        QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Insert);
        QCOMPARE(window->DBEdit4->text(), QString::number(Consultation));
        QCOMPARE(window->DBEdit2->text(), QString::number(Patient));
        QVERIFY(window->BitBtn2->isEnabled());
        QVERIFY(!window->Image1->isHidden());
        QVERIFY(window->AcroPDF1->isHidden());
        QVERIFY(window->Label7->isHidden());
        QCOMPARE(window->windowTitle(), QString("Exames"));
        QCOMPARE(window->size(), QSize(1018, 740));
        QCOMPARE(window->Image1->size(), QSize(697, 576));
        QCOMPARE(window->AcroPDF1->geometry(), QRect(window->Image1->pos(), QSize(705, 584)));
    }

    void savingCopiesUnderTheNextNumberAndReopens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Chooser>("chooser");
        QTest::addColumn<QString>("copy");
        QTest::newRow("PDF") << "rx.pdf" << Chooser::Pdf << "42.pdf";
        QTest::newRow("PDF in capitals") << "laudo.PDF" << Chooser::Pdf << "42.PDF";
        QTest::newRow("JPEG in capitals") << "hemograma.JPG" << Chooser::Picture << "42.JPG";
        QTest::newRow("jpeg") << "foto.jpeg" << Chooser::Picture << "42.jpeg";
    }
    void savingCopiesUnderTheNextNumberAndReopens()
    {
        QFETCH(QString, name);
        QFETCH(Chooser, chooser);
        QFETCH(QString, copy);
        const QString path = makeSource(name);
        {
            const auto window = openWindow(0);
            choose(*window, chooser, path);
            QCOMPARE(window->Edit1->text(), path);
            QCOMPARE(window->AcroPDF1->isHidden(), chooser == Chooser::Picture);
            QTest::keyClicks(window->DBEdit5, "Raio X");
            QTest::keyClicks(window->DBMemo1, "Torax PA");
            window->BitBtn2->click();
            QCOMPARE(m_globals->dialogs().texts(Kind::Message) +
                         m_globals->dialogs().texts(Kind::Error),
                     QStringList());
            QCOMPARE(examFiles(), QStringList{copy});
            QCOMPARE(contentOf(examPath(copy)), contentOf(path));
            QCOMPARE(counter(), QString("42\r\n"));
            QCOMPARE(examRows(), 1);
            QCOMPARE(window->DBEdit1->text(), QString::number(lastExam()));
            QCOMPARE(window->DBEdit3->text(), examPath(copy));
            QVERIFY(window->Label7->isHidden());
            // Saved, it is shown as an existing exam: no second save.
            QVERIFY(!window->BitBtn2->isEnabled());
        }
        const int code = lastExam();
        QCOMPARE(
            m_folder->scalar(QString("select arquivo || '|' || nome || '|' || descricao || "
                                     "'|' || cod_pront || '|' || cod_paciente "
                                     "from Exames where cod = %1")
                                 .arg(code)),
            QString("%1|Raio X|Torax PA|%2|%3").arg(examPath(copy)).arg(Consultation).arg(Patient));

        const auto reopened = openWindow(code);
        QCOMPARE(reopened->DBEdit5->text(), QString("Raio X"));
        QVERIFY(!reopened->BitBtn2->isEnabled());
        if (chooser == Chooser::Pdf) {
            QVERIFY(reopened->Image1->isHidden());
            QVERIFY(!reopened->AcroPDF1->isHidden());
            QCOMPARE(reopened->AcroPDF1->document(), reopened->pdfDocument());
            QCOMPARE(reopened->pdfDocument()->pageCount(), 2);
        } else {
            QVERIFY(reopened->AcroPDF1->isHidden());
            QVERIFY(!reopened->Image1->isHidden());
            QCOMPARE(reopened->Image1->pixmap().size(), QSize(100, 300));
        }
    }

    void pictureIsStretchedToFillTheBox()
    {
        const int code = seedExam("foto.jpeg");
        const auto window = openWindow(code);
        const QImage shown = window->Image1->grab().toImage();
        QCOMPARE(shown.size(), QSize(697, 576));
        // A 100 by 300 picture stretched, its proportions not kept: red fills the left half of
        // the box and blue the right half, from top to bottom.
        QVERIFY(isRed(shown.pixel(2, 2)));
        QVERIFY(isRed(shown.pixel(300, 573)));
        QVERIFY(isBlue(shown.pixel(450, 2)));
        QVERIFY(isBlue(shown.pixel(694, 573)));
    }

    void aCopyOfAPrivateFileIsSharedWithTheGroup()
    {
        // Other users of the clinic, members of the data folder's group, open this exam too.
        const mode_t mask = ::umask(022);
        shareNewFilesWithGroup();
        const QString photo = makeSource("foto.jpg");
        QVERIFY(QFile::setPermissions(photo, QFile::ReadOwner | QFile::WriteOwner));
        const auto window = openWindow(0);
        choose(*window, Chooser::Picture, photo);
        window->BitBtn2->click();
        ::umask(mask);
        QCOMPARE(m_globals->dialogs().texts(Kind::Message) +
                     m_globals->dialogs().texts(Kind::Error),
                 QStringList());
        QCOMPARE(QFile::permissions(examPath("42.jpg")) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                     QFile::ReadOther);
    }

    void takenNamesMoveToTheNextFreeNumber()
    {
        // 42 is another exam's file; 43 is named by a row whose file was removed by hand.
        m_folder->writeFile("ex/42.pdf", "outro exame");
        m_folder->exec(
            QString("INSERT INTO Exames (arquivo) VALUES ('%1')").arg(examPath("43.pdf")));
        const auto window = openWindow(0);
        choose(*window, Chooser::Pdf, makeSource("rx.pdf"));
        window->BitBtn2->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Message) +
                     m_globals->dialogs().texts(Kind::Error),
                 QStringList());
        QCOMPARE(examFiles(), (QStringList{"42.pdf", "44.pdf"}));
        QCOMPARE(m_folder->readFile("ex/42.pdf"), QByteArray("outro exame"));
        QCOMPARE(counter(), QString("44\r\n"));
        QCOMPARE(m_folder->scalar("select count(distinct arquivo) from Exames"), QString("2"));
        QCOMPARE(
            m_folder->scalar(QString("select arquivo from Exames where cod = %1").arg(lastExam())),
            examPath("44.pdf"));
    }

    void failedCopySavesNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no file chosen") << "none";
        QTest::newRow("source removed") << "removed";
        QTest::newRow("ex folder missing") << "folder";
    }
    void failedCopySavesNothing()
    {
        QFETCH(QString, failure);
        const auto window = openWindow(0);
        if (failure != "none")
            choose(*window, Chooser::Picture, makeSource("foto.jpg"));
        if (failure == "removed")
            QFile::remove(source("foto.jpg"));
        if (failure == "folder")
            QVERIFY(QDir(m_folder->file("ex")).removeRecursively());
        QTest::keyClicks(window->DBEdit5, "Hemograma");
        window->BitBtn2->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList{CopyFailed});
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList());
        QCOMPARE(examRows(), 0);
        QCOMPARE(window->DBEdit3->text(), QString());
        QVERIFY(window->Label7->isHidden());

        // The exam is still there to be saved once the file can be copied.
        QDir(m_folder->path()).mkdir("ex");
        choose(*window, Chooser::Picture, makeSource("foto.jpg"));
        window->BitBtn2->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList{CopyFailed});
        QCOMPARE(examRows(), 1);
        const QString stored = m_folder->scalar("select arquivo from Exames");
        QVERIFY(QFile::exists(stored));
        QCOMPARE(m_folder->scalar("select nome from Exames"), QString("Hemograma"));
    }

    void aCounterThatCannotBeReadStopsTheSave_data()
    {
        QTest::addColumn<QByteArray>("counter"); // empty: no cont.cfg
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << "File not found";
        QTest::newRow("not a number")
            << QByteArray("quarenta\r\n") << "'quarenta' is not a valid integer value";
    }
    void aCounterThatCannotBeReadStopsTheSave()
    {
        QFETCH(QByteArray, counter);
        QFETCH(QString, message);
        QFile::remove(m_folder->file("cont.cfg"));
        if (!counter.isEmpty())
            m_folder->writeFile("cont.cfg", counter);
        const auto window = openWindow(0);
        choose(*window, Chooser::Pdf, makeSource("rx.pdf"));
        window->BitBtn2->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Error).size(), 1);
        QVERIFY2(m_globals->dialogs().texts(Kind::Error).first().startsWith(message),
                 qPrintable(m_globals->dialogs().texts(Kind::Error).first()));
        QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList());
        QCOMPARE(examFiles(), QStringList());
        QCOMPARE(examRows(), 0);
        QCOMPARE(QFile::exists(m_folder->file("cont.cfg")), !counter.isEmpty());
        QVERIFY(window->Label7->isHidden());
    }

    void choosingFiles()
    {
        const auto window = openWindow(0);
        const QString rx = makeSource("rx.pdf");
        const QString photo = makeSource("foto.jpg");

        // A cancelled picture dialog leaves chosen the picture last picked: none yet.
        choose(*window, Chooser::Pdf, rx);
        // The PDF dialog lists PDF documents only, not every file of the folder.
        QCOMPARE(m_globals->dialogs().texts(Kind::OpenFile), QStringList{"Documentos PDF (*.pdf)"});
        choose(*window, Chooser::Picture, QString());
        QCOMPARE(window->Edit1->text(), QString());
        QVERIFY(!window->Image1->isHidden());
        QVERIFY(window->AcroPDF1->isHidden());

        choose(*window, Chooser::Picture, photo);
        choose(*window, Chooser::Pdf, rx);
        choose(*window, Chooser::Picture, QString());
        QCOMPARE(window->Edit1->text(), photo);
        QCOMPARE(window->Image1->pixmap().size(), QSize(100, 300));

        // A cancelled PDF dialog, or a file that is no PDF, changes neither the choice nor the
        // view: what is shown is what "Salvar" copies.
        choose(*window, Chooser::Pdf, QString());
        choose(*window, Chooser::Pdf, photo);
        QCOMPARE(m_globals->dialogs().texts(Kind::Error).size(), 1);
        QVERIFY(m_globals->dialogs().texts(Kind::Error).first().contains("foto.jpg"));
        QCOMPARE(window->Edit1->text(), photo);
        QVERIFY(!window->Image1->isHidden());
        QVERIFY(window->AcroPDF1->isHidden());
    }

    void aSavedExamIsShownAsAnExistingOne_data()
    {
        QTest::addColumn<QString>("afterwards");
        QTest::newRow("Salvar again") << "";
        QTest::newRow("another picture, Salvar") << "picture";
        QTest::newRow("another PDF, Salvar") << "pdf";
        QTest::newRow("typing, Salvar") << "typing";
    }
    void aSavedExamIsShownAsAnExistingOne()
    {
        QFETCH(QString, afterwards);
        const QString photo = makeSource("foto.jpg");
        const QString other = makeSource("outro.pdf");
        const auto window = openWindow(0);
        QTest::keyClicks(window->DBEdit5, "Raio X");
        choose(*window, Chooser::Pdf, makeSource("rx.pdf"));
        QTest::mouseClick(window->BitBtn2, Qt::LeftButton);
        QCOMPARE(examFiles(), QStringList{"42.pdf"});

        QVERIFY(!window->BitBtn2->isEnabled());
        QVERIFY(!window->SpeedButton1->isEnabled());
        QVERIFY(!window->SpeedButton2->isEnabled());
        QVERIFY(window->DBEdit5->isReadOnly());
        QVERIFY(window->DBMemo1->isReadOnly());
        if (afterwards == "picture")
            choose(*window, Chooser::Picture, photo);
        else if (afterwards == "pdf")
            choose(*window, Chooser::Pdf, other);
        else if (afterwards == "typing")
            QTest::keyClicks(window->DBEdit5, " de torax");
        QTest::mouseClick(window->BitBtn2, Qt::LeftButton);
        QTest::mouseClick(window->BitBtn2, Qt::LeftButton);

        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        QCOMPARE(examFiles(), QStringList{"42.pdf"});
        QCOMPARE(counter(), QString("42\r\n"));
        QCOMPARE(m_folder->scalar("select cod || '|' || nome || '|' || arquivo from Exames"),
                 QString("%1|Raio X|%2").arg(lastExam()).arg(examPath("42.pdf")));
        QCOMPARE(window->DBEdit5->text(), QString("Raio X"));
        QCOMPARE(window->DBEdit3->text(), examPath("42.pdf"));
        QCOMPARE(window->pdfDocument()->pageCount(), 2);
        QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Browse);
        QVERIFY(window->Label7->isHidden());
    }

    void closingANewExamWithTypingAsksToSave_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("fileChosen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored");
        const int yes = int(SaveAnswer::Yes);
        const int no = int(SaveAnswer::No);
        const int cancel = int(SaveAnswer::Cancel);
        for (const char *closing : {"Fechar", "close box", "Esc"}) {
            QTest::addRow("%s, Sim", closing)
                << closing << true << true << yes << true << true << "Raio X";
            QTest::addRow("%s, Não", closing)
                << closing << true << true << no << true << true << "";
            QTest::addRow("%s, Cancelar", closing)
                << closing << true << true << cancel << true << false << "";
            QTest::addRow("%s, nothing typed", closing)
                << closing << false << true << yes << false << true << "";
        }
        QTest::newRow("Sim, no file to copy")
            << "Fechar" << true << false << yes << true << false << "";
    }
    void closingANewExamWithTypingAsksToSave()
    {
        QFETCH(QString, closing);
        QFETCH(bool, typed);
        QFETCH(bool, fileChosen);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        const auto window = openWindow(0);
        if (fileChosen)
            choose(*window, Chooser::Pdf, makeSource("rx.pdf"));
        if (typed)
            QTest::keyClicks(window->DBMemo1, "Raio X");
        m_globals->dialogs().answerAskToSave(SaveAnswer(answer));

        closeAsTheUser(closing, window.get(), window->BitBtn3, window->DBEdit5);

        QCOMPARE(m_globals->dialogs().texts(Kind::AskToSave), askedToSave(asked));
        QCOMPARE(window->isVisible(), !closed);
        QCOMPARE(m_folder->scalar("select ifnull(group_concat(descricao), '') from Exames"),
                 stored);
        QCOMPARE(examFiles(), stored.isEmpty() ? QStringList() : QStringList{"42.pdf"});
        if (!closed) {
            QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Insert);
            QCOMPARE(window->DBMemo1->text(), QString("Raio X"));
        }
    }

    void failedPostTakesTheCopyBackAndClosingDropsTheExam_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("Fechar") << "Fechar";
        QTest::newRow("title-bar close box") << "close";
        QTest::newRow("Esc") << "reject";
    }
    void failedPostTakesTheCopyBackAndClosingDropsTheExam()
    {
        QFETCH(QString, closing);
        // The database refuses the first insert, as a locked or full database would.
        m_folder->exec("CREATE TABLE Recusa (x INTEGER)");
        m_folder->exec("INSERT INTO Recusa VALUES (1)");
        m_folder->refuseWrites("INSERT ON Exames", "recusado", true);
        {
            const auto window = openWindow(0);
            choose(*window, Chooser::Pdf, makeSource("rx.pdf"));
            QTest::keyClicks(window->DBEdit5, "Nao salvo");
            window->BitBtn2->click();
            QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{"recusado"});
            QCOMPARE(examFiles(), QStringList());
            QCOMPARE(window->DBEdit3->text(), QString());
            m_folder->exec("DELETE FROM Recusa");
            if (closing == "Fechar")
                window->BitBtn3->click();
            else if (closing == "close")
                window->close();
            else
                window->reject();
            QVERIFY(!window->isVisible());
            QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Browse);
        }
        const auto next = openWindow(0);
        choose(*next, Chooser::Pdf, makeSource("rx.pdf"));
        QTest::keyClicks(next->DBEdit5, "Salvo");
        next->BitBtn2->click();
        QCOMPARE(m_folder->scalar("select group_concat(nome) from Exames"), QString("Salvo"));
    }

    void anExistingExamCannotBeTypedInto()
    {
        const int code = seedExam("rx.pdf");
        {
            const auto window = openWindow(code);
            QVERIFY(window->DBEdit5->isReadOnly());
            QVERIFY(window->DBMemo1->isReadOnly());
            QVERIFY(!window->SpeedButton1->isEnabled());
            QVERIFY(!window->SpeedButton2->isEnabled());
            QTest::keyClicks(window->DBEdit5, " de torax");
            QTest::keyClicks(window->DBMemo1, "Sem alteracoes");
            QCOMPARE(window->DBEdit5->text(), QString("Raio X"));
            QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Browse);
            window->BitBtn3->click();
            QVERIFY(m_globals->dialogs().texts(Kind::AskToSave).isEmpty());
        }
        const auto window = openWindow(0);
        QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Insert);
        QCOMPARE(m_folder->scalar("select nome from Exames"), QString("Raio X"));
    }

    void deletingRemovesRowAndFile_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void deletingRemovesRowAndFile()
    {
        QFETCH(bool, yes);
        const int kept = seedExam("outro.pdf");
        const int code = seedExam("rx.pdf");
        const auto window = openWindow(code);
        m_globals->dialogs().answerQuestion(yes);
        window->BitBtn4->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Question), QStringList{DeleteQuestion});
        QCOMPARE(m_globals->dialogs().texts(Kind::Message),
                 yes ? QStringList{Deleted} : QStringList());
        QCOMPARE(m_folder->scalar("select group_concat(cod) from Exames"),
                 yes ? QString::number(kept) : QString("%1,%2").arg(kept).arg(code));
        QCOMPARE(examFiles(),
                 yes ? QStringList{"outro.pdf"} : (QStringList{"outro.pdf", "rx.pdf"}));
        QCOMPARE(window->isVisible(), !yes);
        QVERIFY(window->Label7->isHidden());
    }

    void deletingANeverSavedExamRemovesNothing()
    {
        const int code = seedExam("rx.pdf");
        openWindow(code).reset(); // the query now holds that exam
        const auto window = openWindow(0);
        choose(*window, Chooser::Pdf, source("rx.pdf"));
        QTest::keyClicks(window->DBEdit5, "Novo");
        window->BitBtn4->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList{Deleted});
        QVERIFY(!window->isVisible());
        QCOMPARE(m_folder->scalar("select group_concat(cod) from Exames"), QString::number(code));
        QCOMPARE(examFiles(), QStringList{"rx.pdf"});
        QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Browse);
    }

    void anExamFileThatCannotBeShownFailsTheOpening_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("PDF") << "rx.pdf"
                             << "arquivo não encontrado";
        QTest::newRow("picture") << "foto.jpg"
                                 << "Cannot open file";
    }
    void anExamFileThatCannotBeShownFailsTheOpening()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        const int code = seedExam(name);
        QFile::remove(examPath(name));
        try {
            TForm14 window(nullptr, Consultation, code);
            QFAIL("the window opened");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
            QVERIFY(error.message().contains(examPath(name)));
        }
    }

    void aDeletedOrEmptyExamSaysWhy_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("deleted") << "DELETE FROM Exames WHERE cod = %1"
                                 << "o exame não existe mais (foi excluído); atualize a lista de "
                                    "exames.";
        QTest::newRow("no file") << "UPDATE Exames SET arquivo = '' WHERE cod = %1"
                                 << "o exame não tem arquivo anexado.";
    }
    void aDeletedOrEmptyExamSaysWhy()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        const int code = seedExam("foto.jpg");
        m_folder->exec(change.arg(code));
        try {
            TForm14 window(nullptr, Consultation, code);
            QFAIL("the window opened");
        } catch (const Error &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void aPictureThatIsNoPictureSaysWhatItIs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("PDF") << "laudo.pdf"
                             << "O arquivo \"%1\" é um documento PDF, e não uma imagem. Anexe-o "
                                "pelo botão \"Adicionar arquivo em PDF\".";
        QTest::newRow("text") << "nota.txt"
                              << "O arquivo \"%1\" não é uma imagem que o Clinora abra. Escolha "
                                 "um arquivo JPEG, bitmap, ícone, PNG, EMF ou WMF.";
    }
    void aPictureThatIsNoPictureSaysWhatItIs()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        const auto window = openWindow(0);
        const QString path = makeSource(name);
        choose(*window, Chooser::Picture, path);
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{message.arg(path)});
        QCOMPARE(window->Edit1->text(), QString());
    }

    void lupaShowsTheMagnifier()
    {
        QWidget magnifier;
        registerSingleWindow(SingleWindow::Magnifier, &magnifier);
        const auto window = openWindow(0);
        window->BitBtn1->click();
        QVERIFY(magnifier.isVisible());
    }
};

QTEST_MAIN(TestExamWindow)
#include "test_exam_window.moc"
