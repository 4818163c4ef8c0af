/*
 * Works the exam window, TForm14, as a user would and checks what it shows, which dialogs it
 * raises and what remains in the database and among the kept files. openWindow(0) starts a new
 * exam and any other code shows a saved one; choose() picks a file, BitBtn2 saves, BitBtn4 deletes
 * and BitBtn3 closes. Dialogs are scripted through m_globals: an answer must be queued before the
 * click that raises its dialog, and the texts shown are recorded for the checks. The window works
 * on the query in the global Dm2, which outlives a single window, so several tests open one window
 * after another to see what the first left there.
 */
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
#include "test_server.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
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
// The codes of the rows that init() inserts. They differ from each other, so a window that swapped
// consultation and patient would be caught.
constexpr int Consultation = 1;
constexpr int Patient = 2;

// Which of the two file buttons a test presses: SpeedButton1 for pictures, SpeedButton2 for PDF
// documents.
enum class Chooser { Picture, Pdf };

void writePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    // Declared after the writer and so destroyed before it, which ends the painting and completes
    // the document by the time the function returns.
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        // A new QPdfWriter already has its first page, so a page is added from the second on: 2
        // pages take one newPage().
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
    // The temporary painter is gone at the end of the statement, so it has finished before the
    // image is saved. A width of 100 gives 50 red columns.
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    // The content is JPEG whatever the path's extension says. When this fails, QVERIFY leaves just
    // this helper: the failure is recorded, but the calling test runs on.
    QVERIFY(image.save(path, "JPEG", 95));
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
}

// A file that cannot be opened gives an empty array, so a missing file looks the same as an empty
// one to the caller.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The margins allow for JPEG loss and for smoothing when the picture is scaled. White fails this
// test because its blue is 255, so an empty part of the box is not taken for red.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qBlue(pixel) < 60;
}

// The mirror of isRed(): white fails here because its red is 255.
bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60;
}

/// A file of the kept exam files, as a laboratory, camera, phone or scanner makes them.
QString examFile(const QString &name)
{
    // EXAM_FILES is a string literal set by the build, joined here with the slash. The files are
    // read where they lie, not copied first.
    return QStringLiteral(EXAM_FILES "/") + name;
}

// The password that opens protegido.pdf.
const QString Password = "senha1";
// The mark takes the name of the file asked about: the source path when it is chosen, and what the
// row names when the exam is opened again.
const QString PasswordQuestion = "O documento PDF \"%1\" é protegido por senha. Digite a senha "
                                 "para vê-lo (ela não é guardada):";
} // namespace

// Qt Test calls init() and cleanup() around each test function and around each of its data rows,
// so a case starts with the counter at 41, two patients, one consultation and no exam.
class TestExamWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    // Optional so that it can be built and destroyed anew per test; answers left unused by one
    // test therefore cannot reach the next.
    std::optional<TestGlobals> m_globals;
    // Owns the data module that the global Dm2 points to during a test.
    std::unique_ptr<TDm2> m_dm;
    // Renewed by init(), so a source file made by one test is not there for the next.
    std::unique_ptr<QTemporaryDir> m_sources;

    QString source(const QString &name) const { return m_sources->filePath(name); }
    QString examPath(const QString &name) const
    {
        return joinPath(joinPath(m_folder->path(), "ex"), name);
    }
    QStringList examFolderFiles() const
    {
        return QDir(m_folder->file("ex")).entryList(QDir::Files, QDir::Name);
    }
    /// The names of the exam files kept: in the "ex" folder, or on the server.
    QStringList examFiles()
    {
        if (!m_folder->onServer())
            return examFolderFiles();
        QStringList names;
        QSqlQuery query = run("SELECT arquivo FROM arquivos_exames ORDER BY arquivo", {});
        while (query.next())
            names.append(query.value(0).toString());
        return names;
    }
    QByteArray keptContent(const QString &name)
    {
        if (!m_folder->onServer())
            return contentOf(examPath(name));
        // The name is bound as a value, so quotes in it would do no harm. No row gives an empty
        // array.
        QSqlQuery query = run("SELECT conteudo FROM arquivos_exames WHERE arquivo = ?", {name});
        return query.next() ? query.value(0).toByteArray() : QByteArray();
    }
    /// Keeps a file as an exam's file, without a row naming it.
    void keepFile(const QString &name, const QByteArray &content)
    {
        // The content is bound as bytes, which lets binary files such as pictures and PDFs through
        // unchanged.
        if (m_folder->onServer())
            run("INSERT INTO arquivos_exames (arquivo, conteudo) VALUES (?, ?)", {name, content});
        else
            m_folder->writeFile("ex/" + name, content);
    }
    // Leaves any exam row naming the file in place, which is how the tests get an exam whose file
    // is gone.
    void removeKeptFile(const QString &name)
    {
        if (m_folder->onServer())
            run("DELETE FROM arquivos_exames WHERE arquivo = ?", {name});
        else
            QVERIFY(QFile::remove(examPath(name)));
    }
    /// What an exam row names for the file of this name.
    QString stored(const QString &name) const
    {
        return m_folder->onServer() ? name : examPath(name);
    }
    // Values are bound to the question marks in order, and a statement without marks takes an
    // empty list. A failed statement ends the whole run through qFatal, as this function cannot
    // return early from a QVERIFY.
    QSqlQuery run(const QString &statement, const QVariantList &values)
    {
        QSqlQuery query(m_folder->database());
        query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            qFatal("%s", qPrintable(query.lastError().text()));
        return query;
    }
    int examRows() { return m_folder->scalar("select count(*) from Exames").toInt(); }
    // Takes the highest code for the newest exam. With no exams the maximum is null, which reads
    // as 0.
    int lastExam() { return m_folder->scalar("select max(cod) from Exames").toInt(); }
    /// The last exam number given: cont.cfg's on the file, the server's on a server.
    int lastNumber()
    {
        // Looking at last_value does not advance the sequence.
        if (m_folder->onServer())
            return m_folder->scalar("SELECT last_value FROM numeracao_exames").toInt();
        return m_folder->readFile("cont.cfg").trimmed().toInt();
    }

    /// A source file of the kind its extension names: a PDF, a text, else a picture.
    QString makeSource(const QString &name)
    {
        // The tests count on these contents: a PDF has 2 pages, and a picture is 100 by 300, which
        // the window's box of 697 by 576 shows as 192 by 576.
        QString path = source(name);
        // Capitals count as PDF too, since one case attaches "laudo.PDF". Names that match neither
        // ending become JPEG pictures.
        if (name.endsWith(".pdf", Qt::CaseInsensitive))
            writePdf(path, 2);
        else if (name.endsWith(".txt"))
            writeText(path, "Nota do laboratório");
        else
            writePicture(path, QSize(100, 300));
        return path;
    }

    // A code of 0 opens a new exam. The returned pointer owns the window; as a local of the test
    // it is destroyed before cleanup() takes the data module away.
    std::unique_ptr<TForm14> openWindow(int examCode)
    {
        auto window = std::make_unique<TForm14>(nullptr, Consultation, examCode);
        window->show();
        return window;
    }

    void choose(TForm14 &window, Chooser chooser, const QString &path)
    {
        // Queued first, because click() does not return until the window has dealt with the
        // dialog. An empty path stands for a cancelled dialog.
        m_globals->dialogs().answerFile(path);
        (chooser == Chooser::Pdf ? window.SpeedButton2 : window.SpeedButton1)->click();
    }

    /// An exam saved earlier: its file kept and its row, which names the file as given, or as
    /// this engine's rows name it.
    int seedExam(const QString &fileName, const QString &rowNames = QString())
    {
        // The source is made in m_sources and its bytes are then kept under the same name, so a
        // test can compare the two later or choose the source again.
        keepFile(fileName, contentOf(makeSource(fileName)));
        // A null rowNames means the form this storage mode writes itself; a given one goes into
        // the row as it is, even when it leads nowhere on this machine.
        m_folder->exec(QString("INSERT INTO Exames (nome, arquivo, cod_pront, cod_paciente) "
                               "VALUES ('Raio X', '%1', %2, %3)")
                           .arg(rowNames.isNull() ? stored(fileName) : rowNames)
                           .arg(Consultation)
                           .arg(Patient));
        // Right because the row inserted just above has the highest code.
        return lastExam();
    }

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // In the new database the first patient takes code 1, so that the second gets 2, the value
        // of Patient.
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Maria da Silva')");
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('José Souza')");
        // Becomes consultation 1, held by patient 2, which matches the two constants.
        m_folder->exec("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Hora) "
                       "VALUES ('2016-02-13', 1, 2, '14:05:00')");
        // Both engines give 42 next.
        m_folder->writeFile("cont.cfg", "41\r\n");
        // A setval of 41 counts that number as used, so the next draw gives 42.
        if (m_folder->onServer())
            m_folder->exec("SELECT setval('numeracao_exames', 41)");
        m_sources = std::make_unique<QTemporaryDir>();
        m_dm = std::make_unique<TDm2>();
        // The window and the tests reach the exam query through this global, so it must point to
        // the new module before a window is opened.
        Dm2 = m_dm.get();
        // The constructor is given the consultation and the exam code but no patient; a new exam
        // takes the patient from here.
        CurrentPatient() = {Patient, "José Souza"};
    }
    void cleanup()
    {
        // The data module goes first because it works on the folder's database. The globals, built
        // first, go last.
        m_dm.reset();
        m_sources.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void newExamIsInsertedForTheConsultationAndPatient()
    {
        // The constructor without codes makes the window without starting an exam: nothing to
        // save, and the query stays in Browse.
        const TForm14 startUp(nullptr);
        QVERIFY(!startUp.BitBtn2->isEnabled());
        QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Browse);

        const auto window = openWindow(0);
        // Opening the window is enough to start the insert, before the user types or chooses
        // anything.
        QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Insert);
        QCOMPARE(window->DBEdit4->text(), QString::number(Consultation));
        QCOMPARE(window->DBEdit2->text(), QString::number(Patient));
        QVERIFY(window->BitBtn2->isEnabled());
        // isHidden() asks whether a widget itself was hidden, so it tells the two views apart
        // without depending on the window being on screen.
        QVERIFY(!window->ImageArea->isHidden());
        QVERIFY(window->AcroPDF1->isHidden());
        QVERIFY(window->Label7->isHidden());
        QCOMPARE(window->windowTitle(), QString("Exames"));
        QCOMPARE(window->size(), QSize(1018, 740));
        QCOMPARE(window->ImageArea->size(), QSize(697, 576));
        QCOMPARE(window->Image1->size(), QSize(697, 576));
        // The PDF view starts at the same corner as the picture area but is 8 pixels larger each
        // way: 697 + 8 = 705 and 576 + 8 = 584.
        QCOMPARE(window->AcroPDF1->geometry(), QRect(window->ImageArea->pos(), QSize(705, 584)));
    }

    void savingCopiesUnderTheNextNumberAndReopens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Chooser>("chooser");
        QTest::addColumn<QString>("copy");
        // The copy keeps the extension as it was typed, capitals and "jpeg" included; just the
        // part before the dot is replaced by the number.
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
            // The inner block destroys this window before the exam is opened again, so the second
            // half sees what was stored and not what a living window still holds.
            const auto window = openWindow(0);
            choose(*window, chooser, path);
            QCOMPARE(window->Edit1->text(), path);
            // One view is shown at a time, and which one follows from the button used.
            QCOMPARE(window->AcroPDF1->isHidden(), chooser == Chooser::Picture);
            QTest::keyClicks(window->DBEdit5, "Raio X");
            QTest::keyClicks(window->DBMemo1, "Torax PA");
            window->BitBtn2->click();
            // Both kinds of dialog are joined into one list, so an unexpected one appears with its
            // text when the comparison fails.
            QCOMPARE(m_globals->dialogs().texts(Kind::Message) +
                         m_globals->dialogs().texts(Kind::Error),
                     QStringList());
            QCOMPARE(examFiles(), QStringList{copy});
            QCOMPARE(keptContent(copy), contentOf(path));
            QCOMPARE(lastNumber(), 42);
            QCOMPARE(examRows(), 1);
            // The code is given by the database on insert, so this shows that the window has read
            // the new row back.
            QCOMPARE(window->DBEdit1->text(), QString::number(lastExam()));
            QCOMPARE(window->DBEdit3->text(), stored(copy));
            if (m_folder->onServer()) {
                // No workstation's folder or counter is any part of it.
                QCOMPARE(examFolderFiles(), QStringList());
                QCOMPARE(m_folder->readFile("cont.cfg"), QByteArray("41\r\n"));
            }
            QVERIFY(window->Label7->isHidden());
            // Saved, it is shown as an existing exam: no second save.
            QVERIFY(!window->BitBtn2->isEnabled());
        }
        const int code = lastExam();
        // scalar() returns one value, so the columns are joined with bars. A column left null
        // would make the whole result null and fail the check.
        QCOMPARE(
            m_folder->scalar(QString("select arquivo || '|' || nome || '|' || descricao || "
                                     "'|' || cod_pront || '|' || cod_paciente "
                                     "from Exames where cod = %1")
                                 .arg(code)),
            QString("%1|Raio X|Torax PA|%2|%3").arg(stored(copy)).arg(Consultation).arg(Patient));

        const auto reopened = openWindow(code);
        QCOMPARE(reopened->DBEdit5->text(), QString("Raio X"));
        QVERIFY(!reopened->BitBtn2->isEnabled());
        if (chooser == Chooser::Pdf) {
            QVERIFY(reopened->ImageArea->isHidden());
            QVERIFY(!reopened->AcroPDF1->isHidden());
            // The view must show the window's own document object, since the page counts in these
            // tests are read from that one.
            QCOMPARE(reopened->AcroPDF1->document(), reopened->pdfDocument());
            QCOMPARE(reopened->pdfDocument()->pageCount(), 2);
        } else {
            QVERIFY(reopened->AcroPDF1->isHidden());
            QVERIFY(!reopened->ImageArea->isHidden());
            // 576 / 300 = 1.92, and 100 times 1.92 is 192: the height fills the box and the width
            // follows.
            QCOMPARE(reopened->Image1->pixmap().size(), QSize(192, 576));
        }
    }

    void pictureKeepsItsProportionsInTheBox_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("shown"); // where the picture lies in the 697 by 576 box
        // Scale 576 / 300 = 1.92 gives 192 by 576. The 505 columns left over are split, and 252.5
        // rounds to a left edge of 253.
        QTest::newRow("portrait") << QSize(100, 300) << QRect(253, 0, 192, 576);
        // Here the width is the limit: 697 / 4608 makes 1976 rows into 299, and (576 - 299) / 2 =
        // 138.5 rounds to a top of 139.
        QTest::newRow("a phone's wide photo") << QSize(4608, 1976) << QRect(0, 139, 697, 299);
        // Small pictures are enlarged as well: 576 / 227 is about 2.54, so 149 columns become 378,
        // starting at 160.
        QTest::newRow("small portrait") << QSize(149, 227) << QRect(160, 0, 378, 576);
    }
    void pictureKeepsItsProportionsInTheBox()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, shown);
        const QString path = source("foto.jpeg");
        writePicture(path, size);
        // Kept directly with its row, without a save, so the test depends on the showing alone.
        keepFile("foto.jpeg", contentOf(path));
        m_folder->exec(QString("INSERT INTO Exames (nome, arquivo, cod_pront, cod_paciente) "
                               "VALUES ('Foto', '%1', %2, %3)")
                           .arg(stored("foto.jpeg"))
                           .arg(Consultation)
                           .arg(Patient));
        const auto window = openWindow(lastExam());
        // grab() draws the area into an image. The size check below it matters because the pixel
        // positions that follow assume one image pixel per unit of the box.
        const QImage box = window->ImageArea->grab().toImage();
        QCOMPARE(box.size(), QSize(697, 576));
        // Red on the left half of the picture, blue on the right, the rest of the box plain.
        const QPoint centre = shown.center();
        // Three pixels inside the edge leave room for rounding and smoothing. Red on the left and
        // blue on the right also rule out a mirrored picture.
        QVERIFY(isRed(box.pixel(shown.left() + 3, centre.y())));
        QVERIFY(isBlue(box.pixel(shown.right() - 3, centre.y())));
        // Opposite corners of the expected rectangle must be covered too, which a picture of the
        // right width but too little height would fail.
        QVERIFY(isRed(box.pixel(shown.left() + 3, shown.top() + 3)));
        QVERIFY(isBlue(box.pixel(shown.right() - 3, shown.bottom() - 3)));
        // The corner of the box lies outside the picture in all three cases, so its colour serves
        // as the reference for the empty part.
        const QRgb plain = box.pixel(0, 0);
        // A picture that starts away from the left edge has its empty bands at the sides; one that
        // fills the width has them above and below.
        if (shown.left() > 2) {
            QVERIFY(!isRed(box.pixel(shown.left() - 3, centre.y())));
            QCOMPARE(box.pixel(shown.left() - 3, centre.y()), plain);
            QCOMPARE(box.pixel(shown.right() + 3, centre.y()), plain);
        } else {
            QCOMPARE(box.pixel(centre.x(), shown.top() - 3), plain);
            QCOMPARE(box.pixel(centre.x(), shown.bottom() + 3), plain);
        }
    }

    void aCopyOfAPrivateFileIsSharedWithTheGroup()
    {
        if (m_folder->onServer())
            QSKIP("a copy in the ex folder");
        // Other users of the clinic, members of the data folder's group, open this exam too.
        const mode_t mask = ::umask(022);
        // 02770 opens the folder to its group and hands that group on to new files. The umask of
        // 022 set above takes group writing away from new files, so the group's rights on the copy
        // must be set by the program itself.
        QCOMPARE(::chmod(QFile::encodeName(m_folder->path()).constData(), 02770), 0);
        // Called after chmod, since it is the folder's new mode that the program is to follow.
        useDataFolderPermissions(m_folder->path());
        const QString photo = makeSource("foto.jpg");
        // The source is readable by its owner alone, so a copy that took over the source's
        // permissions would be closed to the group.
        QVERIFY(QFile::setPermissions(photo, QFile::ReadOwner | QFile::WriteOwner));
        const auto window = openWindow(0);
        choose(*window, Chooser::Picture, photo);
        // The old umask is put back right after this click. It belongs to the whole process, so
        // tests run later would otherwise create files under it.
        window->BitBtn2->click();
        ::umask(mask);
        QCOMPARE(m_globals->dialogs().texts(Kind::Message) +
                     m_globals->dialogs().texts(Kind::Error),
                 QStringList());
        // ReadUser and WriteUser describe the user running the test and can be reported beside the
        // owner's flags, so they are masked out. What must remain is reading and writing for owner
        // and group, and nothing for others.
        QCOMPARE(QFile::permissions(examPath("42.jpg")) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    }

    void takenNamesMoveToTheNextFreeNumber()
    {
        // 42 is another exam's file; 43 is named by a row whose file was removed by hand.
        keepFile("42.pdf", "outro exame");
        m_folder->exec(QString("INSERT INTO Exames (arquivo) VALUES ('%1')").arg(stored("43.pdf")));
        const auto window = openWindow(0);
        choose(*window, Chooser::Pdf, makeSource("rx.pdf"));
        window->BitBtn2->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Message) +
                     m_globals->dialogs().texts(Kind::Error),
                 QStringList());
        // The extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(examFiles(), (QStringList{"42.pdf", "44.pdf"}));
        QCOMPARE(keptContent("42.pdf"), QByteArray("outro exame"));
        QCOMPARE(lastNumber(), 44);
        // Two rows and two different names: the new exam does not share the file name of the row
        // that names 43.
        QCOMPARE(m_folder->scalar("select count(distinct arquivo) from Exames"), QString("2"));
        QCOMPARE(
            m_folder->scalar(QString("select arquivo from Exames where cod = %1").arg(lastExam())),
            stored("44.pdf"));
    }

    void failedCopySavesNothing_data()
    {
        // The failure column tells which thing is taken away before saving; the test reads it as a
        // keyword.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message"); // %1 the source, %2 the data folder
        QTest::newRow("no file chosen") << "none"
                                        << "Escolha o arquivo do exame.";
        QTest::newRow("source removed") << "removed"
                                        << "O arquivo \"%1\" não existe mais. Escolha-o de novo.";
        // A server needs no "ex" folder.
        if (testServer().isEmpty())
            QTest::newRow("ex folder missing")
                << "folder"
                << "A pasta \"%2/ex\", onde os exames são guardados, não existe. Peça a quem "
                   "instalou o Clinora que a crie.";
    }
    void failedCopySavesNothing()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        const auto window = openWindow(0);
        if (failure != "none")
            choose(*window, Chooser::Picture, makeSource("foto.jpg"));
        // Removed after it was chosen, so the window already shows the picture and learns of the
        // loss when it saves.
        if (failure == "removed")
            QFile::remove(source("foto.jpg"));
        if (failure == "folder")
            QVERIFY(QDir(m_folder->file("ex")).removeRecursively());
        QTest::keyClicks(window->DBEdit5, "Hemograma");
        window->BitBtn2->click();
        // These refusals come as messages, while a failure raised by the database or the counter
        // comes as an error dialog. replace() leaves texts without marks alone.
        QCOMPARE(m_globals->dialogs().texts(Kind::Message),
                 QStringList{QString(message)
                                 .replace("%1", source("foto.jpg"))
                                 .replace("%2", m_folder->path())});
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList());
        QCOMPARE(examRows(), 0);
        // The row must not name a file that was not copied.
        QCOMPARE(window->DBEdit3->text(), QString());
        QVERIFY(window->Label7->isHidden());
        // Refused before the copy, the file took no number.
        QCOMPARE(lastNumber(), 41);

        // The exam is still there to be saved once the file can be copied.
        m_globals->dialogs().clear();
        // Brings back the folder for the case that removed it; where "ex" still exists, mkdir()
        // fails and changes nothing.
        QDir(m_folder->path()).mkdir("ex");
        choose(*window, Chooser::Picture, makeSource("foto.jpg"));
        window->BitBtn2->click();
        // One dialog in all means that the second save raised no message and no error.
        QCOMPARE(m_globals->dialogs().shown().size(), 1); // the picture dialog
        QCOMPARE(examRows(), 1);
        QCOMPARE(m_folder->scalar("select arquivo from Exames"), stored("42.jpg"));
        QCOMPARE(examFiles(), QStringList{"42.jpg"});
        // The title was typed before the failed save and not again, so it must have survived in
        // the pending row.
        QCOMPARE(m_folder->scalar("select nome from Exames"), QString("Hemograma"));
    }

    void aCounterThatCannotBeReadStopsTheSave_data()
    {
        QTest::addColumn<QByteArray>("counter"); // empty: no cont.cfg
        QTest::addColumn<QString>("message");
        // The counter is named, and what it holds.
        QTest::newRow("missing")
            << QByteArray() << "O contador de exames \"%1\" não pôde ser lido. (File not found)";
        // The message quotes what the counter holds and ends with the text of the failed
        // conversion in parentheses.
        QTest::newRow("not a number")
            << QByteArray("quarenta\r\n")
            << "O contador de exames \"%1\" está danificado: em vez de um número, ele contém "
               "\"quarenta\". Corrija-o com o número do último exame da pasta \"ex\". ('quarenta' "
               "is "
               "not a valid integer value)";
    }
    void aCounterThatCannotBeReadStopsTheSave()
    {
        QFETCH(QByteArray, counter);
        QFETCH(QString, message);
        if (m_folder->onServer())
            QSKIP("the server numbers the exams");
        // init() wrote a good counter, which has to go first in both cases.
        QFile::remove(m_folder->file("cont.cfg"));
        if (!counter.isEmpty())
            m_folder->writeFile("cont.cfg", counter);
        const auto window = openWindow(0);
        choose(*window, Chooser::Pdf, makeSource("rx.pdf"));
        window->BitBtn2->click();
        // The mark is the full path of cont.cfg. The failure arrives as an error, unlike a missing
        // source, which is a message.
        QCOMPARE(m_globals->dialogs().texts(Kind::Error),
                 QStringList{message.arg(m_folder->file("cont.cfg"))});
        QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList());
        // The number is taken before the copy is made, so a counter that fails leaves no file
        // behind.
        QCOMPARE(examFiles(), QStringList());
        QCOMPARE(examRows(), 0);
        // A failed save must not create the missing counter: a new one could start over at numbers
        // that are already used.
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
        // The PDF was chosen last, yet cancelling here empties the choice and brings back the
        // picture side, because each side goes by its own last pick.
        choose(*window, Chooser::Picture, QString());
        QCOMPARE(window->Edit1->text(), QString());
        QVERIFY(!window->ImageArea->isHidden());
        QVERIFY(window->AcroPDF1->isHidden());

        // Picture, then PDF, then a cancelled picture dialog: the picture comes back both in Edit1
        // and on screen.
        choose(*window, Chooser::Picture, photo);
        choose(*window, Chooser::Pdf, rx);
        choose(*window, Chooser::Picture, QString());
        QCOMPARE(window->Edit1->text(), photo);
        QCOMPARE(window->Image1->pixmap().size(), QSize(192, 576));

        // A cancelled PDF dialog, or a file that is no PDF, changes neither the choice nor the
        // view: what is shown is what "Salvar" copies.
        choose(*window, Chooser::Pdf, QString());
        // A JPEG given to the PDF dialog is refused with an error naming it. The cancelled dialog
        // before it raised none, so the count is one.
        choose(*window, Chooser::Pdf, photo);
        QCOMPARE(m_globals->dialogs().texts(Kind::Error).size(), 1);
        QVERIFY(m_globals->dialogs().texts(Kind::Error).first().contains("foto.jpg"));
        QCOMPARE(window->Edit1->text(), photo);
        QVERIFY(!window->ImageArea->isHidden());
        QVERIFY(window->AcroPDF1->isHidden());
    }

    void aSavedExamIsShownAsAnExistingOne_data()
    {
        // What the user tries after the save. The empty value goes straight on to pressing save
        // again.
        QTest::addColumn<QString>("afterwards");
        QTest::newRow("Salvar again") << "";
        QTest::newRow("another picture, Salvar") << "picture";
        QTest::newRow("another PDF, Salvar") << "pdf";
        QTest::newRow("typing, Salvar") << "typing";
    }
    void aSavedExamIsShownAsAnExistingOne()
    {
        QFETCH(QString, afterwards);
        // Both files are made up front, so the case that picks one differs from the others just in
        // the click.
        const QString photo = makeSource("foto.jpg");
        const QString other = makeSource("outro.pdf");
        const auto window = openWindow(0);
        QTest::keyClicks(window->DBEdit5, "Raio X");
        choose(*window, Chooser::Pdf, makeSource("rx.pdf"));
        // Sends real press and release events to the button, which a disabled button ignores, as
        // it would for a user.
        QTest::mouseClick(window->BitBtn2, Qt::LeftButton);
        QCOMPARE(examFiles(), QStringList{"42.pdf"});

        // After the save the window turns itself into the view of an existing exam: neither
        // saving, nor choosing, nor typing is possible.
        QVERIFY(!window->BitBtn2->isEnabled());
        QVERIFY(!window->SpeedButton1->isEnabled());
        QVERIFY(!window->SpeedButton2->isEnabled());
        QVERIFY(window->DBEdit5->isReadOnly());
        QVERIFY(window->DBMemo1->isReadOnly());
        // choose() presses a disabled button here. click() then does nothing and the queued path
        // stays unused.
        if (afterwards == "picture")
            choose(*window, Chooser::Picture, photo);
        else if (afterwards == "pdf")
            choose(*window, Chooser::Pdf, other);
        else if (afterwards == "typing")
            QTest::keyClicks(window->DBEdit5, " de torax");
        // Pressed twice. If a press got through, it would keep a second file and move the counter
        // to 43.
        QTest::mouseClick(window->BitBtn2, Qt::LeftButton);
        QTest::mouseClick(window->BitBtn2, Qt::LeftButton);

        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        QCOMPARE(examFiles(), QStringList{"42.pdf"});
        QCOMPARE(lastNumber(), 42);
        // The row is compared in full, so neither the attempted typing nor another file may have
        // reached it.
        QCOMPARE(m_folder->scalar("select cod || '|' || nome || '|' || arquivo from Exames"),
                 QString("%1|Raio X|%2").arg(lastExam()).arg(stored("42.pdf")));
        QCOMPARE(window->DBEdit5->text(), QString("Raio X"));
        QCOMPARE(window->DBEdit3->text(), stored("42.pdf"));
        QCOMPARE(window->pdfDocument()->pageCount(), 2);
        QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Browse);
        QVERIFY(window->Label7->isHidden());
    }

    // Three ways of closing, each with four answers or states, make 12 cases; one more has the
    // user agree to save without having chosen a file.
    void closingANewExamWithTypingAsksToSave_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("fileChosen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored");
        // The table holds the answers as int, and they are turned back into SaveAnswer when
        // queued.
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
            // A chosen file alone does not count as typing: the window closes without asking and
            // the choice is dropped. The answer in this row goes unused.
            QTest::addRow("%s, nothing typed", closing)
                << closing << false << true << yes << false << true << "";
        }
        // Yes leads to a save that is refused for want of a file, so the window must stay open
        // with the exam unsaved.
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
        // Must be queued before the window is told to close, because the question comes up during
        // that call.
        m_globals->dialogs().answerAskToSave(SaveAnswer(answer));

        closeAsTheUser(closing, window.get(), window->BitBtn3, window->DBEdit5);

        // askedToSave() turns the flag into the list of questions expected, empty when none should
        // appear.
        QCOMPARE(m_globals->dialogs().texts(Kind::AskToSave), askedToSave(asked));
        QCOMPARE(window->isVisible(), !closed);
        // group_concat joins the descriptions of all rows, so a second exam would show as well;
        // ifnull turns the null of an empty table into an empty text.
        QCOMPARE(m_folder->scalar("select ifnull(group_concat(descricao), '') from Exames"),
                 stored);
        // File and row go together: 42.pdf is kept in the cases where the exam was saved and in no
        // others.
        QCOMPARE(examFiles(), stored.isEmpty() ? QStringList() : QStringList{"42.pdf"});
        // Whether the user cancelled or the save failed, the typing must still be there in a row
        // that can be saved.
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
        // While this row is there the insert is refused; deleting it below lets the next insert
        // through.
        m_folder->exec("INSERT INTO Recusa VALUES (1)");
        m_folder->refuseWrites("INSERT ON Exames", "recusado", true);
        {
            const auto window = openWindow(0);
            choose(*window, Chooser::Pdf, makeSource("rx.pdf"));
            QTest::keyClicks(window->DBEdit5, "Nao salvo");
            window->BitBtn2->click();
            QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{"recusado"});
            // The copy had been made before the row was refused, so it has to be taken away again.
            QCOMPARE(examFiles(), QStringList());
            QCOMPARE(window->DBEdit3->text(), QString());
            // Lifted before closing, so that a window that posted the dropped exam on its way out
            // would succeed and be caught by the last check.
            m_folder->exec("DELETE FROM Recusa");
            if (closing == "Fechar")
                window->BitBtn3->click();
            else if (closing == "close")
                window->close();
            else
                window->reject();
            QVERIFY(!window->isVisible());
            // The pending insert must be given up with the window. The query outlives it, and the
            // next exam would otherwise start on top of the old one.
            QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Browse);
        }
        const auto next = openWindow(0);
        choose(*next, Chooser::Pdf, makeSource("rx.pdf"));
        QTest::keyClicks(next->DBEdit5, "Salvo");
        next->BitBtn2->click();
        // One name means that "Nao salvo" did not reach the table, neither on closing nor through
        // the second window's save.
        QCOMPARE(m_folder->scalar("select group_concat(nome) from Exames"), QString("Salvo"));
    }

    void anExistingExamCannotBeTypedInto()
    {
        const int code = seedExam("rx.pdf");
        {
            const auto window = openWindow(code);
            // Set on opening, so a saved exam is shown exactly as a new one is after its save.
            QVERIFY(window->DBEdit5->isReadOnly());
            QVERIFY(window->DBMemo1->isReadOnly());
            QVERIFY(!window->SpeedButton1->isEnabled());
            QVERIFY(!window->SpeedButton2->isEnabled());
            // The keys go to read-only fields, so the text stays and the query does not pass into
            // editing.
            QTest::keyClicks(window->DBEdit5, " de torax");
            QTest::keyClicks(window->DBMemo1, "Sem alteracoes");
            QCOMPARE(window->DBEdit5->text(), QString("Raio X"));
            QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Browse);
            // With nothing typed, closing must not ask to save.
            window->BitBtn3->click();
            QVERIFY(m_globals->dialogs().texts(Kind::AskToSave).isEmpty());
        }
        // A new exam opened on the same query must start an insert of its own and leave the exam
        // looked at before unchanged.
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
        // A second exam with its own file shows that the deletion takes no more than the one on
        // screen.
        const int kept = seedExam("outro.pdf");
        const int code = seedExam("rx.pdf");
        const auto window = openWindow(code);
        // Yes or No to the confirmation, queued before the click that asks it.
        m_globals->dialogs().answerQuestion(yes);
        window->BitBtn4->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Question), QStringList{DeleteQuestion});
        QCOMPARE(m_globals->dialogs().texts(Kind::Message),
                 yes ? QStringList{Deleted} : QStringList());
        // For codes 1 and 2, with 2 on screen, the result is "1" after Yes and "1,2" after No.
        QCOMPARE(m_folder->scalar("select group_concat(cod) from Exames"),
                 yes ? QString::number(kept) : QString("%1,%2").arg(kept).arg(code));
        QCOMPARE(examFiles(),
                 yes ? QStringList{"outro.pdf"} : (QStringList{"outro.pdf", "rx.pdf"}));
        // The window closes once its exam is gone and stays open when the user declines.
        QCOMPARE(window->isVisible(), !yes);
        QVERIFY(window->Label7->isHidden());
    }

    void aFileThatAnotherExamNamesIsKept()
    {
        const int first = seedExam("rx.pdf");
        // A second row naming the same file, as a register can hold, while the file is kept once.
        m_folder->exec(QString("INSERT INTO Exames (nome, arquivo) VALUES ('Cópia', '%1')")
                           .arg(stored("rx.pdf")));
        const int second = lastExam();
        for (const int code : {first, second}) {
            const auto window = openWindow(code);
            m_globals->dialogs().answerQuestion(true);
            window->BitBtn4->click();
            // The first deletion leaves the file because the other row still names it; the second
            // removes the last row that does, and the file with it.
            QCOMPARE(examFiles(), code == first ? QStringList{"rx.pdf"} : QStringList());
        }
        QCOMPARE(examRows(), 0);
    }

    void aRefusedDeletionKeepsRowAndFile_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::newRow("the exam's row") << "DELETE ON Exames";
        // On a server the deletion writes to two tables, so the refusal is tried on each.
        if (!testServer().isEmpty())
            QTest::newRow("the file's row") << "DELETE ON arquivos_exames";
    }
    void aRefusedDeletionKeepsRowAndFile()
    {
        QFETCH(QString, refused);
        const int code = seedExam("rx.pdf");
        // No switch table this time: the refusal lasts until the folder is dropped.
        m_folder->refuseWrites(refused, "recusado");
        const auto window = openWindow(code);
        m_globals->dialogs().answerQuestion(true);
        window->BitBtn4->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{"recusado"});
        QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList());
        QCOMPARE(m_folder->scalar("select group_concat(cod) from Exames"), QString::number(code));
        // Both must survive whichever delete is refused. When the file's row is the one that
        // fails, the deletion of the exam's row has to be undone too.
        QCOMPARE(examFiles(), QStringList{"rx.pdf"});
        QCOMPARE(keptContent("rx.pdf"), contentOf(source("rx.pdf")));
    }

    void deletingANeverSavedExamRemovesNothing()
    {
        const int code = seedExam("rx.pdf");
        // Leaves the shared query on the saved exam. A deletion that went by what the query held
        // before would then hit rx.pdf.
        openWindow(code).reset(); // the query now holds that exam
        const auto window = openWindow(0);
        // This source was written by seedExam(), so the new exam has the same source name as the
        // saved exam's file.
        choose(*window, Chooser::Pdf, source("rx.pdf"));
        QTest::keyClicks(window->DBEdit5, "Novo");
        window->BitBtn4->click();
        // The user gets the usual message although there was no stored row to delete: the pending
        // insert is simply dropped.
        QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList{Deleted});
        QVERIFY(!window->isVisible());
        QCOMPARE(m_folder->scalar("select group_concat(cod) from Exames"), QString::number(code));
        QCOMPARE(examFiles(), QStringList{"rx.pdf"});
        // The insert was cancelled, not left pending in the query.
        QCOMPARE(Dm2->ADOQueryExame->state(), DatasetState::Browse);
    }

    void anExamFileThatCannotBeShownFailsTheOpening_data()
    {
        QTest::addColumn<QString>("name");
        // Separates a file that is gone from one whose content does not fit its name, since the
        // user is told different things.
        QTest::addColumn<bool>("damaged"); // there, but not what its name says; else gone
        QTest::addColumn<QString>("message");
        QTest::newRow("PDF gone") << "rx.pdf" << false << "arquivo não encontrado";
        QTest::newRow("picture gone") << "foto.jpg" << false << "o arquivo não existe.";
        QTest::newRow("PDF damaged")
            << "rx.pdf" << true << "o arquivo não é um documento PDF válido";
        QTest::newRow("no picture in it")
            << "foto.jpg" << true << "não contém uma imagem que o Clinora abra";
    }
    void anExamFileThatCannotBeShownFailsTheOpening()
    {
        QFETCH(QString, name);
        QFETCH(bool, damaged);
        QFETCH(QString, message);
        const int code = seedExam(name);
        // Removed in both cases; the damaged one is then put back under the same name with text as
        // its content.
        removeKeptFile(name);
        if (damaged)
            keepFile(name, "isto não é o que o nome diz");
        try {
            // Built directly because the error comes from the constructor: no window exists
            // afterwards, so there is nothing to close.
            TForm14 window(nullptr, Consultation, code);
            QFAIL("the window opened");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
            // The message must name the file as the row does, so that the user can tell which one
            // to look for.
            QVERIFY(error.message().contains(stored(name)));
        }
    }

    void anExamNamedFromAnotherComputerIsFoundByItsName_data()
    {
        QTest::addColumn<QString>("rowNames");
        // Three forms a row can bring along: no folder at all, a path with backslashes, and an
        // absolute path that does not exist on this machine. All three end in 12.jpg.
        QTest::newRow("bare name") << "12.jpg";
        QTest::newRow("a Windows folder") << "C:\\ProgramData\\Tarvexsoft\\Clinora\\ex\\12.jpg";
        QTest::newRow("a folder not here") << "/var/lib/Tarvexsoft/Clinora-antiga/ex/12.jpg";
    }
    void anExamNamedFromAnotherComputerIsFoundByItsName()
    {
        // A register restored from another computer, or from a server's backup, whose files were
        // put into this data folder's "ex".
        QFETCH(QString, rowNames);
        // Keeps the file as 12.jpg but makes the row name it in the foreign form.
        const int code = seedExam("12.jpg", rowNames);
        {
            const auto window = openWindow(code);
            // The row's text is shown as it stands; finding the file by its last part does not
            // rewrite the row.
            QCOMPARE(window->DBEdit3->text(), rowNames);
            QVERIFY(!window->ImageArea->isHidden());
            QCOMPARE(window->Image1->pixmap().size(), QSize(192, 576));
            // Deleting must look the file up the same way as showing does, or the row would go and
            // the file would stay.
            m_globals->dialogs().answerQuestion(true);
            window->BitBtn4->click();
        }
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList());
        QCOMPARE(examRows(), 0);
        QCOMPARE(examFiles(), QStringList());
    }

    void aDeletedOrEmptyExamSaysWhy_data()
    {
        QTest::addColumn<QString>("change");
        // Compared in full: these two messages hold no file name, as there is none to give.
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
        // The change is made after the code is known, like a list on screen that still offers an
        // exam someone else has deleted.
        m_folder->exec(change.arg(code));
        try {
            // The exception leaves the constructor, so the variable is not created and the test
            // goes on in the catch block.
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
        // A PDF is recognised by its content and gets advice of its own, pointing to the right
        // button. The other message lists the accepted kinds.
        QTest::newRow("PDF") << "laudo.pdf"
                             << "O arquivo \"%1\" é um documento PDF, e não uma imagem. Anexe-o "
                                "pelo botão \"Adicionar arquivo em PDF\".";
        QTest::newRow("text") << "nota.txt"
                              << "O arquivo \"%1\" não contém uma imagem que o Clinora abra. "
                                 "Escolha um arquivo JPEG, PNG, bitmap, ícone, GIF, TIFF, WebP, "
                                 "HEIC, EMF ou WMF.";
    }
    void aPictureThatIsNoPictureSaysWhatItIs()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        const auto window = openWindow(0);
        const QString path = makeSource(name);
        choose(*window, Chooser::Picture, path);
        // The mark takes the full source path, the same text the dialog returned.
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{message.arg(path)});
        // A refused file is not taken as the choice, so a save afterwards has nothing to copy.
        QCOMPARE(window->Edit1->text(), QString());
    }

    void fileKindsAreAttachedAndShownByTheirContent_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("copy"); // the kept copy's name
        QTest::addColumn<QRect>("red");    // where the red half lies in the 697 by 576 box
        QTest::addColumn<int>("pages");
        // The left half of a 60 by 30 picture fitted: 697 by 348, 114 from the top.
        const QRect left(QPoint(10, 124), QPoint(330, 452));
        // The rectangle keeps 10 pixels inside the red half at the top, left and bottom: 114 + 10
        // = 124, and 114 + 348 - 10 = 452. On the right, 330 stays clear of the colour change at
        // 348.
        QTest::newRow("JPEG") << "metade.jpg"
                              << "42.jpg" << left << 1;
        QTest::newRow("PNG") << "metade.png"
                             << "42.png" << left << 1;
        // The extension comes from the content: a PNG that arrives as .jpg is kept as 42.png.
        QTest::newRow("PNG named .jpg") << "png-chamado.jpg"
                                        << "42.png" << left << 1;
        QTest::newRow("GIF") << "metade.gif"
                             << "42.gif" << left << 1;
        QTest::newRow("WebP") << "metade.webp"
                              << "42.webp" << left << 1;
        QTest::newRow("bitmap") << "metade.bmp"
                                << "42.bmp" << left << 1;
        QTest::newRow("HEIC") << "metade.heic"
                              << "42.heic" << left << 1;
        // Stored 60 by 30 and tagged to be turned: shown 30 by 60, red on top.
        QTest::newRow("camera portrait")
            << "girada.jpg"
            << "42.jpg" << QRect(QPoint(214, 10), QPoint(482, 278)) << 1;
        // The rectangle stays empty because a file of several pages is checked at fixed points
        // instead.
        QTest::newRow("two-page TIFF") << "paginas.tif"
                                       << "42.tif" << QRect() << 2;
    }
    void fileKindsAreAttachedAndShownByTheirContent()
    {
        QFETCH(QString, file);
        QFETCH(QString, copy);
        QFETCH(QRect, red);
        QFETCH(int, pages);
        const QString path = examFile(file);
        // Used for the new window and for the reopened one. A failing QVERIFY leaves just this
        // lambda, so the test goes on after recording it.
        const auto checkShown = [&](TForm14 &window) {
            QVERIFY(window.AcroPDF1->isHidden());
            QVERIFY(!window.ImageArea->isHidden());
            if (pages > 1) {
                // Every page, one under the other, each as large as the box allows.
                QVERIFY(window.Image1->height() > 2 * 576);
                // Image1 is grabbed instead of its scroll area, because the second page lies below
                // the part in view.
                const QImage all = window.Image1->grab().toImage();
                QVERIFY(isRed(all.pixel(60, 100)));
                // The first page takes 576 rows and a gap of 8 follows, so 684 is 100 rows into
                // the second page.
                const QRgb second = all.pixel(340, 576 + 8 + 100);
                // The second page is green where the first is red, so a first page drawn twice
                // would fail.
                QVERIFY(qGreen(second) > 100 && qRed(second) < 60);
                return;
            }
            const QImage box = window.ImageArea->grab().toImage();
            // For the turned camera picture the scale is 576 / 60 = 9.6, so it is 288 wide and
            // starts near 204. The points at 214 and 482 lie 10 pixels inside its sides and, down
            // to row 278, in the red upper half.
            QVERIFY(isRed(box.pixel(red.topLeft())));
            QVERIFY(isRed(box.pixel(red.bottomRight())));
            // The point opposite through the centre of the box must be blue. From (10, 124) it is
            // (686, 451), in the right half; from (214, 10) it is (482, 565), in the lower half.
            QVERIFY(isBlue(box.pixel(696 - red.left(), 575 - red.top())));
        };
        {
            const auto window = openWindow(0);
            choose(*window, Chooser::Picture, path);
            QCOMPARE(m_globals->dialogs().texts(Kind::Warning), QStringList());
            QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList());
            checkShown(*window);
            window->BitBtn2->click();
            QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList());
            // Byte for byte the file received, under an extension that says its kind.
            QCOMPARE(examFiles(), QStringList{copy});
            QCOMPARE(keptContent(copy), contentOf(path));
        }
        // Opened from what was stored, so the kept copy is recognised by its content as the source
        // was.
        const auto reopened = openWindow(lastExam());
        QCOMPARE(m_globals->dialogs().texts(Kind::Warning), QStringList());
        checkShown(*reopened);
    }

    void aDamagedFileIsToldAndAttachedAsItIs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Chooser>("chooser");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("problem"); // after the file's name
        QTest::addColumn<bool>("shown");      // something of it is on screen
        // The part of the photo that can be read is shown along with the warning.
        QTest::newRow("a phone photo cut short")
            << "foto-cortada.jpg" << Chooser::Picture << "42.jpg"
            << "parece danificado: a imagem JPEG que ele contém não pôde ser lida por inteiro."
            << true;
        // Here nothing can be shown, and still the file can be attached.
        QTest::newRow("a PNG cut short")
            << "cortada.png" << Chooser::Picture << "42.png"
            << "parece danificado: a imagem PNG que ele contém não pôde ser lida." << false;
        // The document opens in spite of the damage, so the text says just that it may be
        // incomplete.
        QTest::newRow("a PDF with a broken cross-reference table")
            << "xref-quebrada.pdf" << Chooser::Pdf << "42.pdf"
            << "parece danificado: o documento PDF pode não estar completo no que é mostrado."
            << true;
        QTest::newRow("a PDF cut short")
            << "cortado.pdf" << Chooser::Pdf << "42.pdf"
            << "parece danificado: o documento PDF não pôde ser aberto." << false;
    }
    void aDamagedFileIsToldAndAttachedAsItIs()
    {
        QFETCH(QString, file);
        QFETCH(Chooser, chooser);
        QFETCH(QString, copy);
        QFETCH(QString, problem);
        QFETCH(bool, shown);
        const QString path = examFile(file);
        // The name differs between the two uses: the source path when choosing, and the name in
        // the row when reopening.
        const auto checkShown = [&](TForm14 &window, const QString &name) {
            // Exactly one warning, and no error: a damaged file is reported, not refused.
            QCOMPARE(m_globals->dialogs().texts(Kind::Warning),
                     QStringList{QString("O arquivo \"%1\" %2").arg(name, problem)});
            QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList());
            // Something shown means at least one page for a PDF, or a pixmap that is not null for
            // a picture.
            if (chooser == Chooser::Pdf)
                QCOMPARE(window.pdfDocument()->pageCount() > 0, shown);
            else
                QCOMPARE(!window.Image1->pixmap().isNull(), shown);
            // Empties the record, so that the check after reopening sees the second warning alone.
            m_globals->dialogs().clear();
        };
        {
            const auto window = openWindow(0);
            choose(*window, chooser, path);
            checkShown(*window, path);
            // The damaged file stays chosen, so the save that follows copies it.
            QCOMPARE(window->Edit1->text(), path);
            window->BitBtn2->click();
            QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList());
            QCOMPARE(keptContent(copy), contentOf(path));
        }
        // Reopened, it is told again, and still there to be looked at or deleted.
        const auto reopened = openWindow(lastExam());
        checkShown(*reopened, stored(copy));
        // An exam whose file cannot be shown must still open, or there would be no window to
        // delete it from.
        m_globals->dialogs().answerQuestion(true);
        reopened->BitBtn4->click();
        QCOMPARE(examRows(), 0);
        QCOMPARE(examFiles(), QStringList());
    }

    void aProtectedPdfIsAttachedAndAsksForItsPasswordWhenShown()
    {
        const QString path = examFile("protegido.pdf");
        {
            const auto window = openWindow(0);
            // A wrong password is told, and asked again.
            m_globals->dialogs().answerPassword("errada");
            // Answers are used in the order queued: the wrong password first, then the right one.
            m_globals->dialogs().answerPassword(Password);
            choose(*window, Chooser::Pdf, path);
            // Asked twice, with the same question; the warning in between is the only sign that
            // the first answer was wrong.
            QCOMPARE(m_globals->dialogs().texts(Kind::Password),
                     (QStringList{PasswordQuestion.arg(path), PasswordQuestion.arg(path)}));
            QCOMPARE(m_globals->dialogs().texts(Kind::Warning),
                     QStringList{"A senha não confere."});
            QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList());
            QCOMPARE(window->pdfDocument()->pageCount(), 2);
            QTest::keyClicks(window->DBEdit5, "Hemograma");
            window->BitBtn2->click();
            QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList());
            // The copy is the protected document itself, not a version opened with the password.
            QCOMPARE(keptContent("42.pdf"), contentOf(path));
        }
        // The password is kept nowhere: neither in the row nor by the document.
        const QString row = m_folder->scalar(
            "select coalesce(nome, '') || '|' || coalesce(descricao, '') || '|' || arquivo "
            "from Exames");
        // The description was not typed, so nothing stands between the two bars. Null fields are
        // turned into empty text in the query because one null would make the whole row null.
        QCOMPARE(row, "Hemograma||" + stored("42.pdf"));
        m_globals->dialogs().clear();
        {
            // Asked again when shown again; not answered, the window opens with nothing shown.
            const auto reopened = openWindow(lastExam());
            // Both queued answers were used up, so the question stays unanswered this time.
            QCOMPARE(m_globals->dialogs().texts(Kind::Password),
                     QStringList{PasswordQuestion.arg(stored("42.pdf"))});
            QCOMPARE(m_globals->dialogs().texts(Kind::Warning), QStringList());
            QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList());
            // The window opens all the same, on the PDF side with no pages, and giving no password
            // raises neither a warning nor an error.
            QVERIFY(!reopened->AcroPDF1->isHidden());
            QCOMPARE(reopened->pdfDocument()->pageCount(), 0);
            QCOMPARE(reopened->pdfDocument()->password(), QString());
        }
        // Queued before the window is opened, because the question is asked while it is being
        // built.
        m_globals->dialogs().answerPassword(Password);
        const auto shown = openWindow(lastExam());
        QCOMPARE(shown->pdfDocument()->pageCount(), 2);
        // Even after the right password the document gives an empty one, so it can be shown
        // without the password being held.
        QCOMPARE(shown->pdfDocument()->password(), QString());
    }

    void lupaShowsTheMagnifier()
    {
        // Declared before the exam window, so it outlives the window whose button shows it.
        QWidget magnifier;
        // A plain widget takes the magnifier's place; the button finds it by this registration and
        // not by a pointer of its own.
        registerSingleWindow(SingleWindow::Magnifier, &magnifier);
        const auto window = openWindow(0);
        window->BitBtn1->click();
        QVERIFY(magnifier.isVisible());
    }
};

// Starts a full QApplication, which widgets need. The .moc include follows because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestExamWindow)
#include "test_exam_window.moc"
