// A report shows how far its layout has got, one step a record, and then reads its rows as before.
#include "core_test_globals.h"
#include "memory_report_data.h"
#include "progress_report_data.h"
#include "report_painter.h"
#include "report_template.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>

using namespace clinora;

// Runs reports over in-memory rows and checks the progress they show, both to the end and when
// cancelled. Each test fills a MemoryReportData, ties it to a detail band and scripts the dialogs
// through ScriptedDialogs, which also records the values shown. Two tests go through exportPdf and
// look at the file left on disk; the last drives paintReport itself inside showingProgress, to
// watch the device at the moment of cancelling.
class TestReportProgress : public QObject {
    Q_OBJECT

    std::optional<CoreTestGlobals> m_globals;

private slots:
    // Qt Test calls init and cleanup around every test function and every data row, so no row
    // inherits globals from the one before.
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void layoutCountsTheRecords_data()
    {
        QTest::addColumn<int>("records");
        QTest::newRow("none") << 0;
        QTest::newRow("five") << 5;
    }
    void layoutCountsTheRecords()
    {
        QFETCH(int, records);
        MemoryReportData rows({"nome"});
        for (int i = 1; i <= records; ++i)
            rows.appendRow({QString("Paciente %1").arg(i)});
        TQuickRep report;
        report.DataSet = &rows;
        report.addBand(TQRBand::rbDetail, "DetailBand1", 10.0)
            ->addDBText("QRDBText1", &rows, "nome", 10.0, 2.0);
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        exportPdf(report, dir.filePath("pacientes.pdf"));

        // A failed QCOMPARE returns from the test, so first() below is never reached on an empty
        // list.
        QCOMPARE(dialogs.progressShown().size(), 1);
        const ScriptedDialogs::ProgressShown &shown = dialogs.progressShown().first();
        QCOMPARE(shown.label, QString("Preparando o relatório..."));
        QCOMPARE(shown.total, records);
        // The default of -1 makes an empty list of values fail here, before last() is called on
        // it. With no records, 0 must be both the first and the last value.
        QCOMPARE(shown.values.value(0, -1), 0);
        QCOMPARE(shown.values.last(), records);
        // Repeated values pass; only a step backwards fails.
        QVERIFY(std::is_sorted(shown.values.cbegin(), shown.values.cend()));
        QVERIFY(QFile::exists(dir.filePath("pacientes.pdf")));
        QCOMPARE(report.DataSet, &rows);
        QVERIFY(shown.cancellable);
    }

    void cancellingStopsTheReportAndLeavesTheFileAsItWas()
    {
        MemoryReportData rows({"nome"});
        for (int i = 1; i <= 200; ++i)
            rows.appendRow({QString("Paciente %1").arg(i)});
        TQuickRep report;
        report.DataSet = &rows;
        report.addBand(TQRBand::rbDetail, "DetailBand1", 10.0)
            ->addDBText("QRDBText1", &rows, "nome", 10.0, 2.0);
        ScriptedDialogs dialogs;
        dialogs.cancelProgressAt(40);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("pacientes.pdf");
        {
            // The inner block closes the file, so its bytes are written out before the export
            // starts.
            QFile existing(pdf);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("relatório anterior");
        }

        QVERIFY(!exportPdf(report, pdf));

        QCOMPARE(dialogs.progressShown().size(), 1);
        QCOMPARE(dialogs.progressShown().first().values.last(), 40);
        QFile kept(pdf);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("relatório anterior"));
        // A partial or temporary file left beside the old one would show up in this list.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"pacientes.pdf"});
        QCOMPARE(report.DataSet, &rows);
        // The next time it runs to the end.
        QVERIFY(exportPdf(report, pdf));
        // The same dialogs serve both exports, so last() is the second showing, which must pass 40
        // and reach 200.
        QCOMPARE(dialogs.progressShown().last().values.last(), 200);
    }

    void aPrintingCancelledMidwayIsAbandonedWhileTheDeviceIsOpen()
    {
        MemoryReportData rows({"nome"});
        for (int i = 1; i <= 200; ++i)
            rows.appendRow({QString("Paciente %1").arg(i)});
        TQuickRep report;
        report.DataSet = &rows;
        report.addBand(TQRBand::rbDetail, "DetailBand1", 10.0)
            ->addDBText("QRDBText1", &rows, "nome", 10.0, 2.0);
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        QPdfWriter writer(dir.filePath("impresso.pdf"));
        setUpDevice(writer, report.PageSize);
        int abandoned = 0;
        const auto print = [&] {
            paintReport(report, writer, {}, [&] {
                // A failing QVERIFY returns only from this lambda, before the count goes up.
                QVERIFY(writer.paintingActive());
                ++abandoned;
            });
        };

        dialogs.cancelProgressAt(100);
        QVERIFY(!showingProgress(report, print));
        QCOMPARE(abandoned, 1);

        QVERIFY(showingProgress(report, print));
        // Still 1: the run that reaches the end must not call the abandon callback.
        QCOMPARE(abandoned, 1);
    }
};

QTEST_MAIN(TestReportProgress)
#include "test_report_progress.moc"
