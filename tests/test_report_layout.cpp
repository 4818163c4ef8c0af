/*
 * Checks how banded reports are laid out on pages, with positions in millimetres from the page's
 * corner. Small reports are built over rows in memory and laid out, and their placed bands and
 * items are then looked up by name. The expected positions are sums from the default page: with 10
 * mm margins the bands start at 10, end at 200 on the right and at 287 at the foot. Further tests
 * compare pages delivered one by one with those of the whole layout, and the last ones cover
 * fonts, masks and the rows in memory. A report refers to its data by pointer, so the data must
 * stay alive while the report is laid out.
 */
#include "clock.h"
#include "core_test_globals.h"
#include "errors.h"
#include "memory_report_data.h"
#include "report_fonts.h"
#include "report_layout.h"
#include "report_mask.h"
#include "report_template.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <ctime>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

// In millimetres. It absorbs the rounding of sums such as 10.0 + 2 * 10.6, and is far smaller than
// the distances the tests tell apart.
constexpr double Tolerance = 0.001;

bool near(double a, double b, double tolerance = Tolerance)
{
    return std::abs(a - b) <= tolerance;
}

// In the order the bands were placed, with a name repeated for each time its band was printed.
QStringList bandNames(const ReportPage &page)
{
    QStringList names;
    for (const PlacedBand &band : page.bands)
        names.append(band.name);
    return names;
}

// An element appears once for each time its band was printed on the page, so callers that use
// first() rely on at least one match.
QList<ReportItem> itemsOf(const ReportPage &page, const QString &element)
{
    QList<ReportItem> found;
    for (const ReportItem &item : page.items) {
        if (item.element == element)
            found.append(item);
    }
    return found;
}

// Goes through the pages in order. A text split over two pages gives two entries, one for each
// part.
QStringList textsOf(const ReportDocument &document, const QString &element)
{
    QStringList texts;
    for (const ReportPage &page : document.pages) {
        for (const ReportItem &item : itemsOf(page, element))
            texts.append(item.text());
    }
    return texts;
}

// Gives the first band of that name on the page. Without a match the result is a default band, so
// a test of its position fails instead of crashing.
PlacedBand bandOf(const ReportPage &page, const QString &name)
{
    for (const PlacedBand &band : page.bands) {
        if (band.name == name)
            return band;
    }
    return {};
}

/// Width of a line as the layout measures it: at the fixed layout resolution, in millimetres.
double measuredWidth(const QFont &font, const QString &text)
{
    // A font's width depends on the device it is measured on, so the image only lends its
    // resolution. An inch is 0.0254 m, hence the dots per metre; the way back is 25.4 mm for each
    // LayoutDpi dots.
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(qRound(LayoutDpi / 0.0254));
    device.setDotsPerMeterY(qRound(LayoutDpi / 0.0254));
    return QFontMetricsF(font, &device).horizontalAdvance(text) * 25.4 / LayoutDpi;
}

// Rows count from 1, so row 3 is "Paciente 3", "Rua 3", 08:03. The remainder keeps the minute
// valid from row 60 on. A count of 0 gives the columns without rows.
std::unique_ptr<MemoryReportData> people(int count)
{
    auto data = std::make_unique<MemoryReportData>(QStringList{"nome", "rua", "Hora"});
    for (int i = 1; i <= count; ++i)
        data->appendRow(
            {QString("Paciente %1").arg(i), QString("Rua %1").arg(i), QTime(8, i % 60)});
    return data;
}

/// The first difference between two laid-out pages, or nothing when they are the same.
QString pageDifference(const ReportPage &got, const ReportPage &expected)
{
    // The checks go from coarse to fine. Equal band names mean equal numbers of bands, and the
    // numbers of items are compared before the items, so the loops below can index both pages
    // alike.
    if (got.number != expected.number)
        return QString("page %1 instead of %2").arg(got.number).arg(expected.number);
    const QString page = QString("page %1: ").arg(expected.number);
    if (bandNames(got) != bandNames(expected))
        return page + bandNames(got).join(',') + " instead of " + bandNames(expected).join(',');
    for (qsizetype i = 0; i < got.bands.size(); ++i) {
        if (got.bands[i].rect != expected.bands[i].rect)
            return page + "band " + expected.bands[i].name + " placed elsewhere";
    }
    if (got.items.size() != expected.items.size())
        return page +
               QString("%1 items instead of %2").arg(got.items.size()).arg(expected.items.size());
    // Items are compared by element, text and place; fonts and images are not looked at.
    for (qsizetype i = 0; i < got.items.size(); ++i) {
        const ReportItem &a = got.items[i];
        const ReportItem &b = expected.items[i];
        if (a.element != b.element || a.text() != b.text() || a.rect != b.rect)
            return page + QString("item %1 (%2: \"%3\") instead of (%4: \"%5\")")
                              .arg(i)
                              .arg(a.element, a.text(), b.element, b.text());
    }
    return {};
}

/// Rows that count how many of them the layout has moved past.
class CountedRows : public ReportData {
public:
    // Only refers to the wrapped rows, which must outlive this object.
    explicit CountedRows(ReportData &rows) : m_rows(rows) {}

    // Going back to the first row also zeroes the count, so a layout that runs over the rows more
    // than once is counted from its latest start.
    void first() override
    {
        m_rows.first();
        m_passed = 0;
    }
    void next() override
    {
        m_rows.next();
        ++m_passed;
    }
    bool eof() const override { return m_rows.eof(); }
    int recordCount() const override { return m_rows.recordCount(); }
    QVariant value(const QString &field) const override { return m_rows.value(field); }
    QString displayText(const QString &field) const override { return m_rows.displayText(field); }

    int passed() const { return m_passed; }

private:
    ReportData &m_rows;
    int m_passed = 0;
};

/// A report with one band of every kind, shaped like the consultation reports.
std::unique_ptr<TQuickRep> everyBandReport(ReportData *data)
{
    // The heights decide the page breaks the tests expect. The footer starts at 287 - 10.6 =
    // 276.4. Header, title and column header bring the first page to 41.8, later pages without the
    // title to 31.2. The data may be null, for a report without a dataset.
    auto report = std::make_unique<TQuickRep>();
    report->DataSet = data;
    report->addBand(TQRBand::rbPageHeader, "PageHeaderBand1", 10.6);
    report->addBand(TQRBand::rbTitle, "TitleBand1", 10.6)
        ->addLabel("QRLabel1", "Relatório", 40.2, 2.9, arialFont(14, true), 6.1);
    report->addBand(TQRBand::rbColumnHeader, "ColumnHeaderBand1", 10.6);
    auto *detail = report->addBand(TQRBand::rbDetail, "DetailBand1", 31.8);
    detail->addLabel("QRLabel2", "Paciente:", 10.6, 6.3);
    detail->addDBText("QRDBText1", data, "nome", 30.0, 6.3);
    // Has no dataset of its own here, so it prints once after each detail.
    report->addSubDetail("QRSubDetail1", 10.6);
    auto *summary = report->addBand(TQRBand::rbSummary, "SummaryBand1", 10.6);
    summary->addSysData("QRSysData3", TQRSysData::qrsDetailCount, 52.9, 4.5);
    auto *footer = report->addBand(TQRBand::rbPageFooter, "PageFooterBand1", 10.6);
    footer->addSysData("QRSysData2", TQRSysData::qrsDate, 2.1, 4.2);
    footer->addSysData("QRSysData1", TQRSysData::qrsPageNumber, 175.7, 4.2);
    return report;
}

/// The mailing labels: two 90 mm columns 10 mm apart, 38.1 mm labels.
std::unique_ptr<TQuickRep> labelsReport(ReportData *data)
{
    // The printable 190 mm less the 10 mm gap give two columns of 90 mm. Seven labels take 266.7
    // mm: under the title they run from 15 to 281.7, just above the footer at 282.
    auto report = std::make_unique<TQuickRep>();
    report->DataSet = data;
    report->Columns = 2;
    report->ColumnSpace = 10.0;
    report->addBand(TQRBand::rbTitle, "QRBand1", 5.0);
    // Takes no room but is still placed, so the tests can count the columns used by it.
    report->addBand(TQRBand::rbColumnHeader, "ColumnHeaderBand1", 0.0);
    auto *detail = report->addBand(TQRBand::rbDetail, "DetailBand1", 38.1);
    detail->addDBText("QRDBText1", data, "nome", 6.9, 3.7, arialFont(10, true));
    detail->addDBText("QRDBText2", data, "rua", 6.9, 9.8, arialFont(10, true));
    report->addBand(TQRBand::rbPageFooter, "PageFooterBand1", 5.0);
    return report;
}

/// The prescription's bands, with the prescription text in an AutoStretch element.
std::unique_ptr<TQuickRep> prescriptionReport(ReportData *data)
{
    // The report itself gets no dataset, so the detail prints once, from the current row. A test
    // that wants one detail for each row sets DataSet itself.
    auto report = std::make_unique<TQuickRep>();
    report->addBand(TQRBand::rbPageHeader, "PageHeaderBand1", 38.9);
    report->addBand(TQRBand::rbTitle, "TitleBand1", 12.7)
        ->addLabel("QRLabel3", "Receituário", 76.2, 2.9, arialFont(18, true), 8.7);
    report->addBand(TQRBand::rbColumnHeader, "ColumnHeaderBand1", 10.6);
    auto *detail = report->addBand(TQRBand::rbDetail, "DetailBand1", 30.4);
    detail->addDBText("QRDBText1", data, "nome", 27.3, 6.6, bookmanFont(12, true), 5.3);
    // The element ends at 18.0 + 10.8 = 28.8 mm in a band of 30.4, which leaves the 1.6 mm that
    // must remain under the text when it grows.
    auto *text =
        detail->addDBText("QRDBText2", data, "prontuario", 6.3, 18.0, bookmanFont(12), 10.8);
    text->AutoStretch = true;
    report->addSubDetail("QRSubDetail1", 10.6);
    auto *footer = report->addBand(TQRBand::rbPageFooter, "PageFooterBand1", 18.3);
    footer->addLabel("QRLabel4", QString(91, '_'), 9.8, 0.3);
    return report;
}

// Joined with carriage return and line feed, without a break after the last line, so that a count
// of 20 gives exactly 20 lines.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QString("Linha %1 da receita").arg(i));
    return lines.join("\r\n");
}

} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT

    std::optional<CoreTestGlobals> m_globals;

private slots:
    // Qt Test calls this before each data row too, not just once for each test function.
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }

    // A missing dataset and an empty one both still print the detail and its sub-detail once, with
    // the field blank. That is why their expected names hold one empty text rather than none.
    void printOrder_data()
    {
        QTest::addColumn<int>("records"); // -1: no dataset
        QTest::addColumn<QStringList>("bands");
        QTest::addColumn<QStringList>("names");
        const QStringList head{"PageHeaderBand1", "TitleBand1", "ColumnHeaderBand1"};
        const QStringList record{"DetailBand1", "QRSubDetail1"};
        const QStringList tail{"SummaryBand1", "PageFooterBand1"};
        QTest::newRow("no dataset") << -1 << head + record + tail << QStringList{""};
        QTest::newRow("empty dataset") << 0 << head + record + tail << QStringList{""};
        QTest::newRow("one record") << 1 << head + record + tail << QStringList{"Paciente 1"};
        QTest::newRow("three records") << 3 << head + record + record + record + tail
                                       << QStringList{"Paciente 1", "Paciente 2", "Paciente 3"};
    }
    void printOrder()
    {
        // The label must come out as often as the field, which ties the fixed texts to the printed
        // details.
        QFETCH(int, records);
        QFETCH(QStringList, bands);
        QFETCH(QStringList, names);
        auto data = records < 0 ? nullptr : people(records);
        auto report = everyBandReport(data.get());

        const ReportDocument document = layoutReport(*report);

        QCOMPARE(document.pages.size(), 1);
        const ReportPage &page = document.pages.first();
        QCOMPARE(bandNames(page), bands);
        QCOMPARE(textsOf(document, "QRDBText1"), names);
        QCOMPARE(textsOf(document, "QRLabel2").size(), names.size());
        // Bands follow one another from the top margin; the footer stands at the page's foot.
        double y = 10.0;
        // y follows the foot of the band before, so a gap or an overlap fails at the band that
        // causes it. The footer takes no part, as it is placed from the foot of the page upwards.
        for (const PlacedBand &band : page.bands) {
            if (band.type == TQRBand::rbPageFooter) {
                QVERIFY(near(band.rect.bottom(), 287.0));
            } else {
                QVERIFY2(near(band.rect.top(), y), qPrintable(band.name));
                y = band.rect.bottom();
            }
        }
        QVERIFY(near(bandOf(page, "DetailBand1").rect.height(), 31.8));
    }

    void bandsFlowOverPages()
    {
        auto data = people(20);
        auto report = everyBandReport(data.get());

        const ReportDocument document = layoutReport(*report);

        // A record takes 42.4 mm (detail and sub-detail) and each band goes where it fits:
        // the first page holds 5 records under its title; the second 5 and the 11th detail,
        // whose sub-detail opens the third page.
        QCOMPARE(document.pages.size(), 4);
        // On the first page five records reach 41.8 + 212.0 = 253.8, and another detail would end
        // at 285.6, below 276.4. On the second they reach 243.2, so an eleventh detail still fits,
        // ending at 275.0, but its sub-detail does not.
        QList<int> details;
        for (const ReportPage &page : document.pages)
            details.append(int(bandNames(page).count("DetailBand1")));
        QCOMPARE(details, (QList<int>{5, 6, 5, 4}));
        QCOMPARE(bandNames(document.pages.at(1)).mid(0, 3),
                 (QStringList{"PageHeaderBand1", "ColumnHeaderBand1", "DetailBand1"}));
        QCOMPARE(bandNames(document.pages.at(2)).mid(0, 3),
                 (QStringList{"PageHeaderBand1", "ColumnHeaderBand1", "QRSubDetail1"}));
        // The sub-detail that was pushed over starts right under the page header and the column
        // header, without its detail being repeated.
        QVERIFY(near(bandOf(document.pages.at(2), "QRSubDetail1").rect.top(), 10.0 + 2 * 10.6));
        const QStringList last = bandNames(document.pages.last());
        QCOMPARE(last.mid(last.size() - 3),
                 (QStringList{"QRSubDetail1", "SummaryBand1", "PageFooterBand1"}));
        QCOMPARE(textsOf(document, "QRDBText1").size(), 20);
        QCOMPARE(textsOf(document, "QRDBText1").first(), QString("Paciente 1"));
        QCOMPARE(textsOf(document, "QRDBText1").last(), QString("Paciente 20"));
        // Holds for each page: the title only on the first, one header and one footer, and no
        // other band reaching into the footer's space.
        for (const ReportPage &page : document.pages) {
            QVERIFY(!bandNames(page).contains("TitleBand1") || page.number == 1);
            QCOMPARE(bandNames(page).count("PageHeaderBand1"), 1);
            QCOMPARE(bandNames(page).count("PageFooterBand1"), 1);
            QVERIFY(near(bandOf(page, "PageFooterBand1").rect.bottom(), 287.0));
            for (const PlacedBand &band : page.bands)
                QVERIFY(band.type == TQRBand::rbPageFooter ||
                        band.rect.bottom() <= 276.4 + Tolerance);
        }
    }

    // With PrintIfEmpty off the sub-detail disappears together with the detail, while the other
    // bands still print.
    void printIfEmptyOffLeavesOutTheDetail()
    {
        auto data = people(0);
        auto report = everyBandReport(data.get());
        report->PrintIfEmpty = false;

        const ReportDocument document = layoutReport(*report);

        QCOMPARE(bandNames(document.pages.first()),
                 (QStringList{"PageHeaderBand1", "TitleBand1", "ColumnHeaderBand1", "SummaryBand1",
                              "PageFooterBand1"}));
    }

    // Without its page header the first page starts at 31.2 after title and column header, so it
    // takes five records and the sixth detail. The rest goes to a second page, which has the
    // header but, being the last, no footer.
    void firstPageHeaderAndLastPageFooterOff()
    {
        auto data = people(10);
        auto report = everyBandReport(data.get());
        report->FirstPageHeader = false;
        report->LastPageFooter = false;

        const ReportDocument document = layoutReport(*report);

        QCOMPARE(document.pages.size(), 2);
        QVERIFY(!bandNames(document.pages.first()).contains("PageHeaderBand1"));
        QVERIFY(bandNames(document.pages.first()).contains("PageFooterBand1"));
        QVERIFY(bandNames(document.pages.last()).contains("PageHeaderBand1"));
        QVERIFY(!bandNames(document.pages.last()).contains("PageFooterBand1"));
    }

    // The printed column is the number of sub-detail bands for one master record; an empty dataset
    // gives one or none, depending on PrintIfEmpty.
    void subDetailWithItsOwnDataset_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("printIfEmpty");
        QTest::addColumn<int>("printed");
        QTest::newRow("two rows") << 2 << true << 2;
        QTest::newRow("empty, printed") << 0 << true << 1;
        QTest::newRow("empty, left out") << 0 << false << 0;
    }
    void subDetailWithItsOwnDataset()
    {
        QFETCH(int, rows);
        QFETCH(bool, printIfEmpty);
        QFETCH(int, printed);
        auto master = people(3);
        auto exams = people(rows);
        auto report = everyBandReport(master.get());
        // band() returns the base type. The cast is valid because everyBandReport() makes this
        // band with addSubDetail().
        auto *sub = static_cast<TQRSubDetail *>(report->band("QRSubDetail1"));
        sub->DataSet = exams.get();
        sub->PrintIfEmpty = printIfEmpty;
        sub->addDBText("QRDBText9", exams.get(), "rua", 4.2, 2.0);

        const ReportDocument document = layoutReport(*report);

        const QStringList names = bandNames(document.pages.first());
        // Three master records with two rows each must give six bands, so the inner rows have to
        // start again for each master record.
        QCOMPARE(names.count("QRSubDetail1"), 3 * printed);
        // When nothing is printed the first index is -1, which is below that of the detail, so
        // both sides are false.
        QCOMPARE(names.indexOf("QRSubDetail1") > names.indexOf("DetailBand1"), printed > 0);
        if (rows > 0)
            QCOMPARE(textsOf(document, "QRDBText9").mid(0, 2), (QStringList{"Rua 1", "Rua 2"}));
    }

    // A page holds 2 x 7 labels: 14 fill one page exactly, 15 open a second, and 29 = 14 + 14 + 1
    // need a third.
    void columnsFillDownThenAcrossThenNewPage_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pages");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("seven") << 7 << 1;
        QTest::newRow("eight") << 8 << 1;
        QTest::newRow("fourteen") << 14 << 1;
        QTest::newRow("fifteen") << 15 << 2;
        QTest::newRow("twenty-nine") << 29 << 3;
    }
    void columnsFillDownThenAcrossThenNewPage()
    {
        QFETCH(int, records);
        QFETCH(int, pages);
        auto data = people(records);
        auto report = labelsReport(data.get());
        QVERIFY(near(report->columnWidth(), 90.0));

        const ReportDocument document = layoutReport(*report);

        QCOMPARE(document.pages.size(), pages);
        int record = 0;
        for (const ReportPage &page : document.pages) {
            // The title's 5 mm push the labels down on the first page only.
            const double top = page.number == 1 ? 15.0 : 10.0;
            int onPage = 0;
            for (const PlacedBand &band : page.bands) {
                if (band.type != TQRBand::rbDetail)
                    continue;
                // Labels go down a column before moving across: the eighth has index 7, so it is
                // in column 1, row 0, at left 110.
                const int column = onPage / 7;
                const int row = onPage % 7;
                QVERIFY2(near(band.rect.left(), 10.0 + column * 100.0), qPrintable(band.name));
                QVERIFY(near(band.rect.top(), top + row * 38.1));
                QVERIFY(near(band.rect.width(), 90.0));
                ++onPage;
                ++record;
            }
            // The last page holds what the full pages before it leave: of 29 records the third
            // page gets 29 - 28 = 1.
            QCOMPARE(onPage, std::min(14, records - (page.number - 1) * 14));
            // Column headers (empty) at the top of each column used.
            QCOMPARE(bandNames(page).count("ColumnHeaderBand1"), onPage > 7 ? 2 : 1);
            // The footer spans the whole 190 mm and not just one column.
            QVERIFY(near(bandOf(page, "PageFooterBand1").rect.top(), 282.0));
            QVERIFY(near(bandOf(page, "PageFooterBand1").rect.width(), 190.0));
        }
        QCOMPARE(record, records);
        // Each label's name stands 6.9 mm into its column, 3.7 mm below the label's top.
        const QList<ReportItem> names = itemsOf(document.pages.last(), "QRDBText1");
        QCOMPARE(names.last().text(), QString("Paciente %1").arg(records));
        // The fifteenth label opens the second page, where no title stands above it: its name is
        // at 10.0 + 6.9 and 10.0 + 3.7.
        if (records == 15) {
            QCOMPARE(names.size(), 1);
            QVERIFY(near(names.first().rect.left(), 16.9));
            QVERIFY(near(names.first().rect.top(), 13.7));
        }
    }

    // Twenty lines need far more than the 10.8 mm designed for them, so the element grows to its
    // lines, the band with it, and the sub-detail moves down. All of it still fits on one page.
    void autoStretchGrowsElementAndBand()
    {
        MemoryReportData data({"nome", "prontuario"}, {{"Maria", numberedLines(20)}});
        auto report = prescriptionReport(&data);

        const ReportDocument document = layoutReport(*report);

        QCOMPARE(document.pages.size(), 1);
        const ReportPage &page = document.pages.first();
        const QList<ReportItem> text = itemsOf(page, "QRDBText2");
        QCOMPARE(text.size(), 1);
        QCOMPARE(text.first().lines.size(), 20);
        QCOMPARE(text.first().lines.at(19), QString("Linha 20 da receita"));
        // The height depends on the font installed, so the test accepts a range and uses the
        // measured value in the sums that follow.
        const double lineHeight = text.first().lineHeight;
        QVERIFY(lineHeight > 4.2 && lineHeight < 6.5); // 12 pt is 4.23 mm
        QVERIFY(near(text.first().rect.height(), 20 * lineHeight));
        // The band keeps the 1.6 mm below its element; the sub-detail and footer follow.
        const PlacedBand detail = bandOf(page, "DetailBand1");
        QVERIFY(near(detail.rect.height(), 18.0 + 20 * lineHeight + 1.6));
        QVERIFY(near(bandOf(page, "QRSubDetail1").rect.top(), detail.rect.bottom()));
        QVERIFY(near(bandOf(page, "PageFooterBand1").rect.top(), 287.0 - 18.3));
        // Lines break only at the text's own line breaks, however wide the text.
        QVERIFY(text.first().rect.width() < 60.0);
    }

    // The text starts at 90.2 mm and the footer at 268.7, which leaves 178.5 mm. Sixty lines of
    // more than 4.2 mm cannot fit there, nor on an empty page, so the band has to be split between
    // two lines.
    void autoStretchTallerThanThePageContinuesOnTheNext()
    {
        MemoryReportData data({"nome", "prontuario"}, {{"Maria", numberedLines(60)}});
        auto report = prescriptionReport(&data);

        const ReportDocument document = layoutReport(*report);

        QCOMPARE(document.pages.size(), 2);
        const ReportPage &first = document.pages.at(0);
        const ReportPage &second = document.pages.at(1);
        QCOMPARE(bandNames(first),
                 (QStringList{"PageHeaderBand1", "TitleBand1", "ColumnHeaderBand1", "DetailBand1",
                              "PageFooterBand1"}));
        QCOMPARE(bandNames(second),
                 (QStringList{"PageHeaderBand1", "ColumnHeaderBand1", "DetailBand1", "QRSubDetail1",
                              "PageFooterBand1"}));
        // Every line once, in order, none below the footer's top.
        QStringList lines;
        for (const ReportPage &page : document.pages) {
            for (const ReportItem &item : itemsOf(page, "QRDBText2")) {
                // Collecting the parts of both pages shows at the end whether a line was lost or
                // printed twice at the break.
                lines += item.lines;
                QVERIFY(item.rect.top() + item.lines.size() * item.lineHeight <=
                        287.0 - 18.3 + Tolerance);
            }
            QVERIFY(near(bandOf(page, "PageFooterBand1").rect.top(), 287.0 - 18.3));
        }
        QCOMPARE(lines, numberedLines(60).split("\r\n"));
        // The first page is filled to the footer; the rest starts under the second page's
        // column header.
        const ReportItem firstPart = itemsOf(first, "QRDBText2").first();
        // The space left above the footer must be smaller than one line, otherwise a further line
        // should have stayed on the first page.
        QVERIFY(287.0 - 18.3 -
                    (firstPart.rect.top() + firstPart.lines.size() * firstPart.lineHeight) <
                firstPart.lineHeight);
        const ReportItem rest = itemsOf(second, "QRDBText2").first();
        QVERIFY(near(rest.rect.top(), bandOf(second, "ColumnHeaderBand1").rect.bottom()));
        // The patient's name was printed with the first part and is not repeated over the
        // continuation.
        QCOMPARE(itemsOf(second, "QRDBText1").size(), 0);
    }

    // Two records of 25 lines do not fit together on a page, but each fits on a page alone. The
    // second band is therefore moved whole, unlike the 60 lines above, which no single page could
    // hold.
    void bandThatDoesNotFitMovesWhole()
    {
        MemoryReportData data({"nome", "prontuario"},
                              {{"Maria", numberedLines(25)}, {"João", numberedLines(25)}});
        auto report = prescriptionReport(&data);
        // Needed for one detail for each record; without it the detail would print once.
        report->DataSet = &data;

        const ReportDocument document = layoutReport(*report);

        QCOMPARE(document.pages.size(), 2);
        QCOMPARE(textsOf(document, "QRDBText1"), (QStringList{"Maria", "João"}));
        const QList<ReportItem> moved = itemsOf(document.pages.at(1), "QRDBText2");
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().lines.size(), 25);
        // The second page starts with header and column header but no title, so the moved band
        // stands at 59.5 mm.
        QVERIFY(near(bandOf(document.pages.at(1), "DetailBand1").rect.top(), 10.0 + 38.9 + 10.6));
    }

    // A character without a glyph is replaced one for one, with the spaces and letters around it
    // kept. Combining accents and invisible characters must come through unchanged, although they
    // draw nothing of their own.
    void charactersNoFontDrawsAreLaidOutAsTheReplacementCharacter_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("laidOut");
        QTest::newRow("letters of the font") << "Conceição Araújo"
                                             << "Conceição Araújo";
        const QString marks = QString("Conceição").normalized(QString::NormalizationForm_D);
        QTest::newRow("accents as separate marks") << marks << marks;
        QTest::newRow("no glyph in any font of the machine")
            << QString::fromUtf8("\u5c71\u7530 \u592a\u90ce fim")
            << QString::fromUtf8("\ufffd\ufffd \ufffd\ufffd fim");
        QTest::newRow("a zero-width space, invisible by design")
            << QString::fromUtf8("Ana\u200bLima") << QString::fromUtf8("Ana\u200bLima");
    }
    void charactersNoFontDrawsAreLaidOutAsTheReplacementCharacter()
    {
        QFETCH(QString, value);
        QFETCH(QString, laidOut);
        // Finds its data row by the word "glyph" in the tag, so that row must keep the word when
        // it is renamed. With a Japanese font installed the characters would be drawn and not
        // replaced.
        if (QString(QTest::currentDataTag()).contains("glyph") &&
            !QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
            QSKIP("this machine has a font that draws the Japanese name");
        TQuickRep report;
        report.addBand(TQRBand::rbDetail, "DetailBand1", 10.0)
            ->addLabel("QRLabel1", value, 10.0, 2.0);

        QCOMPARE(itemsOf(layoutReport(report).pages.first(), "QRLabel1").first().text(), laidOut);
    }

    // A text with AutoStretch also wraps when a line is wider than the room left: from 6.3 mm into
    // the band to its right edge, 183.7 mm.
    void aLongLineOfAGrowingTextWrapsAtTheMargin()
    {
        const QString longLine = QString("Tomar um comprimido ").repeated(12).trimmed();
        MemoryReportData data({"nome", "prontuario"}, {{"Maria", "curta\n" + longLine}});
        auto report = prescriptionReport(&data);

        const ReportDocument document = layoutReport(*report);

        const ReportItem text = itemsOf(document.pages.first(), "QRDBText2").first();
        QVERIFY(text.lines.size() > 2);
        QCOMPARE(text.lines.first(), QString("curta"));
        // Joining with single blanks gives back the line, so it was broken at blanks and no word
        // was lost or cut.
        QCOMPARE(text.lines.sliced(1).join(' '), longLine);
        // The text grows downwards and keeps its size instead of being printed smaller.
        QCOMPARE(text.font.pointSizeF(), 12.0);
        for (const QString &line : text.lines)
            QVERIFY(measuredWidth(bookmanFont(12), line) <= 190.0 - 6.3 + Tolerance);
        QVERIFY(text.rect.right() <= 200.0 + Tolerance);
        // The band grows with the wrapped lines.
        QVERIFY(bandOf(document.pages.first(), "DetailBand1").rect.bottom() >=
                text.rect.bottom() - Tolerance);
        // The name beside it is short enough to stay on one line, so its box is as wide as the
        // text measured in bold.
        const ReportItem name = itemsOf(document.pages.first(), "QRDBText1").first();
        QVERIFY(near(name.rect.width(), measuredWidth(bookmanFont(12, true), "Maria"), 0.01));
        QVERIFY(near(name.rect.left(), 10.0 + 27.3));
    }

    // The neighbour at 60 mm makes the limit 59, one millimetre before it. Its top decides whether
    // it counts: 4.0 and 5.0 stand beside the value at 4.0, while 12.0 is another line, and the
    // value may run to the band's edge at 190.
    void aValueThatDoesNotFitWrapsShrinksOrIsCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("bandHeight");
        QTest::addColumn<double>("nextTop");  // top of the item at 60 mm
        QTest::addColumn<double>("limit");    // band position the text must end before
        QTest::addColumn<QString>("printed"); // whole, wrapped, smaller or cut
        const QString longName = "Maria Aparecida dos Santos Oliveira Ferreira da Conceição";
        QTest::newRow("a short value prints as it is")
            << "Ana Lima" << 20.0 << 4.0 << 59.0 << "whole";
        QTest::newRow("onto more lines where the band has room below")
            << longName << 20.0 << 5.0 << 59.0 << "wrapped";
        // The value starts at 4.0 mm and a line takes 4.5, so a band of 8.5 has no room for a
        // second line and the size has to give way.
        QTest::newRow("smaller in a band without room below")
            << "Maria Aparecida dos Santos Oliveira" << 8.5 << 4.0 << 59.0 << "smaller";
        QTest::newRow("cut at the smallest size")
            << QString(longName + ' ' + longName) << 8.5 << 4.0 << 59.0 << "cut";
        QTest::newRow("an item on another line does not stop it")
            << QString("Avenida Presidente Juscelino Kubitschek de Oliveira, 1500") << 20.0 << 12.0
            << 190.0 << "whole";
    }
    // The remedies are tried against the same limits: the item may pass neither its neighbour nor
    // the foot of the band, whichever way it was made to fit.
    void aValueThatDoesNotFitWrapsShrinksOrIsCut()
    {
        QFETCH(QString, text);
        QFETCH(double, bandHeight);
        QFETCH(double, nextTop);
        QFETCH(double, limit);
        QFETCH(QString, printed);
        TQuickRep report;
        auto *band = report.addBand(TQRBand::rbDetail, "DetailBand1", bandHeight);
        band->addLabel("QRLabel1", text, 10.0, 4.0);
        band->addLabel("QRLabel2", "Telefone", 60.0, nextTop);

        const ReportPage page = layoutReport(report).pages.first();

        const ReportItem item = itemsOf(page, "QRLabel1").first();
        QVERIFY(near(item.rect.left(), 10.0 + 10.0));
        QVERIFY2(item.rect.right() <= 10.0 + limit + Tolerance,
                 qPrintable(QString::number(item.rect.right())));
        QVERIFY(item.rect.bottom() <= 10.0 + bandHeight + Tolerance);
        // Measured in the item's own font, which may be smaller than the report's.
        for (const QString &line : item.lines)
            QVERIFY(measuredWidth(item.font, line) <= item.rect.width() + Tolerance);
        // A cut text is a beginning of the value followed by an ellipsis, so without its last
        // character it must be a prefix of the value. Cutting happens only at the smallest size, 7
        // points.
        if (printed == "cut") {
            QVERIFY(item.text().endsWith(QChar(0x2026)));
            QVERIFY(text.startsWith(item.text().chopped(1)));
            QCOMPARE(item.font.pointSizeF(), 7.0);
        } else {
            // In the other cases nothing is lost, and each remedy excludes the other: a wrapped
            // value keeps its size, and a smaller one stays on one line.
            QCOMPARE(item.lines.join(' '), text);
            QCOMPARE(item.lines.size() > 1, printed == "wrapped");
            QCOMPARE(item.font.pointSizeF() < report.Font.pointSizeF(), printed == "smaller");
            QVERIFY(item.font.pointSizeF() >= 7.0);
        }
        if (printed == "smaller") {
            // The smaller text stands on the line's baseline.
            const QFontMetricsF design(report.Font, &layoutDevice());
            // A smaller font has a smaller ascent, so the item's top has to lie below 4.0 mm for
            // its baseline to meet that of the design font.
            QVERIFY(near(item.rect.top() + item.ascent,
                         10.0 + 4.0 + design.ascent() * 25.4 / LayoutDpi));
        }
        // The neighbour stays where it was designed, whatever happened to the value.
        QCOMPARE(itemsOf(page, "QRLabel2").first().text(), QString("Telefone"));
        QVERIFY(near(itemsOf(page, "QRLabel2").first().rect.top(), 10.0 + nextTop));
    }

    // The street wraps onto a second line, and the labels under it move down by exactly the height
    // it gained, so the distances between them stay as designed.
    void itemsUnderAWrappedValueMoveDownByItsNewLines()
    {
        TQuickRep report;
        auto *band = report.addBand(TQRBand::rbDetail, "DetailBand1", 38.1);
        band->addLabel("QRLabel1", "Rua Doutor Antônio Bento de Abreu Sodré, 1234, apto 56 B", 6.9,
                       9.8);
        band->addLabel("QRLabel2", "Jardim Paulistano", 6.9, 15.9);
        band->addLabel("QRLabel3", "Campinas - SP", 6.9, 28.0);
        // Two columns narrow the band to 90 mm. From 6.9 mm on that leaves 83.1, too little for
        // the street on one line; the full 190 mm would leave much more.
        report.Columns = 2;
        report.ColumnSpace = 10.0;

        const ReportPage page = layoutReport(report).pages.first();

        const ReportItem street = itemsOf(page, "QRLabel1").first();
        QCOMPARE(street.lines.size(), 2);
        // 4.5 mm is the height designed for the label, so what exceeds it is the gain from
        // wrapping.
        const double added = street.rect.height() - 4.5;
        QVERIFY(added > 3.0);
        QVERIFY(near(itemsOf(page, "QRLabel2").first().rect.top(), 10.0 + 15.9 + added));
        QVERIFY(near(itemsOf(page, "QRLabel3").first().rect.top(), 10.0 + 28.0 + added));
        // The lowest label was designed at 28.0 in a band of 38.1 mm, which is room enough to take
        // up the extra line.
        QVERIFY(itemsOf(page, "QRLabel3").first().rect.bottom() <= 10.0 + 38.1);
        QVERIFY(street.rect.right() <= 10.0 + 90.0 + Tolerance);
    }

    // With AutoSize off the Width of 25 mm sets where lines break, instead of the room up to the
    // band's edge.
    void wordWrapBreaksAtTheElementWidth()
    {
        TQuickRep report;
        auto *label =
            report.addBand(TQRBand::rbDetail, "DetailBand1", 20.0)
                ->addLabel("QRLabel1", "um dois três quatro cinco seis sete oito nove", 5.0, 2.0);
        label->AutoSize = false;
        label->Width = 25.0;
        label->AutoStretch = true;

        const ReportItem item = layoutReport(report).pages.first().items.first();

        QVERIFY(item.lines.size() > 1);
        QCOMPARE(item.lines.join(' '), label->Caption);
        for (const QString &line : item.lines)
            QVERIFY(measuredWidth(report.Font, line) <= 25.0 + Tolerance);
        // The box keeps the element's width even when its lines are shorter, and asks for
        // clipping.
        QCOMPARE(item.rect.width(), 25.0);
        QVERIFY(item.clip);

        // Without stretching the box stays at its designed height, so the further lines are
        // dropped. The same report can be laid out again after a property has changed.
        label->AutoStretch = false; // the lines that fit in the element's 4.5 mm
        QCOMPARE(layoutReport(report).pages.first().items.first().lines.size(), 1);
    }

    // Worked from the 10 mm margin: at its place 10 + 2.1 = 12.1; in its own box, 30 mm wide, the
    // right edge is 10 + 150 + 30 = 190. Aligned to the band, the design left of 7.0 is ignored
    // and the edges are 10 and 200.
    void alignment_data()
    {
        QTest::addColumn<bool>("alignToBand");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<double>("left");  // the element's design left
        QTest::addColumn<double>("edge");  // expected left (or right) edge on the page
        QTest::addColumn<bool>("isRight"); // whether edge is the right edge
        QTest::newRow("left, at its place") << false << int(Qt::AlignLeft) << 2.1 << 12.1 << false;
        QTest::newRow("left to band") << true << int(Qt::AlignLeft) << 7.0 << 10.0 << false;
        QTest::newRow("right to band") << true << int(Qt::AlignRight) << 7.0 << 200.0 << true;
        QTest::newRow("right in its box") << false << int(Qt::AlignRight) << 150.0 << 190.0 << true;
    }
    void alignment()
    {
        QFETCH(bool, alignToBand);
        QFETCH(int, alignment);
        QFETCH(double, left);
        QFETCH(double, edge);
        QFETCH(bool, isRight);
        // The printed date comes from this clock, which makes the text and its width the same on
        // any day.
        setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(10, 0)); });
        TQuickRep report;
        auto *date = report.addBand(TQRBand::rbPageFooter, "PageFooterBand1", 10.6)
                         ->addSysData("QRSysData2", TQRSysData::qrsDate, left, 3.7);
        date->Width = 30.0;
        date->AlignToBand = alignToBand;
        date->Alignment = Qt::Alignment(alignment);

        const ReportItem item = itemsOf(layoutReport(report).pages.first(), "QRSysData2").first();

        QCOMPARE(item.text(), QString("07/03/2024"));
        QVERIFY(near(isRight ? item.rect.right() : item.rect.left(), edge));
        // The footer stands at the foot of the page even though the report has no other band.
        QVERIFY(near(item.rect.top(), 287.0 - 10.6 + 3.7));
        // The item is as wide as its text and not as the 30 mm box; the box only serves to place
        // it.
        QVERIFY(near(item.rect.width(), measuredWidth(report.Font, "07/03/2024")));
    }

    // In a report with two columns the band is one column wide, 90 mm, so its centre is 45 mm from
    // the margin and not the middle of the page.
    void centredToBand()
    {
        TQuickRep report;
        report.Columns = 2;
        report.ColumnSpace = 10.0;
        auto *label = report.addBand(TQRBand::rbDetail, "DetailBand1", 10.0)
                          ->addLabel("QRLabel1", "Centro", 0.0, 0.0);
        label->AlignToBand = true;
        label->Alignment = Qt::AlignHCenter;

        const ReportItem item = layoutReport(report).pages.first().items.first();

        QVERIFY(near(item.rect.center().x(), 10.0 + 45.0));
    }

    // The page number and the date stand in the footer and come once for each of the four pages;
    // the count stands in the summary and comes once, after the last of the 20 records.
    void systemData()
    {
        setClock([] { return QDateTime(QDate(2015, 8, 31), QTime(23, 59)); });
        auto data = people(20);
        auto report = everyBandReport(data.get());

        const ReportDocument document = layoutReport(*report);

        QCOMPARE(textsOf(document, "QRSysData1"), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(textsOf(document, "QRSysData2"), QStringList(4, "31/08/2015"));
        QCOMPARE(textsOf(document, "QRSysData3"), QStringList{"20"});
    }

    // The second row puts the total into the footer. Pages must leave just as early then, although
    // the first one already shows how many there will be.
    void eachPageLeavesTheLayoutWhenItIsComplete_data()
    {
        QTest::addColumn<bool>("pageCount");
        QTest::newRow("page numbers only") << false;
        QTest::newRow("page count in the footer") << true;
    }
    void eachPageLeavesTheLayoutWhenItIsComplete()
    {
        QFETCH(bool, pageCount);
        // The local variable hides the function of the same name, hence the leading colons.
        auto people = ::people(20);
        CountedRows rows(*people);
        auto report = everyBandReport(&rows);
        if (pageCount)
            report->band("PageFooterBand1")
                ->addExpr(
                    "QRExpr1",
                    [](const ReportContext &page) {
                        return QString("%1/%2").arg(page.pageNumber).arg(page.pageCount);
                    },
                    100.0, 4.2);
        // The reference for the pages handed over one by one. It runs over the same counted rows,
        // and the count starts again with the next run.
        const ReportDocument whole = layoutReport(*report);
        QCOMPARE(whole.pages.size(), 4);

        QList<ReportPage> handed;
        QList<int> rowsPassed;
        // Notes how far the rows had been read when the page arrived. The page is handed over for
        // good, so it can be moved into the list.
        const int count = layoutReportPages(*report, [&](ReportPage &&page) {
            rowsPassed.append(rows.passed());
            handed.append(std::move(page));
        });

        // Page 1 leaves when the sixth record does not fit, with 5 rows passed. Page 2 leaves
        // while the eleventh record is still current, as its sub-detail did not fit, hence 10.
        // Page 3 ends with record 16, and the last page comes after all 20.
        QCOMPARE(count, 4);
        // Five records fill a page: each page arrives as soon as the next record does not fit
        // on it, long before the last row is read.
        QCOMPARE(rowsPassed, (QList<int>{5, 10, 16, 20}));
        QCOMPARE(handed.size(), whole.pages.size());
        for (qsizetype i = 0; i < handed.size(); ++i) {
            QCOMPARE(handed[i].number, int(i) + 1);
            QCOMPARE(bandNames(handed[i]), bandNames(whole.pages[i]));
            QCOMPARE(handed[i].items.size(), whole.pages[i].items.size());
            for (qsizetype j = 0; j < handed[i].items.size(); ++j) {
                QCOMPARE(handed[i].items[j].text(), whole.pages[i].items[j].text());
                QCOMPARE(handed[i].items[j].rect, whole.pages[i].items[j].rect);
            }
        }
        if (pageCount)
            QCOMPARE(itemsOf(handed.last(), "QRExpr1").first().text(), QString("4/4"));
    }

    // In the first fixture each record has three sub-detail rows and takes 31.8 + 3 x 10.6 = 63.6
    // mm, which makes six pages. The 35 labels take 14 + 14 + 7.
    void pagesLaidOutWhenAskedForAreThoseOfTheWholeLayout_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("pages");
        QTest::newRow("every band, sub-detail rows, page count") << "every band" << 6;
        QTest::newRow("texts split over pages") << "split" << 6;
        QTest::newRow("labels in two columns") << "labels" << 3;
        QTest::newRow("no records") << "empty" << 1;
    }
    void pagesLaidOutWhenAskedForAreThoseOfTheWholeLayout()
    {
        QFETCH(QString, fixture);
        QFETCH(int, pages);
        // The rows are declared before the report that points to them, so the report is destroyed
        // first.
        std::unique_ptr<MemoryReportData> data = people(fixture == "empty" ? 0 : 20);
        MemoryReportData lines({"linha"}, {{"primeira"}, {"segunda"}, {"terceira"}});
        MemoryReportData prescriptions(
            {"nome", "prontuario"},
            {{"Maria", numberedLines(60)}, {"João", numberedLines(130)}, {"Ana", "curta"}});
        std::unique_ptr<TQuickRep> report;
        if (fixture == "split") {
            report = prescriptionReport(&prescriptions);
            report->DataSet = &prescriptions;
        } else if (fixture == "labels") {
            // The rows are exchanged before the report is built, so that it points to the new
            // ones.
            data = people(35);
            report = labelsReport(data.get());
        } else {
            report = everyBandReport(data.get());
            auto *lineBand = static_cast<TQRSubDetail *>(report->band("QRSubDetail1"));
            // Gives the band rows of its own, so page breaks can fall between the rows of one
            // record and a page may have to start in the middle of them.
            lineBand->DataSet = &lines;
            lineBand->addDBText("QRDBText9", &lines, "linha", 20.0, 2.0);
            report->band("PageFooterBand1")
                ->addExpr(
                    "QRExpr1",
                    [](const ReportContext &page) {
                        return QString("%1/%2").arg(page.pageNumber).arg(page.pageCount);
                    },
                    100.0, 4.2);
        }
        const ReportDocument whole = layoutReport(*report);
        QCOMPARE(whole.pages.size(), pages);

        // Works on the same report and rows as the whole layout, which is finished and holds its
        // own pages by now.
        ReportPages paged(*report);

        QCOMPARE(paged.count(), pages);
        // The last page first, then from the start, then one again from the few kept.
        QList<int> order{pages};
        // Asking for the last page first means it cannot rely on the pages before it having been
        // asked for.
        for (int number = 1; number <= pages; ++number)
            order.append(number);
        order.append(1);
        for (int number : std::as_const(order)) {
            // Pages are asked for by number, from 1, while the list of the whole layout is indexed
            // from 0.
            const QString difference = pageDifference(paged.page(number), whole.pages[number - 1]);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }

    // The first page prints "1/4", so the total must be known before the later pages are placed.
    // The 20 names checked at the end show that finding it does not print the records twice.
    void expressionsKnowThePageAndThePageCount()
    {
        auto data = people(20);
        auto report = everyBandReport(data.get());
        auto *footer = report->band("PageFooterBand1");
        footer->addExpr(
            "QRExpr1",
            [](const ReportContext &page) {
                return QString("%1/%2").arg(page.pageNumber).arg(page.pageCount);
            },
            100.0, 4.2);
        footer->addExpr(
            "QRExpr2", [](const ReportContext &page) { return page.pageNumber > 1 ? "mais" : ""; },
            140.0, 4.2);

        const ReportDocument document = layoutReport(*report);

        QCOMPARE(textsOf(document, "QRExpr1"), (QStringList{"1/4", "2/4", "3/4", "4/4"}));
        QCOMPARE(textsOf(document, "QRExpr2"), (QStringList{"", "mais", "mais", "mais"}));
        QCOMPARE(textsOf(document, "QRDBText1").size(), 20);
    }

    // Without a dataset the one printed detail counts as 1. With an empty dataset a detail is
    // printed as well, but the count is 0, because there is no record.
    void detailCount_data()
    {
        QTest::addColumn<int>("records"); // -1: no dataset
        QTest::addColumn<QString>("count");
        QTest::newRow("no dataset") << -1 << "1";
        QTest::newRow("empty") << 0 << "0";
        QTest::newRow("five") << 5 << "5";
    }
    void detailCount()
    {
        QFETCH(int, records);
        QFETCH(QString, count);
        auto data = records < 0 ? nullptr : people(records);
        auto report = everyBandReport(data.get());

        QCOMPARE(textsOf(layoutReport(*report), "QRSysData3"), QStringList{count});
    }

    // Starts with the third record current. A layout that went on from there would print one name,
    // so it has to go back to the first row, and again for the second run, which begins after the
    // last.
    void runsFromTheFirstRecord()
    {
        auto data = people(3);
        data->next();
        data->next();
        auto report = everyBandReport(data.get());

        QCOMPARE(textsOf(layoutReport(*report), "QRDBText1"),
                 (QStringList{"Paciente 1", "Paciente 2", "Paciente 3"}));
        // A second run prints the same.
        QCOMPARE(textsOf(layoutReport(*report), "QRDBText1").size(), 3);
    }

    // A wrong field name is accepted when it is set and noticed when the layout reads the value,
    // so the error comes out of layoutReport().
    void unknownFieldRaisesAnError()
    {
        auto data = people(2);
        auto report = everyBandReport(data.get());
        report->element<TQRDBText>("QRDBText1")->DataField = "telefone";

        try {
            layoutReport(*report);
            QFAIL("no error raised");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.message(), QString("Field 'telefone' not found"));
        }
    }

    // The item's box is the designed one in both cases, 10 + 154.5 and 10 + 4.2 from the page's
    // corner. Stretch is only passed on, and the picture keeps its 400 x 100 pixels.
    void imageBox_data()
    {
        QTest::addColumn<bool>("stretch");
        QTest::newRow("stretch") << true;
        QTest::newRow("own size") << false;
    }
    void imageBox()
    {
        QFETCH(bool, stretch);
        TQuickRep report;
        auto *image = report.addBand(TQRBand::rbPageHeader, "PageHeaderBand1", 38.9)
                          ->addImage("QRImage1", 154.5, 4.2, 34.1, 32.0);
        image->Picture = QImage(400, 100, QImage::Format_RGB32);
        image->Stretch = stretch;

        const ReportItem item = itemsOf(layoutReport(report).pages.first(), "QRImage1").first();

        QCOMPARE(item.kind, ReportItem::Image);
        QCOMPARE(item.rect, QRectF(164.5, 14.2, 34.1, 32.0));
        QCOMPARE(item.stretch, stretch);
        QCOMPARE(item.image.size(), QSize(400, 100));
    }

    // Asking for an element under another type gives null, just as an unknown name does, so the
    // result may be used unchecked only where both are known to be right.
    void findsBandsAndElementsByName()
    {
        auto data = people(1);
        auto report = everyBandReport(data.get());

        QCOMPARE(report->band("SummaryBand1")->bandType(), TQRBand::rbSummary);
        QCOMPARE(report->element<TQRLabel>("QRLabel2")->Caption, QString("Paciente:"));
        QCOMPARE(report->element<TQRDBText>("QRDBText1")->DataField, QString("nome"));
        QCOMPARE(report->element<TQRLabel>("QRDBText1"), nullptr);
        QCOMPARE(report->element("QRLabel99"), nullptr);
        QCOMPARE(report->element("QRLabel2")->band(), report->band("DetailBand1"));
        QCOMPARE(report->band("DetailBand1")->width(), 190.0);
        // Elements without a font of their own follow the report's font.
        report->Font = arialFont(12);
        // Changing the report's font after the elements were added still reaches QRLabel2, while
        // QRLabel1 keeps the 14 points it was given.
        QCOMPARE(report->element<TQRLabel>("QRLabel2")->font().pointSizeF(), 12.0);
        QCOMPARE(report->element<TQRLabel>("QRLabel1")->font().pointSizeF(), 14.0);
    }

    // The positions in the other tests rest on these defaults: 210 less two margins gives the 190
    // mm width, and 297 less one gives the foot at 287.
    void standardPage()
    {
        TQuickRep report;
        QCOMPARE(report.PageSize, QSizeF(210.0, 297.0));
        QCOMPARE(report.Margins, QMarginsF(10.0, 10.0, 10.0, 10.0));
        QCOMPARE(report.Columns, 1);
        QCOMPARE(report.Font.pointSizeF(), 10.0);
        QVERIFY(!report.Font.bold());
        QCOMPARE(report.Font.family(), installedFamily({"Arial", "Liberation Sans"}));
        QVERIFY(report.PrintIfEmpty);
        QVERIFY(report.FirstPageHeader && report.LastPageFooter);
        QVERIFY(report.ReportTitle.isEmpty());
    }

    // The first installed family of the list is taken. When none is installed the first name is
    // returned as it is, so the result is never empty for a list with names.
    void fontsPickTheInstalledFamily()
    {
        QCOMPARE(installedFamily({"No Such Family 1", "Liberation Sans"}),
                 QString("Liberation Sans"));
        QCOMPARE(installedFamily({"No Such Family 1", "No Such Family 2"}),
                 QString("No Such Family 1"));
        QCOMPARE(arialFont(10).family(), installedFamily({"Arial", "Liberation Sans"}));
        QCOMPARE(bookmanFont(26, true).family(),
                 installedFamily({"Bookman Old Style", "URW Bookman"}));
        QVERIFY(bookmanFont(26, true).bold());
        QCOMPARE(bookmanFont(26, true).pointSizeF(), 26.0);
    }

    // The letters mm mean minutes after an hour and the month elsewhere, while nn means minutes in
    // both cases. Letters count the same in upper and lower case, and a single letter leaves out
    // the leading zero.
    void dateTimeMask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("expected");
        // Each part has one digit, or leading zeros in the milliseconds, so a mask that pads
        // wrongly shows.
        const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 4, 32));
        QTest::newRow("hh:nn") << "hh:nn" << when << "09:05";
        QTest::newRow("h:n") << "h:n" << when << "9:5";
        QTest::newRow("hh:mm is minutes") << "hh:mm" << when << "09:05";
        QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy" << when << "07/03/2024";
        QTest::newRow("d/m/yy") << "d/m/yy" << when << "7/3/24";
        QTest::newRow("upper case") << "DD/MM/YYYY HH:NN:SS" << when << "07/03/2024 09:05:04";
        QTest::newRow("milliseconds") << "ss.zzz" << when << "04.032";
        // Text between either kind of quotes is copied as it stands, so the quoted h is not taken
        // for the hour.
        QTest::newRow("quoted") << "'Hora' hh\"h\"" << when << "Hora 09h";
        QTest::newRow("names") << "dddd, d 'de' mmmm" << when << "quinta-feira, 7 de março";
        QTest::newRow("afternoon")
            << "hh:nn" << QDateTime(QDate(2024, 1, 1), QTime(23, 59)) << "23:59";
    }
    void dateTimeMask()
    {
        QFETCH(QString, mask);
        QFETCH(QDateTime, value);
        QFETCH(QString, expected);
        QCOMPARE(formatDateTimeMask(mask, value), expected);
    }

    // The third argument of maskedText() is the text to fall back on. It is used for a value that
    // is no date or time, for null and for an empty mask. Text in ISO form is read as a date or
    // time first, since a field may store it that way.
    void maskedValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("expected");
        QTest::newRow("time") << QVariant(QTime(14, 30, 12)) << "hh:nn"
                              << "14:30";
        QTest::newRow("date time")
            << QVariant(QDateTime(QDate(2015, 8, 31), QTime(7, 45))) << "hh:nn"
            << "07:45";
        QTest::newRow("date") << QVariant(QDate(2015, 8, 31)) << "dd/mm/yyyy"
                              << "31/08/2015";
        QTest::newRow("ISO time text") << QVariant("14:30:00") << "hh:nn"
                                       << "14:30";
        QTest::newRow("ISO short time text") << QVariant("08:05") << "hh:nn"
                                             << "08:05";
        QTest::newRow("ISO date text") << QVariant("2015-08-31") << "dd/mm/yyyy"
                                       << "31/08/2015";
        QTest::newRow("ISO date and time text")
            << QVariant("2015-08-31 16:20:00") << "dd/mm/yyyy hh:nn"
            << "31/08/2015 16:20";
        QTest::newRow("other text") << QVariant("sem hora") << "hh:nn"
                                    << "display";
        QTest::newRow("number") << QVariant(42) << "hh:nn"
                                << "display";
        QTest::newRow("null") << QVariant() << "hh:nn"
                              << "display";
        QTest::newRow("no mask") << QVariant(QTime(14, 30)) << ""
                                 << "display";
    }
    void maskedValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, mask);
        QFETCH(QString, expected);
        QCOMPARE(maskedText(value, mask, "display"), expected);
    }

    // The half hour after midnight did not exist on that day in that zone. A value converted
    // through local time would be moved, so it must be formatted from its written parts.
    void storedTimesPrintAsWrittenWhateverTheLocalZone()
    {
        // 4 November 2018 began at 01:00 in São Paulo: the clock skipped from midnight.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        // Makes the C library read TZ again; setting the variable alone may not take effect.
        tzset();
        const QString printed =
            maskedText(QVariant("2018-11-04 00:30"), "dd/mm/yyyy hh:nn", "display");
        const QString printedDate = maskedText(QVariant("2018-11-04"), "dd/mm/yyyy", "display");
        // The zone is restored before the results are compared, because a failed comparison leaves
        // the function at once and later tests would run in the wrong zone. A null value means TZ
        // was not set, which differs from set but empty.
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
        QCOMPARE(printed, QString("04/11/2018 00:30"));
        QCOMPARE(printedDate, QString("04/11/2018"));
    }

    // The date has no mask and prints in its usual form, and the time, stored as text with
    // seconds, prints as 09:30. Null prints as an empty text with and without a mask.
    void dbTextPrintsThroughItsMask()
    {
        MemoryReportData data({"Data", "Hora"},
                              {{QDate(2015, 8, 31), "09:30:00"}, {QVariant(), QVariant()}});
        TQuickRep report;
        report.DataSet = &data;
        auto *detail = report.addBand(TQRBand::rbDetail, "DetailBand1", 24.1);
        detail->addDBText("QRDBText1", &data, "Data", 14.3, 4.2);
        detail->addDBText("QRDBText4", &data, "Hora", 54.8, 4.2)->Mask = "hh:nn";

        const ReportDocument document = layoutReport(report);

        QCOMPARE(textsOf(document, "QRDBText1"), (QStringList{"31/08/2015", ""}));
        QCOMPARE(textsOf(document, "QRDBText4"), (QStringList{"09:30", ""}));
    }

    // Field names are found whatever their case. Past the last row, next() has no further effect
    // and a known field gives null, but an unknown one still raises an error.
    void memoryData()
    {
        MemoryReportData data({"Nome", "Data"}, {{"Ana", QDate(2024, 3, 7)}, {QVariant(), 12}});
        QCOMPARE(data.recordCount(), 2);
        QVERIFY(!data.eof());
        QCOMPARE(data.value("nome"), QVariant("Ana"));
        QCOMPARE(data.displayText("DATA"), QString("07/03/2024"));
        data.next();
        QVERIFY(data.value("Nome").isNull());
        QCOMPARE(data.displayText("Nome"), QString());
        // A value is shown by its own type and not by its column's: 12 stays a number under
        // "Data".
        QCOMPARE(data.displayText("Data"), QString("12"));
        data.next();
        QVERIFY(data.eof());
        data.next();
        QVERIFY(data.eof());
        QVERIFY(data.value("Nome").isNull());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, data.value("idade"));
        // Going back to the first row works from behind the last one as well.
        data.first();
        QCOMPARE(data.displayText("Nome"), QString("Ana"));
    }
};

// Measuring fonts needs a running GUI application object, which this macro creates before the
// tests start.
QTEST_MAIN(TestReportLayout)
#include "test_report_layout.moc"
