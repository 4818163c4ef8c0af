/*
 * Drives the application's modal file dialogs without a user and checks their starting folder,
 * filters and remembered places. A helper queues a timer, then makes the blocking dialog call; the
 * timer fires inside the dialog's own event loop, records what it shows and accepts or rejects it.
 * Home and settings live in temporary directories for the whole run, while stored settings are
 * cleared before each test. Files and folders made by one test therefore stay on disk for the next
 * ones.
 */
#include "file_places.h"
#include "qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace clinora;

namespace {

/// What a file dialog opened with, seen from inside it.
struct Opened {
    QString folder;
    QStringList filters;
};

} // namespace

/// The program's real file dialogs, answered from inside by a timer: where they start, what
/// they offer and what they remember.
class TestFileDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Kept apart from the home, so a settings path under this directory proves that the
    // redirection worked, not merely that HOME was changed.
    QTemporaryDir m_settings;

    QString documents() const { return m_home.filePath("Documents"); }

    /// A file in a folder of the home, made so that an open dialog can pick it.
    QString makeFile(const QString &relative) const
    {
        QString path = m_home.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }

    /// Runs a dialog call; the dialog, once shown, picks file (or is cancelled for an empty one).
    Opened run(const std::function<QString()> &call, const QString &file, QString *picked = nullptr)
    {
        // Filled by the timer while call() is still blocked; it stays empty if no file dialog is
        // the active modal widget.
        Opened opened;
        // Must be queued before call(), which does not return until the dialog closes. The
        // captures by reference rely on this function still waiting there.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened.folder = dialog->directory().absolutePath();
            opened.filters = dialog->nameFilters();
            if (file.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(file);
            // QFileDialog declares accept() protected while QDialog has it public. The cast gives
            // access, and the virtual call still reaches QFileDialog's own version.
            static_cast<QDialog *>(dialog)->accept();
        });
        const QString result = call();
        if (picked)
            *picked = result;
        return opened;
    }

private slots:
    void initTestCase()
    {
        // Qt takes the home and standard folders from these variables, so they must be set before
        // any lookup. The empty configuration folder keeps the account's own user-dirs.dirs from
        // moving Documents elsewhere.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
        QDir().mkpath(documents());
        // Only QSettings objects created after this call use the new path, so it has to come
        // before init() and the dialogs.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // Qt's own dialog, the one that can be answered from inside.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    // Without this, a folder remembered by one test would replace the Documents default that
    // another expects.
    void init() { QSettings(QSettings::UserScope, "Tarvexsoft", "Clinora").clear(); }

    void startsInDocumentsThenWhereTheUserWasPerKind()
    {
        QtDialogs dialogs;
        const QString exam = makeFile("exames/laudo.pdf");
        const QString pdf = "Documentos PDF (*.pdf)";

        QString picked;
        Opened first = run([&] { return dialogs.openFile(nullptr, pdf); }, exam, &picked);
        QCOMPARE(first.folder, documents());
        QCOMPARE(first.filters, QStringList{pdf});
        QCOMPARE(picked, exam);

        // The next PDF dialog, even in a later run, starts where the exam was picked.
        QtDialogs nextRun;
        // A second QtDialogs object finds the folder, so the place is not held in the first one.
        QCOMPARE(run([&] { return nextRun.openFile(nullptr, pdf); }, QString()).folder,
                 m_home.filePath("exames"));
        // Other kinds keep their own place: a cancelled dialog changes nothing.
        QCOMPARE(run([&] { return nextRun.openPicture(nullptr); }, QString()).folder, documents());
        // The filter is the same as for the exam, yet saving starts in Documents: the action is
        // part of the kind.
        QCOMPARE(run([&] { return nextRun.saveFile(nullptr, pdf); }, QString()).folder,
                 documents());
        QCOMPARE(run([&] { return nextRun.openPicture(nullptr); }, QString()).folder, documents());

        const QString logo = makeFile("imagens/logo.png");
        run([&] { return nextRun.openPicture(nullptr); }, logo);
        QCOMPARE(run([&] { return nextRun.openPicture(nullptr); }, QString()).folder,
                 m_home.filePath("imagens"));
        // Picking the logo moved the picture place to imagens and must leave the PDF one at
        // exames.
        QCOMPARE(run([&] { return nextRun.openFile(nullptr, pdf); }, QString()).folder,
                 m_home.filePath("exames"));
    }

    void rememberedInTheUsersOwnSettings()
    {
        // Takes the path of a file and keeps its folder: relatorios/pacientes.pdf is remembered as
        // relatorios.
        rememberFileDialogFolder(fileDialogKind("salvar", "Documentos PDF (*.pdf)"),
                                 m_home.filePath("relatorios/pacientes.pdf"));
        // Made before the lookup, because a remembered folder that does not exist gives Documents
        // instead.
        QDir().mkpath(m_home.filePath("relatorios"));

        QCOMPARE(fileDialogFolder("salvar-pdf"), m_home.filePath("relatorios"));
        const QSettings settings(QSettings::UserScope, "Tarvexsoft", "Clinora");
        QVERIFY(settings.fileName().startsWith(m_settings.path()));
        QCOMPARE(settings.value("pastas/salvar-pdf").toString(), m_home.filePath("relatorios"));
    }

    void aFolderSinceRemovedFallsBackToDocuments()
    {
        // No test creates pendrive, so the place is stored but cannot be found on disk.
        rememberFileDialogFolder("abrir-pdf", m_home.filePath("pendrive/laudo.pdf"));
        QCOMPARE(fileDialogFolder("abrir-pdf"), documents());
    }

    void kindsComeFromTheActionAndTheFirstPattern_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("kind");
        QTest::newRow("exam PDF") << "abrir"
                                  << "Documentos PDF (*.pdf)"
                                  << "abrir-pdf";
        // The upper-case pattern must give the same lower-case kind, or *.PDF and *.pdf would
        // remember separate folders.
        QTest::newRow("saved PDF") << "salvar"
                                   << "Arquivos PDF (*.PDF)"
                                   << "salvar-pdf";
        QTest::newRow("backup") << "abrir"
                                << "Arquivos ZIP (*.zip)"
                                << "abrir-zip";
        QTest::newRow("no filter") << "abrir"
                                   << ""
                                   << "abrir-arquivo";
    }
    void kindsComeFromTheActionAndTheFirstPattern()
    {
        QFETCH(QString, action);
        QFETCH(QString, filter);
        QFETCH(QString, kind);
        QCOMPARE(fileDialogKind(action, filter), kind);
    }
};

// Widgets need a QApplication, which this main creates before any test function runs.
QTEST_MAIN(TestFileDialogs)
#include "test_file_dialogs.moc"
