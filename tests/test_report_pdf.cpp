// Writing laid-out pages into PDF files, read back with poppler's tools: what the report engine
// does alone, with no window and no data layer.
#include "clock.h"
#include "consultations_by_date_report.h"
#include "core_test_globals.h"
#include "errors.h"
#include "mailing_labels_report.h"
#include "memory_report_data.h"
#include "report_checks.h"
#include "report_fonts.h"
#include "report_layout.h"
#include "report_painter.h"
#include "report_template.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

// Word positions come back from pdftotext in points, 72 to the inch, while the layout is in
// millimetres, 25.4 to the inch. An A4 width of 210 mm gives 595.3 points.
double millimetresToPoints(double mm)
{
    return mm * 72.0 / 25.4;
}

/// The program's consultations by date on the rows, with a title of the test's own (its window
/// gives it none), to see the title reach the file.
std::unique_ptr<TForm23> consultationsReport(ReportData &rows)
{
    // The form is handed back whole, and the callers keep it in a variable for as long as they use
    // the QuickRep1 pointer they take from it.
    auto form = std::make_unique<TForm23>(rows);
    form->QuickRep1->ReportTitle = "Consultas";
    return form;
}

/// The word boxes of a PDF page, as pdftotext -bbox gives them: word → (xMin, yMin) in points.
QMultiHash<QString, QPointF> wordBoxes(const QString &pdf)
{
    // Page 1 alone is asked for, and the closing dash sends the result to standard output instead
    // of a file beside the PDF.
    const QString html = runTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    // Static, so the pattern is compiled once. It captures xMin, yMin and the word; the text is
    // taken as it stands in the HTML, with no entities decoded.
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    // A word can stand on a page several times, so a multi-hash keeps all its boxes. For such a
    // word value() gives the box inserted last, the last one pdftotext lists.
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
    // With no page range the whole file is read, so two files can be compared as plain strings: a
    // word moved, missing or in another order makes the strings differ.
    const QString html = runTool("pdftotext", {"-bbox", pdf, "-"});
    QStringList kept;
    for (const QString &line : html.split('\n')) {
        const QString trimmed = line.trimmed();
        // The head of the HTML carries the title and other details of the file. Keeping just the
        // page and word lines leaves sizes, positions and text to compare.
        if (trimmed.startsWith("<page") || trimmed.startsWith("<word"))
            kept.append(trimmed);
    }
    return kept.join('\n');
}

/// Puts "Página N de M" at the report's foot and a line after each record: the page count must
/// be known before the first page is painted.
void countPages(TQuickRep &report)
{
    // The extra 10.6 mm band lengthens the report: the same 20 consultations that fill three pages
    // without it are expected to fill four.
    report.addSubDetail("QRSubDetail1", 10.6)
        ->addLabel("QRLabel7", "Observações: nenhuma", 10.6, 2.0);
    // The footer is looked up by name, so the report must already have a band called
    // PageFooterBand1 when this runs.
    report.band("PageFooterBand1")
        ->addExpr(
            "QRExpr1",
            [](const ReportContext &page) {
                // The text is made from the context of the page being printed, so the last of four
                // pages reads "Página 4 de 4".
                return QString("Página %1 de %2").arg(page.pageNumber).arg(page.pageCount);
            },
            80.0, 4.2);
}

/// One record whose long text runs over several pages, in two columns with a header on each.
TQuickRep *splitTextReport(ReportData *data, QObject *parent = nullptr)
{
    // Without a parent the caller owns the report and must delete it; the test that uses it puts
    // it in a unique_ptr.
    auto *report = new TQuickRep(parent);
    report->DataSet = data;
    report->Columns = 2;
    report->ColumnSpace = 10.0;
    report->addBand(TQRBand::rbPageHeader, "PageHeaderBand1", 12.0)
        ->addLabel("QRLabel1", "Receituário", 70.0, 2.0, arialFont(14, true), 7.0);
    report->addBand(TQRBand::rbColumnHeader, "ColumnHeaderBand1", 8.0)
        ->addLabel("QRLabel2", "Prescrição", 2.0, 1.0);
    // The band reads the column "nome", the name longText gives its single column. With one record
    // in the data, the page breaks come from this text and not from a run of records.
    auto *text = report->addBand(TQRBand::rbDetail, "DetailBand1", 20.0)
                     ->addDBText("QRDBText1", data, "nome", 2.0, 2.0, bookmanFont(12), 10.0);
    // Without stretching the text would be held to its box and there would be nothing to carry
    // over to the next column or page.
    text->AutoStretch = true;
    report->addBand(TQRBand::rbSummary, "SummaryBand1", 10.0)
        ->addLabel("QRLabel3", "Fim da receita", 2.0, 2.0, bookmanFont(12, true));
    report->addBand(TQRBand::rbPageFooter, "PageFooterBand1", 10.0)
        ->addSysData("QRSysData1", TQRSysData::qrsPageNumber, 175.7, 4.2);
    return report;
}

// Makes one row with one value: the numbered lines joined by CR LF, as a single long text.
// Counting starts at 1, so longText(230) ends with "Linha 230 da receita", the line the split test
// looks for to know that nothing was lost at the end.
std::unique_ptr<MemoryReportData> longText(int lines)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text.append(QString("Linha %1 da receita").arg(i));
    return std::make_unique<MemoryReportData>(QStringList{"nome"},
                                              QList<QVariantList>{{text.join("\r\n")}});
}

/// What poppler says of a file while drawing it: empty for a file it reads without trouble.
QString popplerComplaints(const QString &pdf, const QString &pictures)
{
    // Besides returning the complaints, this leaves one grey picture per page on disk, named from
    // the prefix in pictures: "ours" gives ours-1.pgm for the first page of a two-page file. The
    // pixel checks read that picture afterwards, so this call has to come before them.
    QProcess process;
    process.start("pdftoppm", {"-r", "50", "-gray", pdf, pictures});
    // False also when the program could not be started, so a machine without pdftoppm gives a
    // failure text and not an empty, successful answer.
    if (!process.waitForFinished(30000))
        return "pdftoppm did not finish";
    // Both signs of trouble are joined: what was written to standard error, and the exit code when
    // it is not zero. A file passes when neither adds anything.
    return QString::fromLocal8Bit(process.readAllStandardError()) +
           (process.exitCode() == 0 ? QString() : QString("exit code %1").arg(process.exitCode()));
}

// Counts the pixels of the area darker than mid-grey. The area must lie inside the image, since
// pixel() is called for each of its points without a check.
qsizetype darkPixels(const QImage &image, const QRect &area)
{
    qsizetype dark = 0;
    // The bounds are inclusive because QRect's bottom() is top + height - 1; a rectangle 10 pixels
    // high is read in exactly 10 rows.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    return dark;
}

/// A millimetre rectangle in the pixels of a page drawn at 50 dpi.
QRect at50Dpi(const QRectF &mm)
{
    // About 1.97 pixels to the millimetre. The box {150, 60, 40, 16} becomes x 295, y 118, 79 wide
    // and 31 high. Position and size are rounded separately, so an edge can be a pixel off, and
    // the checks keep some distance from the box edges where the result must be zero.
    const double scale = 50.0 / 25.4;
    return QRect(qRound(mm.x() * scale), qRound(mm.y() * scale), qRound(mm.width() * scale),
                 qRound(mm.height() * scale));
}

// Builds a text item by hand, as a laid-out page would hold it, so that painting can be tested
// without a report or its layout. A line break in the text starts a new entry in lines; no
// wrapping is done here.
ReportItem textItem(const QString &text, const QRectF &rect, const QFont &font)
{
    ReportItem item;
    item.font = font;
    item.lines = text.split('\n');
    item.rect = rect;
    // The metrics are taken on the layout device, so they come in its units, LayoutDpi to the
    // inch. The two conversions below turn them into millimetres, the unit of rect; metrics of
    // another device would put the lines at the wrong distance.
    const QFontMetricsF metrics(font, &layoutDevice());
    item.lineHeight = metrics.lineSpacing() * 25.4 / LayoutDpi;
    item.ascent = metrics.ascent() * 25.4 / LayoutDpi;
    return item;
}

// The rectangle is in millimetres. With stretch the picture is scaled to it; without, the picture
// keeps its own size and the rectangle cuts it.
ReportItem pictureItem(const QImage &image, const QRectF &rect, bool stretch)
{
    ReportItem item;
    item.kind = ReportItem::Image;
    item.image = image;
    item.rect = rect;
    item.stretch = stretch;
    return item;
}

/// Two A4 pages of what a report prints: accented text in two fonts, a right-aligned and a
/// centred text, a text cut at its box, a picture stretched to its box and one at its own size,
/// cut at its box.
ReportDocument pagesOfEveryKind(const QImage &red, const QImage &translucentBlue)
{
    ReportDocument document;
    document.title = "Relatório de Conceição";
    document.pageSize = QSizeF(210.0, 297.0);
    ReportPage first;
    first.items.append(
        textItem("Maria da Conceição Araújo", {20.0, 20.0, 120.0, 6.0}, arialFont(12)));
    // The line break makes two lines in one 12 mm box, which exercises lineHeight as well as the
    // accents and the long dash.
    first.items.append(textItem("Avenida São João, 1500 — Ação\nSegunda linha: AVATAR Wolf",
                                {20.0, 30.0, 150.0, 12.0}, arialFont(10, true)));
    // The box runs from 120 to 190 mm, so the right edge of "12" must come out at 190 mm; the test
    // measures it there.
    ReportItem right = textItem("Total: 12", {120.0, 50.0, 70.0, 6.0}, arialFont(10));
    right.alignment = Qt::AlignRight;
    first.items.append(right);
    ReportItem centred = textItem("Centro", {20.0, 60.0, 170.0, 6.0}, arialFont(10));
    centred.alignment = Qt::AlignHCenter;
    first.items.append(centred);
    // Glyphs built of others (letter and accent), with no other use of their letters.
    first.items.append(textItem("ÊÛ", {150.0, 60.0, 40.0, 16.0}, arialFont(36)));
    // A row of wide capitals at 14 points is much longer than its 30 mm box, which ends at 50 mm.
    // Any ink to the right of that shows that the clip was not applied.
    ReportItem cut = textItem("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", {20.0, 70.0, 30.0, 8.0},
                              arialFont(14, true));
    cut.clip = true;
    first.items.append(cut);
    first.items.append(pictureItem(red, {20.0, 100.0, 60.0, 30.0}, true));
    // At 96 dpi the picture's 100 pixels would measure about 26.5 mm, so the 10 mm box shows just
    // a corner of it. Its translucency also makes the file carry a transparency mask.
    first.items.append(pictureItem(translucentBlue, {100.0, 100.0, 10.0, 10.0}, false));
    ReportPage second;
    second.number = 2;
    second.items.append(
        textItem("Observações: ação, atenção, coração", {20.0, 20.0, 170.0, 6.0}, arialFont(10)));
    // The red picture returns on the second page at another size, so the listing of images must
    // show it for page 2 too.
    second.items.append(pictureItem(red, {20.0, 40.0, 30.0, 15.0}, true));
    // URW's OpenType face, of CFF outlines (its Type 1 twin is the plain family name's).
    second.items.append(textItem("Prescrição: três vezes ao dia", {20.0, 70.0, 170.0, 8.0},
                                 reportFont({"URW Bookman [UKWN]"}, 14)));
    document.pages = {first, second};
    return document;
}

} // namespace

// Checks the report engine through its output: a report built over rows in memory is laid out,
// painted into a PDF in the test's own temporary folder, and read back with pdfinfo, pdftotext,
// pdffonts, pdfimages or pdftoppm. Expected positions are worked out from the template's
// millimetres. QtTest runs init and cleanup around each test and each row of its data, so no test
// inherits the globals of another.
class TestReportPdf : public QObject {
    Q_OBJECT

    std::optional<CoreTestGlobals> m_globals;

private slots:
    void init()
    {
        m_globals.emplace();
        // The clock stands still at a known evening, so a date printed from it is the same on
        // whatever day the tests run.
        setClock([] { return QDateTime(QDate(2015, 8, 31), QTime(18, 0)); });
    }
    // Runs after a failed or skipped test as well, which is why the globals are dropped here and
    // not at the end of each test.
    void cleanup() { m_globals.reset(); }

    void writesAnA4PdfThatReadsBack()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("consultas.pdf");
        // Declared before the form, so that it is destroyed after it: the report reads its rows
        // from here.
        auto data = consultations(3);
        const std::unique_ptr<TForm23> form = consultationsReport(*data);
        TQuickRep *report = form->QuickRep1;

        exportPdf(*report, pdf);

        const QString info = runTool("pdfinfo", {pdf});
        // The line break in the pattern closes the number; without it "1" would also accept 10 or
        // 12 pages.
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        // A4 is 595.28 by 841.89 points. Depending on how the size is rounded, the height starts
        // with 841 or 842, and both are accepted.
        QVERIFY2(info.contains(QRegularExpression(
                     "Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")),
                 qPrintable(info));
        QVERIFY(info.contains(QRegularExpression("Title:\\s+Consultas\\n")));

        const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
        for (const char *expected :
             {"Relatório de Consultas Realizadas - Por data", "Data:", "31/08/2015",
              "Profissional:", "Dra. Ana Souza", "Hora:", "09:01", "09:03",
              "Paciente: ", "Paciente 3", "Total de atendimentos:"})
            QVERIFY2(text.contains(QString(expected)),
                     qPrintable(QString(expected) + " not in:\n" + text));
        // Times are printed to the minute; the check above for "09:01" would also pass with the
        // seconds printed.
        QVERIFY(!text.contains("09:01:00"));
        QVERIFY(text.contains(QRegularExpression("Total de atendimentos:\\s+3")));

        const QString fonts = runTool("pdffonts", {pdf});
        // A search inside the list, because an embedded subset has a tag of letters in front of
        // the font's name.
        QVERIFY2(fonts.contains("LiberationSans-Bold"), qPrintable(fonts));
    }

    void wordsStandWhereTheTemplatePlacesThem()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("consultas.pdf");
        auto data = consultations(1);
        const std::unique_ptr<TForm23> form = consultationsReport(*data);
        TQuickRep *report = form->QuickRep1;
        exportPdf(*report, pdf);

        const QMultiHash<QString, QPointF> boxes = wordBoxes(pdf);

        // Title: left margin + 40.2 mm, below the 10.6 mm page header + 2.9 mm.
        QVERIFY(boxes.contains("Relatório"));
        // 50.2 mm is 142.3 points. The tolerance of one point is about a third of a millimetre.
        QVERIFY(qAbs(boxes.value("Relatório").x() - millimetresToPoints(10.0 + 40.2)) < 1.0);
        // 23.5 mm, or 66.6 points. The height gets a wider tolerance than the side, since the top
        // that poppler reports for a word depends on the font's ascent and not just on the box.
        const double titleTop = millimetresToPoints(10.0 + 10.6 + 2.9);
        QVERIFY(qAbs(boxes.value("Relatório").y() - titleTop) < 4.0);
        // Page number at the foot: 175.7 mm into the footer that ends at 287 mm.
        QVERIFY(boxes.contains("1"));
        // The count of one consultation can put another "1" on the page. The box compared is the
        // last one listed, which must be the page number, at 185.7 mm or 526.4 points.
        QVERIFY(qAbs(boxes.value("1").x() - millimetresToPoints(10.0 + 175.7)) < 1.0);
        const double footerTop = millimetresToPoints(287.0 - 10.6 + 4.2);
        QVERIFY(qAbs(boxes.value("1").y() - footerTop) < 4.0);
    }

    void rendersToAPicture()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("consultas.pdf");
        auto data = consultations(2);
        const std::unique_ptr<TForm23> form = consultationsReport(*data);
        TQuickRep *report = form->QuickRep1;
        exportPdf(*report, pdf);

        // With -singlefile the picture is called page.png, without a page number. Output from the
        // tool would mean trouble, so it must be empty.
        QCOMPARE(
            runTool("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, dir.filePath("page")}),
            QString());
        const QImage page(dir.filePath("page.png"));
        QVERIFY(!page.isNull());
        // A4 at 50 dpi.
        QVERIFY(qAbs(page.width() - 413) <= 1);
        // 210 by 297 mm at 50 dpi is 413.4 by 584.6 pixels; one pixel either way allows for the
        // rounding.
        QVERIFY(qAbs(page.height() - 585) <= 1);
        // Takes millimetres from the page's top left corner and counts dark pixels there, so the
        // checks below can use the template's own measures.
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
        // The margin is 10 mm; stopping at 9.5 keeps the soft edge of anything printed right at
        // the margin out of the count.
        QCOMPARE(inkIn(0.0, 0.0, 210.0, 9.5), 0);      // the top margin
        QCOMPARE(inkIn(110.0, 160.0, 90.0, 100.0), 0); // below the summary
    }

    void everyPageIsWritten()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("consultas.pdf");
        auto data = consultations(20);
        const std::unique_ptr<TForm23> form = consultationsReport(*data);
        TQuickRep *report = form->QuickRep1;

        exportPdf(*report, pdf);

        QVERIFY(runTool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+3\\n")));
        // The last patient, the total and page number 3 must all be on the third page, which shows
        // that the records ran on to the end and that the total counted all 20.
        const QString last = runTool("pdftotext", {"-f", "3", "-l", "3", "-layout", pdf, "-"});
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
    // The same report is written in two ways: laid out whole and then painted, and painted while
    // it is laid out, page by page. Both files must hold the same pages and the same words in the
    // same places.
    void pagesPaintedOneAtATimeAreThoseOfTheWholeLayout()
    {
        QFETCH(QString, fixture);
        QFETCH(int, pages);
        QTemporaryDir dir;
        // The order matters on the way out: locals are destroyed in reverse, so the reports go
        // before the data they read.
        std::unique_ptr<MemoryReportData> data;
        std::unique_ptr<TForm23> form;
        std::unique_ptr<TQuickRep> split;
        TQuickRep *report = nullptr;
        if (fixture == "split") {
            data = longText(230);
            split.reset(splitTextReport(data.get()));
            report = split.get();
        } else {
            data = consultations(20);
            form = consultationsReport(*data);
            report = form->QuickRep1;
            if (fixture == "counted")
                countPages(*report);
        }
        const ReportDocument document = layoutReport(*report);
        QCOMPARE(document.pages.size(), pages);
        const QString whole = dir.filePath("inteiro.pdf");
        const QString paged = dir.filePath("por-pagina.pdf");

        writePdf(document, whole);
        // This overload takes the report itself and not the finished document, so the page count
        // in the footer has to be found some other way than by counting pages already held.
        writePdf(*report, paged);

        QVERIFY(runTool("pdfinfo", {paged})
                    .contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))));
        const QString expected = pagesAndWords(whole);
        // Two empty results would also be equal. Asking for more than 20 words a page, over 80 for
        // four pages, makes sure there is something to compare.
        QVERIFY(expected.count("<word") > 20LL * pages);
        QCOMPARE(pagesAndWords(paged), expected);
        const QString last = runTool("pdftotext", {"-f", QString::number(pages), "-l",
                                                   QString::number(pages), "-layout", paged, "-"});
        // Both places are marked %1, so one arg() fills them with the same number: "Página 4 de
        // 4".
        if (fixture == "counted")
            QVERIFY2(last.contains(QString("Página %1 de %1").arg(pages)), qPrintable(last));
        if (fixture == "split") {
            QVERIFY2(last.contains("Fim da receita"), qPrintable(last));
            // Searched in the whole file, since the text may end on an earlier page than the
            // summary.
            QVERIFY(runTool("pdftotext", {paged, "-"}).contains("Linha 230 da receita"));
            // Bookman comes out as its metric twin, bold as its bold face.
            const QString fonts = runTool("pdffonts", {paged});
            QVERIFY2(fonts.contains("URWBookman-Light"), qPrintable(fonts));
            QVERIFY2(fonts.contains("URWBookman-Demi"), qPrintable(fonts));
        }
    }

    void onlyThePagesOfTheRangeArePainted_data()
    {
        QTest::addColumn<bool>("onePageAtATime");
        QTest::newRow("whole document") << false;
        QTest::newRow("one page at a time") << true;
    }
    void onlyThePagesOfTheRangeArePainted()
    {
        QFETCH(bool, onePageAtATime);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("impresso.pdf");
        auto data = consultations(20);
        const std::unique_ptr<TForm23> form = consultationsReport(*data);
        TQuickRep *report = form->QuickRep1;
        // Laid out in full for both rows, because setUpDevice takes the document even when the
        // pages are painted one at a time.
        const ReportDocument document = layoutReport(*report);
        {
            // The inner block ends the writer's life before the file is read: the PDF is complete
            // once the writer is gone.
            QPdfWriter writer(pdf);
            setUpDevice(writer, document);
            if (onePageAtATime)
                paintReport(*report, writer, {2, 3});
            else
                paintDocument(document, writer, {2, 3});
        }

        // The range counts from 1 and includes both ends: 2 to 3 of the three pages gives two
        // pages.
        QVERIFY(runTool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\n")));
        const QString first = runTool("pdftotext", {"-f", "1", "-l", "1", "-layout", pdf, "-"});
        QVERIFY2(first.contains("Paciente 8"), qPrintable(first));
        // With seven patients on page 1, the eighth opens page 2. Finding the seventh here would
        // mean that the range started too early.
        QVERIFY(!first.contains("Paciente 7\n"));
        // The page keeps its number in the report, 2, although it is the first in this file.
        QVERIFY(first.contains(QRegularExpression("31/08/2015\\s+2")));
    }

    void pagesOfEveryKindReadBack()
    {
        QTemporaryDir dir;
        QImage red(120, 60, QImage::Format_RGB32);
        red.fill(QColor(220, 0, 0));
        // The alpha of 200 makes the blue translucent. On white paper it comes to about (55, 55,
        // 212), still dark enough for darkPixels to count.
        QImage blue(100, 100, QImage::Format_ARGB32);
        blue.fill(QColor(0, 0, 200, 200));
        const ReportDocument document = pagesOfEveryKind(red, blue);
        const QString pdf = dir.filePath("paginas.pdf");

        writePdf(document, pdf);

        QCOMPARE(pdfComplaints(pdf), QString());
        // The pictures drawn here are used again below for counting pixels.
        QCOMPARE(popplerComplaints(pdf, dir.filePath("ours")), QString());
        const QString info = runTool("pdfinfo", {pdf});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2\\n")), qPrintable(info));
        QVERIFY(info.contains(
            QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts \\(A4\\)")));
        QVERIFY2(info.contains("Title:           Relatório de Conceição\n"), qPrintable(info));
        const QStringList values{"Maria da Conceição Araújo", "Avenida São João, 1500 — Ação",
                                 "Total: 12", "Observações: ação, atenção, coração",
                                 "Prescrição: três vezes ao dia"};
        const QString text = runTool("pdftotext", {pdf, "-"});
        for (const QString &expected : values)
            QVERIFY2(text.contains(expected), qPrintable(text));
        keepForChecks(pdf, "paginas-de-todo-tipo", values);
        // Only the glyphs used are embedded: each whole font is some hundred kilobytes.
        const QString fonts = runTool("pdffonts", {pdf});
        // The name must be followed by spaces, so the plain LiberationSans is not satisfied by the
        // bold line. The closing "yes" is the column that says the font is embedded.
        for (const char *font : {"LiberationSans-Bold", "LiberationSans", "URWBookman-Light"})
            QVERIFY2(fonts.contains(QRegularExpression(QString("%1\\s+CID TrueType\\s+"
                                                               "Identity-H\\s+yes")
                                                           .arg(font))),
                     qPrintable(fonts));
        QVERIFY2(QFileInfo(pdf).size() < 60LL * 1024,
                 qPrintable(QString::number(QFileInfo(pdf).size())));
        const QString images = runTool("pdfimages", {"-list", pdf});
        QVERIFY2(images.contains(QRegularExpression("\\n\\s+1\\s+0\\s+image\\s+120\\s+60\\s+rgb")),
                 qPrintable(images));
        // The translucency is stored as a mask of its own, at the picture's full 100 by 100 pixels
        // even though the page shows just a part.
        QVERIFY2(images.contains(QRegularExpression("\\n\\s+1\\s+\\d\\s+smask\\s+100\\s+100")),
                 qPrintable(images));
        QVERIFY2(images.contains(QRegularExpression("\\n\\s+2\\s+\\d\\s+image\\s+120\\s+60")),
                 qPrintable(images));

        const QImage page(dir.filePath("ours-1.pgm"));
        QVERIFY(darkPixels(page, page.rect()) > 500);
        // Both accented capitals, each glyph built of a letter and an accent, are drawn.
        QVERIFY(darkPixels(page, at50Dpi({150.0, 60.0, 40.0, 16.0})) > 200);
        // The stretched picture fills its box, the other one its own size (10 mm at 96 dpi is
        // 38 pixels, less than its 100) and no more: nothing past its box.
        QVERIFY(darkPixels(page, at50Dpi({20.5, 100.5, 59.0, 29.0})) > 0.95 * 58 * 57);
        QVERIFY(darkPixels(page, at50Dpi({100.5, 100.5, 9.0, 9.0})) > 0);
        // The box ends at 110 mm, and the uncut picture would reach about 126 mm. The strip from
        // 111 to 121 mm therefore stays white only if the cut works.
        QCOMPARE(darkPixels(page, at50Dpi({111.0, 98.0, 10.0, 15.0})), 0);
        // The cut text stops at its box.
        QVERIFY(darkPixels(page, at50Dpi({20.0, 70.0, 29.0, 8.0})) > 50);
        QCOMPARE(darkPixels(page, at50Dpi({51.0, 68.0, 30.0, 12.0})), 0);
        // The right-aligned text ends at its box's right edge.
        const QString words = runTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
        // Matches the whole word "12" and captures its right edge, since the left edge would
        // depend on the width of the text.
        const QRegularExpressionMatch total =
            QRegularExpression(R"re(xMax="([\d.]+)" yMax="[\d.]+">12</word>)re").match(words);
        QVERIFY2(total.hasMatch(), qPrintable(words));
        QVERIFY2(qAbs(total.captured(1).toDouble() - millimetresToPoints(190.0)) < 0.5,
                 qPrintable(total.captured(1)));
    }

    void textReadsBackAsPrinted_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readBack");
        const QString name = "João da Conceição Araújo, Avenida São Sebastião";
        QTest::newRow("accents composed") << name << name;
        // The value is given decomposed, each accent a character after its letter, but must read
        // back like the composed name.
        QTest::newRow("accents as separate marks, as pasted from elsewhere")
            << name.normalized(QString::NormalizationForm_D) << name;
        // The words hold fi, fl, ffi and ffl. Drawn as a single glyph, each must still read back
        // as separate letters, or a search in the PDF would miss the word.
        const QString ligatures = "Fluconazol 150 mg, fisioterapia, flúor, suffixo, affluência";
        QTest::newRow("words the font draws with ligatures") << ligatures << ligatures;
        // No font of the machine draws these: they print as "�" and read back as it, never as
        // some other character of the font.
        QTest::newRow("characters without a glyph")
            << QString::fromUtf8("Paciente \u5c71\u7530 \u592a\u90ce fim")
            << QString::fromUtf8("Paciente \ufffd\ufffd \ufffd\ufffd fim");
    }
    void textReadsBackAsPrinted()
    {
        QFETCH(QString, value);
        QFETCH(QString, readBack);
        // With a Japanese font installed the characters would be drawn as themselves, and the
        // expected replacement marks would not appear.
        if (QString(QTest::currentDataTag()).contains("glyph") &&
            !QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
            QSKIP("this machine has a font that draws the Japanese name");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("texto.pdf");
        MemoryReportData data({"nome"}, {{value}});
        TQuickRep report;
        report.DataSet = &data;
        auto *band = report.addBand(TQRBand::rbDetail, "DetailBand1", 10.0);
        // The same field is printed twice, in the default font and in bold Bookman, so the value
        // is expected twice in the text.
        band->addDBText("QRDBText1", &data, "nome", 10.0, 2.0);
        band->addDBText("QRDBText2", &data, "nome", 10.0, 6.0, bookmanFont(12, true));

        exportPdf(report, pdf);

        QCOMPARE(pdfComplaints(pdf), QString());
        // Composed before comparing, because the reader may give an accent apart from its letter.
        const QString text =
            runTool("pdftotext", {pdf, "-"}).normalized(QString::NormalizationForm_C);
        QCOMPARE(text.count(readBack), 2);
        // The row without glyphs has four marks, so eight are expected in the two lines; the other
        // rows must have none.
        QVERIFY2(text.count(QChar::ReplacementCharacter) ==
                     2 * readBack.count(QChar::ReplacementCharacter),
                 qPrintable(text));
        // The file's name is the row's tag up to its first comma, with hyphens for spaces:
        // "accents-as-separate-marks" for the second row.
        keepForChecks(
            pdf, "texto-" + QString(QTest::currentDataTag()).section(',', 0, 0).replace(' ', '-'),
            {readBack});
    }

    void labelsOfAnEmptyRegisterAreAValidFile()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("etiquetas.pdf");
        // Column names without a single row. The report must still give one page, since a PDF
        // without pages would not be a valid file.
        MemoryReportData none({"nome", "rua", "bairro", "cep", "cidade"});
        TForm19 labels(none);

        exportPdf(*labels.QuickRep1, pdf);

        QCOMPARE(pdfComplaints(pdf), QString());
        QVERIFY(runTool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
        keepForChecks(pdf, "etiquetas-sem-pacientes", {});
    }

    void unwritablePathRaisesAnError()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("no-such-folder/consultas.pdf");
        auto data = consultations(1);
        const std::unique_ptr<TForm23> form = consultationsReport(*data);
        TQuickRep *report = form->QuickRep1;

        // QFAIL leaves the test when exportPdf returns normally. An exception of another type is
        // not caught here and fails the test as well.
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
        // A failed export must leave nothing behind at the path.
        QVERIFY(!QFile::exists(pdf));
    }
};

// Makes the application object that Qt needs before fonts are used, then runs the private slots.
// The .moc file is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestReportPdf)
#include "test_report_pdf.moc"
