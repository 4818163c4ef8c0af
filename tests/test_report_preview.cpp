// The report preview window and printing from it: showing the pages, saving them as PDF,
// and the print dialog's choices reaching the printer.
#include "application_setup.h"
#include "clock.h"
#include "consultations_by_date_report.h"
#include "errors.h"
#include "memory_report_data.h"
#include "report_checks.h"
#include "report_output.h"
#include "report_page_view.h"
#include "report_preview_dialog.h"
#include "report_template.h"
#include "test_globals.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWidget>
#include <QWidgetAction>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

/// The program's consultations by date on the rows, owned by owner, with a title of the test's
/// own (its window gives it none).
TQuickRep *consultationsReport(ReportData &rows, QObject *owner)
{
    // The form becomes a child of owner, so the returned report lives until owner is destroyed and
    // the caller has nothing to delete.
    TQuickRep *report = (new TForm23(rows, owner))->QuickRep1;
    report->ReportTitle = "Consultas";
    return report;
}

/// Previews the consultations of that many rows and chooses "Salvar como PDF" in the preview;
/// the scripted dialogs answer what it asks.
void saveFromThePreview(ScriptedDialogs &dialogs, int rows)
{
    // Declared before owner, so the form goes first and the rows it reads go after it.
    auto data = consultations(rows);
    QObject owner;
    TQuickRep *report = consultationsReport(*data, &owner);
    // The handler must be set before the preview opens, as it plays the user while the dialog is
    // up. Saving runs inside trigger(), so the caller has to give its answers for the file and
    // question dialogs before calling this function. The 0 returned is the dialog's result, the
    // same as closing it.
    dialogs.onModal([](QDialog *shown) {
        qobject_cast<ReportPreviewDialog *>(shown)->savePdfAction()->trigger();
        return 0;
    });
    previewReport(*report, nullptr);
}

} // namespace

// Drives the preview as a user would. A test first scripts its answers in ScriptedDialogs, then
// calls previewReport, and the handler given to onModal acts on the open dialog. After
// previewReport returns, the test looks at what the dialogs recorded and at the files written.
// Settings live in a temporary folder and are cleared before each test, so neither the user's own
// nor an earlier test's are seen.
class TestReportPreview : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    std::optional<TestGlobals> m_globals;

private slots:
    // Runs once, before any test. The path has to be set first because it does not affect
    // QSettings objects that already exist.
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        useProgramIcons();
    }
    void init()
    {
        m_globals.emplace();
        setClock([] { return QDateTime(QDate(2015, 8, 31), QTime(18, 0)); });
        // The preview keeps its size and zoom between openings; without clearing, a test that
        // leaves 640 by 480 at 150 % would change what the next one starts with.
        QSettings(QSettings::UserScope, "Tarvexsoft", "Clinora").clear();
    }
    // Called after each test and data row, including those that fail halfway.
    void cleanup() { m_globals.reset(); }

    void previewShowsThePagesAtThePageWidth()
    {
        ScriptedDialogs dialogs;
        QWidget window;
        auto data = consultations(20);
        TQuickRep *report = consultationsReport(*data, &window);
        // Set inside the handler and verified at the end: if no preview opened, its checks would
        // not run and the test would pass without them.
        bool checked = false;
        dialogs.onModal([&](QDialog *shown) {
            auto *dialog = qobject_cast<ReportPreviewDialog *>(shown);
            if (!dialog)
                return 0;
            checked = true;
            // QCOMPARE and QVERIFY leave the function with a plain return, which the handler
            // cannot do because it must return an int. The inner function without a result takes
            // that return, and the handler still closes the dialog with 0.
            [&] {
                QCOMPARE(dialog->parentWidget(), &window);
                QCOMPARE(dialog->windowTitle(), QString("Consultas"));
                auto *preview = dialog->findChild<ReportPageView *>();
                QVERIFY(preview);
                // Brings the view up to date before its pages are counted.
                preview->updatePreview();
                QCOMPARE(preview->pageCount(), 3);
                QCOMPARE(preview->zoomMode(), ReportPageView::FitToWidth);
                auto *toolBar = dialog->findChild<QToolBar *>();
                QVERIFY(toolBar);
                QVERIFY(toolBar->actions().contains(dialog->savePdfAction()));
                QCOMPARE(dialog->savePdfAction()->text(), QString("Salvar como PDF"));
            }();
            return 0;
        });

        previewReport(*report, &window);

        QVERIFY(checked);
        // Exactly one modal dialog was opened, and it was the preview.
        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::ReportPreviewDialog"});
    }

    void cancellingWhileThePagesAreCountedOpensNoPreview()
    {
        ScriptedDialogs dialogs;
        // Plays a user who presses cancel when the progress reaches 5, before the 20 consultations
        // are all laid out.
        dialogs.cancelProgressAt(5);
        auto data = consultations(20);
        QObject owner;
        TQuickRep *report = consultationsReport(*data, &owner);

        previewReport(*report, nullptr);

        QCOMPARE(dialogs.progressShown().size(), 1);
        QVERIFY(dialogs.progressShown().first().cancellable);
        // The last value shown is the one at which it was cancelled, so the work stopped there and
        // did not run on to the end.
        QCOMPARE(dialogs.progressShown().first().values.last(), 5);
        QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Modal).isEmpty());
        // Cancelling is the user's choice and not a failure, so no error may be shown either.
        QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
    }

    void everyToolBarCommandShowsAPicture()
    {
        ScriptedDialogs dialogs;
        auto data = consultations(2);
        QObject owner;
        TQuickRep *report = consultationsReport(*data, &owner);
        QStringList without;
        dialogs.onModal([&](QDialog *shown) {
            // Separators and embedded widgets have no picture of their own and are passed over.
            for (const QAction *action : shown->findChild<QToolBar *>()->actions()) {
                if (!action->isSeparator() && !qobject_cast<const QWidgetAction *>(action) &&
                    action->icon().isNull())
                    without.append(action->text());
            }
            return 0;
        });

        previewReport(*report, nullptr);

        // Comparing lists, and not just a count, makes a failure name the commands that lack a
        // picture.
        QCOMPARE(without, QStringList());
    }

    void previewPaintsThePagesInSightAndMovesBetweenThem()
    {
        ScriptedDialogs dialogs;
        QWidget window;
        auto data = consultations(20);
        TQuickRep *report = consultationsReport(*data, &window);
        bool checked = false;
        dialogs.onModal([&](QDialog *shown) {
            auto *dialog = qobject_cast<ReportPreviewDialog *>(shown);
            checked = true;
            [&] {
                QVERIFY(dialog);
                // Shown for real, so that the view has a size and something to paint when it is
                // grabbed.
                dialog->show();
                ReportPageView *view = dialog->pageView();
                auto *number = dialog->findChild<QSpinBox *>("pageNumber");
                QVERIFY(number);
                QCOMPARE(view->pageCount(), 3);
                QCOMPARE(number->maximum(), 3);
                // Dark pixels on the white sheet: the page's text is painted.
                auto inkShown = [&] {
                    // Grabs what is in sight at the moment and not the whole document, so a page
                    // that is not painted after a move shows up as too little ink.
                    const QImage image = view->viewport()->grab().toImage();
                    int dark = 0;
                    // Every second row and column is enough to tell text from an empty sheet, and
                    // a quarter of the pixels are read. Only values under 64, nearly black, count
                    // as ink.
                    for (int y = 0; y < image.height(); y += 2) {
                        for (int x = 0; x < image.width(); x += 2)
                            dark += qGray(image.pixel(x, y)) < 64;
                    }
                    return dark;
                };
                QVERIFY(inkShown() > 50);
                QCOMPARE(view->currentPage(), 1);

                struct Step {
                    const char *action;
                    int page;
                };
                // The steps follow on from one another, starting at page 1: last goes to 3,
                // previous to 2, first to 1 and next to 2. Changing their order changes the pages
                // to expect.
                for (const Step &step : {Step{"lastPageAction", 3}, Step{"prevPageAction", 2},
                                         Step{"firstPageAction", 1}, Step{"nextPageAction", 2}}) {
                    dialog->findChild<QAction *>(step.action)->trigger();
                    QCOMPARE(view->currentPage(), step.page);
                    // The number box must follow the view, whichever command moved it.
                    QCOMPARE(number->value(), step.page);
                    QVERIFY(inkShown() > 50);
                }
                // Now the other way round: typing a number must move the view.
                number->setValue(3);
                QCOMPARE(view->currentPage(), 3);
                // The keys are sent to the view itself. How far Page Down goes depends on the
                // window's height, so after two presses the test asks for a page past the first
                // and not for a certain one.
                view->setFocus();
                dialog->findChild<QAction *>("firstPageAction")->trigger();
                QTest::keyClick(view, Qt::Key_PageDown);
                QTest::keyClick(view, Qt::Key_PageDown);
                QVERIFY(view->currentPage() > 1);
                QCOMPARE(number->value(), view->currentPage());
            }();
            return 0;
        });

        previewReport(*report, &window);

        QVERIFY(checked);
    }

    void previewOpensLargeThenAsTheUserLeftIt()
    {
        ScriptedDialogs dialogs;
        QWidget window;
        auto data = consultations(20);
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        QSize size;
        // Starts with a mode that neither opening is expected to have, so a handler that did not
        // run cannot pass for a right answer.
        ReportPageView::ZoomMode mode = ReportPageView::FitInView;
        double zoom = 0.0;
        // Notes the state the dialog opened with. It must be called before the handler changes
        // anything.
        auto look = [&](QDialog *shown) {
            auto *preview = shown->findChild<ReportPageView *>();
            size = shown->size();
            mode = preview->zoomMode();
            zoom = preview->zoomFactor();
            return preview;
        };
        dialogs.onModal([&](QDialog *shown) {
            ReportPageView *preview = look(shown);
            // The user makes it smaller, zooms to 150 % and closes it.
            shown->show();
            shown->resize(640, 480);
            preview->setZoomMode(ReportPageView::CustomZoom);
            preview->setZoomFactor(1.5);
            // Closes the dialog as the user would, which must be enough for the size and zoom to
            // be remembered.
            shown->done(0);
            return 0;
        });

        previewReport(*consultationsReport(*data, &window), &window);

        // Nine tenths of the screen's free area: 1728 by 972 where 1920 by 1080 is available.
        QCOMPARE(size, screen * 0.9);
        QCOMPARE(mode, ReportPageView::FitToWidth);

        dialogs.onModal([&](QDialog *shown) {
            look(shown);
            return 0;
        });
        // A new report and a new dialog, so the size and zoom found now can come only from what
        // the first one stored.
        previewReport(*consultationsReport(*data, &window), &window);

        QCOMPARE(size, QSize(640, 480));
        QCOMPARE(mode, ReportPageView::CustomZoom);
        QCOMPARE(zoom, 1.5);
    }

    void printsThePagesChosenInThePrintDialog_data()
    {
        QTest::addColumn<int>("from"); // 0: all pages
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("firstPatient");
        // From 0 leaves the printer's range untouched. Seven patients fit on a page, so the three
        // pages begin with patients 1, 8 and 15.
        QTest::newRow("all pages") << 0 << 0 << 3 << "Paciente 1";
        QTest::newRow("pages 2 to 3") << 2 << 3 << 2 << "Paciente 8";
        QTest::newRow("page 3 only") << 3 << 3 << 1 << "Paciente 15";
    }
    void printsThePagesChosenInThePrintDialog()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pages);
        QFETCH(QString, firstPatient);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("impresso.pdf");
        ScriptedDialogs dialogs;
        auto data = consultations(20);
        QObject owner;
        TQuickRep *report = consultationsReport(*data, &owner);
        bool asked = false;
        // One handler serves two dialogs. Its first call gets the preview and triggers printing,
        // which opens the print dialog and calls the handler again before the first call has
        // returned.
        dialogs.onModal([&](QDialog *shown) {
            if (auto *preview = qobject_cast<ReportPreviewDialog *>(shown)) {
                preview->findChild<QAction *>("printAction")->trigger();
                return 0;
            }
            // The print dialog: the user prints into a file, the pages of the row.
            auto *choice = qobject_cast<QPrintDialog *>(shown);
            if (!choice)
                return 0;
            asked = true;
            QPrinter *printer = choice->printer();
            [&] {
                // The dialog must offer the pages there are, 1 to 3, so that a range outside the
                // report cannot be chosen.
                QCOMPARE(choice->minPage(), 1);
                QCOMPARE(choice->maxPage(), 3);
                // The layout already has its own margins. Without full page the printer's would be
                // added to them and shift everything.
                QVERIFY(printer->fullPage());
                QCOMPARE(printer->docName(), QString("Consultas"));
            }();
            // Redirects the printing into a file while the dialog is open, since the pages are
            // painted with these settings once it is accepted.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            if (from > 0) {
                printer->setPrintRange(QPrinter::PageRange);
                printer->setFromTo(from, to);
            }
            // Converted so that all the returns of the handler have the type int, as the deduced
            // result needs.
            return int(QDialog::Accepted);
        });

        previewReport(*report, nullptr);

        QVERIFY(asked);
        const QString info = runTool("pdfinfo", {pdf});
        QVERIFY2(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(
                     "Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")),
                 qPrintable(info));
        const QString first = runTool("pdftotext", {"-f", "1", "-l", "1", "-layout", pdf, "-"});
        // The line break ends the name; "Paciente 1" alone would also be found in "Paciente 15" on
        // the third page.
        QVERIFY2(first.contains(firstPatient + "\n"), qPrintable(first));
        // The number printed is that of the report's page: 3 for the single sheet of "page 3
        // only", and 1 when from is 0.
        QVERIFY(first.contains(QRegularExpression(QString("31/08/2015\\s+%1").arg(qMax(from, 1)))));
        QCOMPARE(pdfComplaints(pdf), QString());
        keepForChecks(pdf, QString("impresso-paginas-%1-%2").arg(from).arg(to),
                      {firstPatient, "Dra. Ana Souza"});
    }

    void savePdfFromThePreview_data()
    {
        QTest::addColumn<QString>("answer"); // relative to the temporary folder; empty: cancel
        QTest::addColumn<QString>("written");
        QTest::newRow("with suffix") << "relatorio.pdf"
                                     << "relatorio.pdf";
        QTest::newRow("suffix added") << "relatorio"
                                      << "relatorio.pdf";
        QTest::newRow("cancelled") << ""
                                   << "";
    }
    void savePdfFromThePreview()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        // Without an answer set, the scripted save dialog counts as cancelled.
        if (!answer.isEmpty())
            dialogs.answerFile(dir.filePath(answer));
        saveFromThePreview(dialogs, 2);

        // The user is asked for a file in all three rows, also in the one that cancels.
        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::SaveFile),
                 QStringList{"Arquivos PDF (*.pdf)"});
        QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
        // Lists the whole folder, so a file under the bare name "relatorio", or one written after
        // cancelling, would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 written.isEmpty() ? QStringList() : QStringList{written});
        if (!written.isEmpty()) {
            const QString text = runTool("pdftotext", {dir.filePath(written), "-"});
            QVERIFY(text.contains("Paciente 2"));
            QCOMPARE(pdfComplaints(dir.filePath(written)), QString());
            keepForChecks(dir.filePath(written),
                          "salvo-da-visualizacao-" + answer.section('.', 0, 0),
                          {"Relatório de Consultas Realizadas - Por data", "Paciente 2"});
        }
    }

    void anExistingFileIsReplacedOnlyAfterAsking_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("asked");
        // The save dialog returned "relatorio", a name it had no reason to ask about. The file
        // that would be lost is relatorio.pdf, so the program must ask for itself once it has
        // added the suffix.
        QTest::newRow("suffix added, replace") << "relatorio" << true << true;
        QTest::newRow("suffix added, keep") << "relatorio" << false << true;
        // The save dialog itself asked about the name it returned.
        QTest::newRow("named with its suffix") << "relatorio.pdf" << true << false;
    }
    void anExistingFileIsReplacedOnlyAfterAsking()
    {
        QFETCH(QString, answer);
        QFETCH(bool, replace);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        const QString existing = dir.filePath("relatorio.pdf");
        {
            // In a block of its own, so the file is closed and its content is on disk before the
            // preview may replace it.
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("antigo");
        }
        ScriptedDialogs dialogs;
        dialogs.answerFile(dir.filePath(answer));
        dialogs.answerQuestion(replace);
        saveFromThePreview(dialogs, 2);

        // The question must name the file with the suffix added, the one that would really be
        // overwritten.
        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Question),
                 asked ? QStringList{QString("O arquivo \"%1\" já existe. Deseja substituí-lo?")
                                         .arg(existing)}
                       : QStringList());
        QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"relatorio.pdf"});
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old content must remain exactly when replacing was refused: with replace true both
        // sides are false, with replace false both are true.
        QCOMPARE(file.readAll() == "antigo", !replace);
    }

    void savePdfFailureShowsTheError()
    {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        // The folder "missing" is not created, so the file cannot be opened for writing.
        const QString path = dir.filePath("missing/relatorio.pdf");
        dialogs.answerFile(path);
        saveFromThePreview(dialogs, 1);

        const QStringList errors = dialogs.texts(ScriptedDialogs::Kind::Error);
        // One message and no exception: saving from the preview shows the failure to the user
        // instead of letting it out of previewReport.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(
                     QString("Não foi possível gravar o arquivo PDF \"%1\". A pasta ").arg(path)),
                 qPrintable(errors.first()));
    }

    void previewOfAReportWithAnUnknownFieldRaisesBeforeShowing()
    {
        ScriptedDialogs dialogs;
        auto data = consultations(1);
        QObject owner;
        TQuickRep *report = consultationsReport(*data, &owner);
        // Points the field at a column the rows do not have, which comes to light when the report
        // is laid out.
        report->element<TQRDBText>("QRDBText2")->DataField = "paciente";

        QVERIFY_THROWS_EXCEPTION(DatabaseError, previewReport(*report, nullptr));
        // The error must come before any dialog, so the user does not see a preview open and then
        // fail.
        QVERIFY(dialogs.shown().isEmpty());
    }
};

// Makes the application object the dialogs need and runs the tests; the .moc file below holds the
// code for the Q_OBJECT class declared here.
QTEST_MAIN(TestReportPreview)
#include "test_report_preview.moc"
