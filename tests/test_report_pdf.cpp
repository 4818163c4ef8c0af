#include "clock.h"
#include "errors.h"
#include "memory_report_data.h"
#include "report_fonts.h"
#include "report_layout.h"
#include "report_output.h"
#include "report_page_view.h"
#include "report_painter.h"
#include "report_preview_dialog.h"
#include "report_template.h"
#include "test_globals.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWidget>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString("failed: %1 %2").arg(program, QString(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

double millimetresToPoints(double mm)
{
    return mm * 72.0 / 25.4;
}

/// Builds a report shaped like the consultations by date, owned by parent.
TQuickRep *consultationsReport(ReportData *data, QObject *parent = nullptr)
{
    auto *report = new TQuickRep(parent);
    report->DataSet = data;
    report->ReportTitle = "Consultas";
    report->addBand(TQRBand::rbPageHeader, "PageHeaderBand1", 10.6);
    report->addBand(TQRBand::rbTitle, "TitleBand1", 10.6)
        ->addLabel("QRLabel1", "Relatório de Consultas Realizadas - Por data", 40.2, 2.9,
                   arialFont(14, true), 6.1);
    report->addBand(TQRBand::rbColumnHeader, "ColumnHeaderBand1", 10.6);
    auto *detail = report->addBand(TQRBand::rbDetail, "DetailBand1", 31.8);
    detail->addLabel("QRLabel2", "Data:", 10.6, 6.3, arialFont(10, true));
    detail->addDBText("QRDBText1", data, "Data", 20.6, 6.3, arialFont(10, true));
    detail->addLabel("QRLabel4", "Profissional:", 93.1, 6.3);
    detail->addDBText("QRDBText3", data, "medico", 113.8, 6.3);
    detail->addLabel("QRLabel6", "Hora:", 10.6, 19.1);
    detail->addDBText("QRDBText4", data, "Hora", 20.6, 19.1)->Mask = "hh:nn";
    detail->addLabel("QRLabel3", "Paciente:", 93.1, 21.2);
    detail->addDBText("QRDBText2", data, "nome", 109.5, 21.2, bookmanFont(12, true));
    auto *summary = report->addBand(TQRBand::rbSummary, "SummaryBand1", 10.6);
    summary->addLabel("QRLabel5", "Total de atendimentos:", 10.6, 4.5, arialFont(10, true));
    summary->addSysData("QRSysData3", TQRSysData::qrsDetailCount, 52.9, 4.5, arialFont(10, true));
    auto *footer = report->addBand(TQRBand::rbPageFooter, "PageFooterBand1", 10.6);
    footer->addSysData("QRSysData2", TQRSysData::qrsDate, 2.1, 4.2);
    footer->addSysData("QRSysData1", TQRSysData::qrsPageNumber, 175.7, 4.2);
    return report;
}

std::unique_ptr<MemoryReportData> consultations(int count)
{
    auto data = std::make_unique<MemoryReportData>(QStringList{"Data", "Hora", "medico", "nome"});
    for (int i = 1; i <= count; ++i)
        data->appendRow({QDate(2015, 8, 31), QString("09:%1:00").arg(i, 2, 10, QChar('0')),
                         "Dra. Ana Souza", QString("Paciente %1").arg(i)});
    return data;
}

/// The word boxes of a PDF page, as pdftotext -bbox gives them: word → (xMin, yMin) in points.
QMultiHash<QString, QPointF> wordBoxes(const QString &pdf)
{
    const QString html = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    QMultiHash<QString, QPointF> boxes;
    for (const auto &match : word.globalMatch(html))
        boxes.insert(match.captured(3),
                     QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()));
    return boxes;
}

/// Every page and word of a PDF, with its box, as pdftotext -bbox gives them (the file's own
/// details left out).
QString pagesAndWords(const QString &pdf)
{
    const QString html = run("pdftotext", {"-bbox", pdf, "-"});
    QStringList kept;
    for (const QString &line : html.split('\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith("<page") || trimmed.startsWith("<word"))
            kept.append(trimmed);
    }
    return kept.join('\n');
}

/// The consultations report with "Página N de M" at the foot and a line after each record: the
/// page count must be known before the first page is painted.
TQuickRep *countedPagesReport(ReportData *data, QObject *parent = nullptr)
{
    TQuickRep *report = consultationsReport(data, parent);
    report->addSubDetail("QRSubDetail1", 10.6)
        ->addLabel("QRLabel7", "Observações: nenhuma", 10.6, 2.0);
    report->band("PageFooterBand1")
        ->addExpr(
            "QRExpr1",
            [](const ReportContext &page) {
                return QString("Página %1 de %2").arg(page.pageNumber).arg(page.pageCount);
            },
            80.0, 4.2);
    return report;
}

/// One record whose long text runs over several pages, in two columns with a header on each.
TQuickRep *splitTextReport(ReportData *data, QObject *parent = nullptr)
{
    auto *report = new TQuickRep(parent);
    report->DataSet = data;
    report->Columns = 2;
    report->ColumnSpace = 10.0;
    report->addBand(TQRBand::rbPageHeader, "PageHeaderBand1", 12.0)
        ->addLabel("QRLabel1", "Receituário", 70.0, 2.0, arialFont(14, true), 7.0);
    report->addBand(TQRBand::rbColumnHeader, "ColumnHeaderBand1", 8.0)
        ->addLabel("QRLabel2", "Prescrição", 2.0, 1.0);
    auto *text = report->addBand(TQRBand::rbDetail, "DetailBand1", 20.0)
                     ->addDBText("QRDBText1", data, "nome", 2.0, 2.0, bookmanFont(12), 10.0);
    text->AutoStretch = true;
    report->addBand(TQRBand::rbSummary, "SummaryBand1", 10.0)
        ->addLabel("QRLabel3", "Fim da receita", 2.0, 2.0);
    report->addBand(TQRBand::rbPageFooter, "PageFooterBand1", 10.0)
        ->addSysData("QRSysData1", TQRSysData::qrsPageNumber, 175.7, 4.2);
    return report;
}

std::unique_ptr<MemoryReportData> longText(int lines)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text.append(QString("Linha %1 da receita").arg(i));
    return std::make_unique<MemoryReportData>(QStringList{"nome"},
                                              QList<QVariantList>{{text.join("\r\n")}});
}

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    std::optional<TestGlobals> m_globals;

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }
    void init()
    {
        m_globals.emplace();
        setClock([] { return QDateTime(QDate(2015, 8, 31), QTime(18, 0)); });
        QSettings(QSettings::UserScope, "Tarvexsoft", "Clinora").clear();
    }
    void cleanup() { m_globals.reset(); }

    void writesAnA4PdfThatReadsBack()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("consultas.pdf");
        auto data = consultations(3);
        std::unique_ptr<TQuickRep> report(consultationsReport(data.get()));

        exportPdf(*report, pdf);

        const QString info = run("pdfinfo", {pdf});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(
                     "Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")),
                 qPrintable(info));
        QVERIFY(info.contains(QRegularExpression("Title:\\s+Consultas\\n")));

        const QString text = run("pdftotext", {"-layout", pdf, "-"});
        for (const char *expected :
             {"Relatório de Consultas Realizadas - Por data", "Data:", "31/08/2015",
              "Profissional:", "Dra. Ana Souza", "Hora:", "09:01", "09:03",
              "Paciente: ", "Paciente 3", "Total de atendimentos:"})
            QVERIFY2(text.contains(QString(expected)),
                     qPrintable(QString(expected) + " not in:\n" + text));
        QVERIFY(!text.contains("09:01:00"));
        QVERIFY(text.contains(QRegularExpression("Total de atendimentos:\\s+3")));

        const QString fonts = run("pdffonts", {pdf});
        QVERIFY2(fonts.contains("LiberationSans-Bold"), qPrintable(fonts));
        QVERIFY2(fonts.contains("URWBookman-Demi"), qPrintable(fonts));
    }

    void wordsStandWhereTheTemplatePlacesThem()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("consultas.pdf");
        auto data = consultations(1);
        std::unique_ptr<TQuickRep> report(consultationsReport(data.get()));
        exportPdf(*report, pdf);

        const QMultiHash<QString, QPointF> boxes = wordBoxes(pdf);

        // Title: left margin + 40.2 mm, below the 10.6 mm page header + 2.9 mm.
        QVERIFY(boxes.contains("Relatório"));
        QVERIFY(qAbs(boxes.value("Relatório").x() - millimetresToPoints(10.0 + 40.2)) < 1.0);
        const double titleTop = millimetresToPoints(10.0 + 10.6 + 2.9);
        QVERIFY(qAbs(boxes.value("Relatório").y() - titleTop) < 4.0);
        // Page number at the foot: 175.7 mm into the footer that ends at 287 mm.
        QVERIFY(boxes.contains("1"));
        QVERIFY(qAbs(boxes.value("1").x() - millimetresToPoints(10.0 + 175.7)) < 1.0);
        const double footerTop = millimetresToPoints(287.0 - 10.6 + 4.2);
        QVERIFY(qAbs(boxes.value("1").y() - footerTop) < 4.0);
    }

    void rendersToAPicture()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("consultas.pdf");
        auto data = consultations(2);
        std::unique_ptr<TQuickRep> report(consultationsReport(data.get()));
        exportPdf(*report, pdf);

        QCOMPARE(run("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, dir.filePath("page")}),
                 QString());
        const QImage page(dir.filePath("page.png"));
        QVERIFY(!page.isNull());
        // A4 at 50 dpi.
        QVERIFY(qAbs(page.width() - 413) <= 1);
        QVERIFY(qAbs(page.height() - 585) <= 1);
        auto inkIn = [&](double leftMm, double topMm, double widthMm, double heightMm) {
            const QRect area(qRound(leftMm * 50 / 25.4), qRound(topMm * 50 / 25.4),
                             qRound(widthMm * 50 / 25.4), qRound(heightMm * 50 / 25.4));
            int dark = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    dark += qGray(page.pixel(x, y)) < 128;
            }
            return dark;
        };
        QVERIFY(inkIn(50.0, 23.0, 100.0, 7.0) > 50);   // the title
        QVERIFY(inkIn(20.0, 48.0, 10.0, 5.0) > 5);     // "Data:" of the first record
        QCOMPARE(inkIn(0.0, 0.0, 210.0, 9.5), 0);      // the top margin
        QCOMPARE(inkIn(110.0, 160.0, 90.0, 100.0), 0); // below the summary
    }

    void everyPageIsWritten()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("consultas.pdf");
        auto data = consultations(20);
        std::unique_ptr<TQuickRep> report(consultationsReport(data.get()));

        exportPdf(*report, pdf);

        QVERIFY(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+3\\n")));
        const QString last = run("pdftotext", {"-f", "3", "-l", "3", "-layout", pdf, "-"});
        QVERIFY2(last.contains("Paciente 20"), qPrintable(last));
        QVERIFY(last.contains(QRegularExpression("Total de atendimentos:\\s+20")));
        QVERIFY(last.contains(QRegularExpression("31/08/2015\\s+3")));
    }

    void pagesPaintedOneAtATimeAreThoseOfTheWholeLayout_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("pages");
        QTest::newRow("consultations") << "consultations" << 3;
        QTest::newRow("page count in the footer, sub-details") << "counted" << 4;
        QTest::newRow("text split over pages and columns") << "split" << 4;
    }
    void pagesPaintedOneAtATimeAreThoseOfTheWholeLayout()
    {
        QFETCH(QString, fixture);
        QFETCH(int, pages);
        QTemporaryDir dir;
        std::unique_ptr<MemoryReportData> data;
        std::unique_ptr<TQuickRep> report;
        if (fixture == "split") {
            data = longText(230);
            report.reset(splitTextReport(data.get()));
        } else {
            data = consultations(20);
            report.reset(fixture == "counted" ? countedPagesReport(data.get())
                                              : consultationsReport(data.get()));
        }
        const ReportDocument document = layoutReport(*report);
        QCOMPARE(document.pages.size(), pages);
        const QString whole = dir.filePath("inteiro.pdf");
        const QString paged = dir.filePath("por-pagina.pdf");

        writePdf(document, whole);
        writePdf(*report, paged);

        QVERIFY(run("pdfinfo", {paged})
                    .contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))));
        const QString expected = pagesAndWords(whole);
        QVERIFY(expected.count("<word") > 20LL * pages);
        QCOMPARE(pagesAndWords(paged), expected);
        const QString last = run("pdftotext", {"-f", QString::number(pages), "-l",
                                               QString::number(pages), "-layout", paged, "-"});
        if (fixture == "counted")
            QVERIFY2(last.contains(QString("Página %1 de %1").arg(pages)), qPrintable(last));
        if (fixture == "split") {
            QVERIFY2(last.contains("Fim da receita"), qPrintable(last));
            QVERIFY(run("pdftotext", {paged, "-"}).contains("Linha 230 da receita"));
        }
    }

    void printerGetsThePageRangeItsUserChose_data()
    {
        QTest::addColumn<bool>("onePageAtATime");
        QTest::newRow("whole document") << false;
        QTest::newRow("one page at a time") << true;
    }
    void printerGetsThePageRangeItsUserChose()
    {
        QFETCH(bool, onePageAtATime);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("impresso.pdf");
        auto data = consultations(20);
        std::unique_ptr<TQuickRep> report(consultationsReport(data.get()));
        const ReportDocument document = layoutReport(*report);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        setUpDevice(printer, document);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);

        if (onePageAtATime)
            paintReport(*report, printer);
        else
            paintDocument(document, printer);

        QVERIFY(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\n")));
        const QString first = run("pdftotext", {"-f", "1", "-l", "1", "-layout", pdf, "-"});
        QVERIFY2(first.contains("Paciente 8"), qPrintable(first));
        QVERIFY(!first.contains("Paciente 7\n"));
        QVERIFY(first.contains(QRegularExpression("31/08/2015\\s+2")));
    }

    void unwritablePathRaisesAnError()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("no-such-folder/consultas.pdf");
        auto data = consultations(1);
        std::unique_ptr<TQuickRep> report(consultationsReport(data.get()));

        try {
            exportPdf(*report, pdf);
            QFAIL("no error raised");
        } catch (const InOutError &error) {
            QCOMPARE(error.message(),
                     QString("Não foi possível gravar o arquivo PDF \"%1\". A pasta "
                             "\"%2\" não existe. Crie essa pasta ou escolha "
                             "outro local.")
                         .arg(pdf, dir.filePath("no-such-folder")));
        }
        QVERIFY(!QFile::exists(pdf));
    }

    void previewShowsThePagesAtThePageWidth()
    {
        ScriptedDialogs dialogs;
        QWidget window;
        auto data = consultations(20);
        TQuickRep *report = consultationsReport(data.get(), &window);
        bool checked = false;
        dialogs.onModal([&](QDialog *shown) {
            auto *dialog = qobject_cast<ReportPreviewDialog *>(shown);
            if (!dialog)
                return 0;
            checked = true;
            [&] {
                QCOMPARE(dialog->parentWidget(), &window);
                QCOMPARE(dialog->windowTitle(), QString("Consultas"));
                auto *preview = dialog->findChild<ReportPageView *>();
                QVERIFY(preview);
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
        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::ReportPreviewDialog"});
    }

    void previewPaintsThePagesInSightAndMovesBetweenThem()
    {
        ScriptedDialogs dialogs;
        QWidget window;
        auto data = consultations(20);
        TQuickRep *report = consultationsReport(data.get(), &window);
        bool checked = false;
        dialogs.onModal([&](QDialog *shown) {
            auto *dialog = qobject_cast<ReportPreviewDialog *>(shown);
            checked = true;
            [&] {
                QVERIFY(dialog);
                dialog->show();
                ReportPageView *view = dialog->pageView();
                auto *number = dialog->findChild<QSpinBox *>("pageNumber");
                QVERIFY(number);
                QCOMPARE(view->pageCount(), 3);
                QCOMPARE(number->maximum(), 3);
                // Dark pixels on the white sheet: the page's text is painted.
                auto inkShown = [&] {
                    const QImage image = view->viewport()->grab().toImage();
                    int dark = 0;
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
                for (const Step &step : {Step{"lastPageAction", 3}, Step{"prevPageAction", 2},
                                         Step{"firstPageAction", 1}, Step{"nextPageAction", 2}}) {
                    dialog->findChild<QAction *>(step.action)->trigger();
                    QCOMPARE(view->currentPage(), step.page);
                    QCOMPARE(number->value(), step.page);
                    QVERIFY(inkShown() > 50);
                }
                number->setValue(3);
                QCOMPARE(view->currentPage(), 3);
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
        ReportPageView::ZoomMode mode = ReportPageView::FitInView;
        double zoom = 0.0;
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
            shown->done(0);
            return 0;
        });

        previewReport(*consultationsReport(data.get(), &window), &window);

        QCOMPARE(size, screen * 0.9);
        QCOMPARE(mode, ReportPageView::FitToWidth);

        dialogs.onModal([&](QDialog *shown) {
            look(shown);
            return 0;
        });
        previewReport(*consultationsReport(data.get(), &window), &window);

        QCOMPARE(size, QSize(640, 480));
        QCOMPARE(mode, ReportPageView::CustomZoom);
        QCOMPARE(zoom, 1.5);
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
        if (!answer.isEmpty())
            dialogs.answerFile(dir.filePath(answer));
        auto data = consultations(2);
        std::unique_ptr<TQuickRep> report(consultationsReport(data.get()));
        dialogs.onModal([](QDialog *shown) {
            qobject_cast<ReportPreviewDialog *>(shown)->savePdfAction()->trigger();
            return 0;
        });

        previewReport(*report, nullptr);

        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::SaveFile),
                 QStringList{"Arquivos PDF (*.pdf)"});
        QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 written.isEmpty() ? QStringList() : QStringList{written});
        if (!written.isEmpty()) {
            const QString text = run("pdftotext", {dir.filePath(written), "-"});
            QVERIFY(text.contains("Paciente 2"));
        }
    }

    void anExistingFileIsReplacedOnlyAfterAsking_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("asked");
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
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("antigo");
        }
        ScriptedDialogs dialogs;
        dialogs.answerFile(dir.filePath(answer));
        dialogs.answerQuestion(replace);
        auto data = consultations(2);
        std::unique_ptr<TQuickRep> report(consultationsReport(data.get()));
        dialogs.onModal([](QDialog *shown) {
            qobject_cast<ReportPreviewDialog *>(shown)->savePdfAction()->trigger();
            return 0;
        });

        previewReport(*report, nullptr);

        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Question),
                 asked ? QStringList{QString("O arquivo \"%1\" já existe. Deseja substituí-lo?")
                                         .arg(existing)}
                       : QStringList());
        QVERIFY(dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"relatorio.pdf"});
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll() == "antigo", !replace);
    }

    void savePdfFailureShowsTheError()
    {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        const QString path = dir.filePath("missing/relatorio.pdf");
        dialogs.answerFile(path);
        auto data = consultations(1);
        std::unique_ptr<TQuickRep> report(consultationsReport(data.get()));
        dialogs.onModal([](QDialog *shown) {
            qobject_cast<ReportPreviewDialog *>(shown)->savePdfAction()->trigger();
            return 0;
        });

        previewReport(*report, nullptr);

        const QStringList errors = dialogs.texts(ScriptedDialogs::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(
                     QString("Não foi possível gravar o arquivo PDF \"%1\". A pasta ").arg(path)),
                 qPrintable(errors.first()));
    }

    void previewOfAReportWithAnUnknownFieldRaisesBeforeShowing()
    {
        ScriptedDialogs dialogs;
        auto data = consultations(1);
        std::unique_ptr<TQuickRep> report(consultationsReport(data.get()));
        report->element<TQRDBText>("QRDBText2")->DataField = "paciente";

        QVERIFY_THROWS_EXCEPTION(DatabaseError, previewReport(*report, nullptr));
        QVERIFY(dialogs.shown().isEmpty());
    }
};

QTEST_MAIN(TestReportPdf)
#include "test_report_pdf.moc"
