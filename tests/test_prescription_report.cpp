/*
 * Prints prescriptions from a temporary database and checks what comes out: the laid-out page in
 * millimetres, the recorded dialogs, and the text and pixels of an exported PDF. A typical test
 * inserts a row with addConsultation, passes its number to printPrescription, then calls layout()
 * or exportPdf on the form that printing left under m_owner. The data module, reached through the
 * global Dm2, links the two sides: its queries read the test folder and feed the report. A test
 * that changes the clinica table must close and reopen ADOClinica before it prints. Positions
 * count from the page's corner, and the A4 page keeps a margin of 10 mm.
 */
#include "clock.h"
#include "config_file.h"
#include "data_module.h"
#include "dataset.h"
#include "errors.h"
#include "guarded.h"
#include "prescription_print.h"
#include "prescription_report.h"
#include "report_checks.h"
#include "report_fonts.h"
#include "report_layout.h"
#include "report_painter.h"
#include "report_template.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

// The CRLF makes this two printed lines, and the expected height of the detail band counts on
// exactly two.
const QString Prescription = "Dipirona 500 mg\r\nTomar de 6 em 6 horas";

// Gives each line its own number, so a line that is lost, repeated or moved shows up when printed
// text is compared with this. There is no line break after the last line, so splitting the result
// yields exactly count entries.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QString("Linha %1 da receita").arg(i));
    return lines.join("\r\n");
}

// Expected fonts come from bookmanFont and not from a fixed family name, because the family
// depends on what the machine has installed.
QFont bookman(double size, bool bold = false)
{
    return bookmanFont(size, bold);
}

QFont arial(double size, bool bold = false)
{
    return arialFont(size, bold);
}

/// How wide a line prints, in millimetres, measured as the layout measures it.
double printedWidth(const QFont &font, const QString &line)
{
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(qRound(LayoutDpi / 0.0254));
    return QFontMetricsF(font, &device).horizontalAdvance(line) * 25.4 / LayoutDpi;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each of its data rows, so
// no row sees what another one stored. A slot ending in _data fills the table for the slot of the
// same name without that ending.
class TestPrescriptionReport : public QObject {
    Q_OBJECT

private slots:
    // Builds the fixture from the bottom up: globals, clock, folder with its rows and logo, then
    // the data module that reads them. The clinic's row goes in before the module is created, so
    // tests that change it later have to reopen the dataset.
    void init()
    {
        m_globals.emplace();
        // A fixed moment keeps results independent of the day the tests run. It is the same date
        // and time that addConsultation stores.
        setClock([] { return QDateTime(QDate(2016, 2, 13), QTime(14, 5)); });
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->exec("INSERT INTO clinica (nome, endereco, cidade, telefone, complemento) "
                       "VALUES ('Clínica Bem Estar', 'Rua das Flores, 10', 'Campinas - SP', "
                       "'(19) 3232-1010', 'Sala 5')");
        // The first patient gets inscricao 1, which is the default patient of addConsultation and
        // the row that the long-name test updates.
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Maria da Silva')");
        // The second patient guards the join: without cod_pac=inscricao, one consultation would
        // return two records instead of one.
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('José Souza')");
        // A 4:1 picture in a box of 34.1 by 32.0 mm makes stretching easy to tell from scaling in
        // proportion.
        writeLogo(QSize(400, 100), "logo.png");
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        // The report forms become children of this widget, which is how report() finds them after
        // printing.
        m_owner = std::make_unique<QWidget>();
    }
    void cleanup()
    {
        // Takes the fixture down in the reverse order of init(): the forms go while the data
        // module still exists, and the module goes before the folder with its database.
        m_owner.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    // Follows one prescription all the way: the dialog that opened, the query that ran, the bands
    // in their order and heights, and the text of the elements.
    void printsThePageThroughThePreview()
    {
        const int number = addConsultation(Prescription);

        printPrescription(m_owner.get(), number);

        // Modal dialogs are recorded by class name. Comparing the whole list also rules out a
        // second dialog.
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::ReportPreviewDialog"});
        // The form outlives the call to printPrescription; layout() and the PDF exports depend on
        // that.
        QCOMPARE(m_owner->findChildren<TForm18 *>().size(), 1);
        // The extra parentheses are needed: without them the macro would take the commas inside
        // the braces as separators between its own arguments.
        QCOMPARE(Dm2->ADORelatConsulta->sql().lines(),
                 (QStringList{"SELECT numero, prontuario, cod_pac, inscricao, nome",
                              "FROM Consultas, Pacientes",
                              "WHERE numero = :aconsulta and cod_pac=inscricao;"}));
        // The number is expected as text, so an integer variant is not what this compares with.
        QCOMPARE(Dm2->ADORelatConsulta->paramByName("aconsulta").value,
                 QVariant(QString::number(number)));
        QCOMPARE(Dm2->ADORelatConsulta->recordCount(), 1);

        // This lays the report out again from the form's QuickRep1; it does not read pages back
        // from the preview.
        const ReportDocument document = layout();
        QCOMPARE(document.title, QString());
        QCOMPARE(document.pages.size(), 1);
        const ReportPage &page = document.pages.first();
        QCOMPARE(bandNames(page),
                 (QStringList{"PageHeaderBand1", "TitleBand1", "ColumnHeaderBand1", "DetailBand1",
                              "QRSubDetail1", "SummaryBand1", "PageFooterBand1"}));
        // Two lines of 12 pt need more than the text's design height: the band grows under it.
        const double lineHeight = itemOf(page, "QRDBText2").lineHeight;
        QVERIFY(2 * lineHeight > 10.8);
        // The detail band is the one that varies: 18.0 mm above the text, two lines, and 1.6 mm
        // below. With the design height of 10.8 in place of the lines it would be 30.4, the height
        // that the empty prescription gets.
        const QList<double> heights{38.9, 12.7, 10.6, 18.0 + 2 * lineHeight + 1.6,
                                    10.6, 30.0, 18.3};
        // Bands must follow one another without gaps from the top margin: the header starts at
        // 10.0, the title at 10.0 + 38.9 = 48.9, the column header at 61.6 and the detail band at
        // 72.2.
        double top = 10.0;
        for (int i = 0; i < page.bands.size(); ++i) {
            const PlacedBand &band = page.bands.at(i);
            QVERIFY2(nearMm(band.rect.height(), heights.at(i)), qPrintable(band.name));
            // 210 mm of A4 width less two margins of 10 mm.
            QVERIFY(nearMm(band.rect.width(), 190.0));
            // The footer is left out of the running top because it stands at the bottom of the
            // page, wherever the other bands end.
            if (band.type != TQRBand::rbPageFooter) {
                QVERIFY2(nearMm(band.rect.top(), top), qPrintable(band.name));
                top = band.rect.bottom();
            }
        }
        // The printable area ends at 297 - 10 = 287.0 mm, so a footer of 18.3 mm starts at 268.7.
        QVERIFY(nearMm(bandOf(page, "PageFooterBand1").rect.top(), 287.0 - 18.3));

        QCOMPARE(itemOf(page, "QRDBText3").text(), QString("Clínica Bem Estar"));
        QCOMPARE(itemOf(page, "QRLabel3").text(), QString("Receituário"));
        QCOMPARE(itemOf(page, "QRLabel2").text(), QString("Paciente:"));
        QCOMPARE(itemOf(page, "QRDBText1").text(), QString("Maria da Silva"));
        QCOMPARE(itemOf(page, "QRDBText2").lines,
                 (QStringList{"Dipirona 500 mg", "Tomar de 6 em 6 horas"}));
        QCOMPARE(itemOf(page, "QRLabel4").text(), QString(91, '_'));
        // The footer repeats the clinic's name through an element of its own, so it is checked
        // apart from the one in the header.
        QCOMPARE(itemOf(page, "QRDBText9").text(), QString("Clínica Bem Estar"));
        QCOMPARE(itemOf(page, "QRDBText10").text(), QString("Rua das Flores, 10"));
        QCOMPARE(itemOf(page, "QRDBText4").text(), QString("Sala 5"));
        QCOMPARE(itemOf(page, "QRLabel1").text(), QString("Tel:"));
        QCOMPARE(itemOf(page, "QRDBText11").text(), QString("(19) 3232-1010"));
        QCOMPARE(itemOf(page, "QRDBText12").text(), QString("Campinas - SP"));
    }

    // Left counts from the page margin and top from the upper edge of the element's band, so a row
    // stays valid when a band above it changes height.
    void elementsStandAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("band");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<QFont>("font");
        // Width of the box a wrapping element keeps to; 0 for an element as wide as its text.
        QTest::addColumn<double>("wrapWidth");
        // The box ends at 6.3 + 146.2 = 152.5, which is 2.0 mm short of the logo at 154.5.
        QTest::newRow("clinic name")
            << "QRDBText3"
            << "PageHeaderBand1" << 6.3 << 8.5 << bookman(26, true) << 146.2;
        QTest::newRow("title") << "QRLabel3"
                               << "TitleBand1" << 76.2 << 2.9 << arial(18, true) << 0.0;
        QTest::newRow("patient label") << "QRLabel2"
                                       << "DetailBand1" << 6.3 << 6.6 << bookman(12) << 0.0;
        QTest::newRow("patient") << "QRDBText1"
                                 << "DetailBand1" << 27.3 << 6.6 << bookman(12, true) << 0.0;
        // 6.3 + 183.7 = 190.0, so the text may run right up to the right margin.
        QTest::newRow("prescription") << "QRDBText2"
                                      << "DetailBand1" << 6.3 << 18.0 << bookman(12) << 183.7;
        QTest::newRow("rule") << "QRLabel4"
                              << "PageFooterBand1" << 9.8 << 0.3 << arial(10) << 0.0;
        QTest::newRow("footer name") << "QRDBText9"
                                     << "PageFooterBand1" << 24.6 << 6.3 << arial(10) << 0.0;
        QTest::newRow("address") << "QRDBText10"
                                 << "PageFooterBand1" << 78.8 << 6.3 << arial(10) << 0.0;
        QTest::newRow("complement") << "QRDBText4"
                                    << "PageFooterBand1" << 135.5 << 6.3 << arial(10) << 0.0;
        QTest::newRow("Tel:") << "QRLabel1"
                              << "PageFooterBand1" << 48.7 << 10.6 << arial(10) << 0.0;
        QTest::newRow("telephone") << "QRDBText11"
                                   << "PageFooterBand1" << 56.1 << 10.3 << arial(10) << 0.0;
        QTest::newRow("city") << "QRDBText12"
                              << "PageFooterBand1" << 102.9 << 10.3 << arial(10) << 0.0;
    }
    void elementsStandAtTheirPlaces()
    {
        QFETCH(QString, element);
        QFETCH(QString, band);
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(QFont, font);
        QFETCH(double, wrapWidth);
        printPrescription(m_owner.get(), addConsultation(Prescription));

        // The page must be copied: layout() returns a temporary document, and a reference into it
        // would dangle after this statement.
        const ReportPage page = layout().pages.first();

        const ReportItem item = itemOf(page, element);
        QCOMPARE(item.band, band);
        QVERIFY(nearMm(item.rect.left(), 10.0 + left));
        // For the title this gives 48.9 + 2.9 = 51.8 mm from the top of the page.
        QVERIFY(nearMm(item.rect.top(), bandOf(page, band).rect.top() + top));
        // Family, size and weight are compared one by one, so a failure tells which of them
        // differs.
        QCOMPARE(item.font.family(), font.family());
        QCOMPARE(item.font.pointSizeF(), font.pointSizeF());
        QCOMPARE(item.font.bold(), font.bold());
        QCOMPARE(item.alignment, Qt::AlignLeft);
        // Zero marks an element that sizes itself to its text. Its width depends on the font, so
        // the test checks that it is not clipped instead of expecting a number.
        if (wrapWidth > 0.0)
            QVERIFY(nearMm(item.rect.width(), wrapWidth));
        else
            QVERIFY(!item.clip); // AutoSize: as wide as the text
    }

    void fontsAreBookmanWhereInstalledElseURWBookman()
    {
        const QString family = bookmanFont(12).family();
        QVERIFY(family == "Bookman Old Style" || family == "URW Bookman");
        // The check above would pass with either name; this one ties the choice to what
        // installedFamily picks from the same two.
        QCOMPARE(family, installedFamily({"Bookman Old Style", "URW Bookman"}));
    }

    void logoIsStretchedToItsBox()
    {
        printPrescription(m_owner.get(), addConsultation(Prescription));

        const ReportItem logo = itemOf(layout().pages.first(), "QRImage1");
        QCOMPARE(logo.kind, ReportItem::Image);
        // Stretching is a flag on the item: the box has its size in millimetres while the image
        // keeps its own 400 by 100 pixels, as the last check shows.
        QVERIFY(logo.stretch);
        QVERIFY(nearMm(logo.rect.left(), 10.0 + 154.5));
        QVERIFY(nearMm(logo.rect.top(), 10.0 + 4.2));
        QVERIFY(nearMm(logo.rect.width(), 34.1));
        QVERIFY(nearMm(logo.rect.height(), 32.0));
        QCOMPARE(logo.image.size(), QSize(400, 100));
    }

    void manyLinesStretchTheDetailBand_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        // The signing block under the text takes the room of some more lines.
        QTest::newRow("20 lines") << 20 << 1;
        // Longer than the page: the rest carries on, nothing is cut off.
        QTest::newRow("60 lines") << 60 << 2;
    }
    // Checks that a growing text pushes the bands below it down, and that it moves on to another
    // page before it would run into the footer.
    void manyLinesStretchTheDetailBand()
    {
        QFETCH(int, lines);
        QFETCH(int, pages);
        printPrescription(m_owner.get(), addConsultation(numberedLines(lines)));

        const ReportDocument document = layout();

        QCOMPARE(document.pages.size(), pages);
        // textsOf gives one text per page, with its lines separated by a line feed. Joining and
        // splitting again turns them into one flat list, so a line dropped or doubled at the page
        // break makes the comparison fail.
        const QStringList printed = textsOf(document, "QRDBText2").join('\n').split('\n');
        QCOMPARE(printed, numberedLines(lines).split("\r\n"));
        const ReportPage &first = document.pages.first();
        const ReportItem text = itemOf(first, "QRDBText2");
        const PlacedBand detail = bandOf(first, "DetailBand1");
        // 30.4 is the height of the band when it does not grow. Ten lines more than that proves
        // growth in both rows, without fixing how many lines the first page takes.
        QVERIFY(detail.rect.height() > 30.4 + 10 * text.lineHeight);
        QVERIFY(text.rect.bottom() <= detail.rect.bottom() + MmTolerance);
        // Exact heights can be worked out beforehand only when the whole text is on this page;
        // otherwise the first page holds just a part of it.
        if (pages == 1) {
            QVERIFY(nearMm(text.rect.height(), lines * text.lineHeight));
            // The band keeps its room under the text.
            QVERIFY(nearMm(detail.rect.height(), 18.0 + lines * text.lineHeight + 1.6));
            // The next band starts right where the grown one ends, so nothing prints over the
            // text.
            QVERIFY(nearMm(bandOf(first, "QRSubDetail1").rect.top(), detail.rect.bottom()));
        }
        for (const ReportPage &page : document.pages) {
            const PlacedBand footer = bandOf(page, "PageFooterBand1");
            QVERIFY(nearMm(footer.rect.top(), 287.0 - 18.3));
            QVERIFY(nearMm(footer.rect.bottom(), 287.0));
            QCOMPARE(itemOf(page, "QRLabel4").text(), QString(91, '_'));
            // The footer itself passes through the first half of the condition; any other band has
            // to end at or above its upper edge, give or take the tolerance.
            for (const PlacedBand &band : page.bands)
                QVERIFY(band.type == TQRBand::rbPageFooter ||
                        band.rect.bottom() <= footer.rect.top() + MmTolerance);
        }
    }

    // The length of pageTexts is also the expected number of pages. A single page expects one
    // empty string: the element is still laid out, but with no text.
    void everyPageNamesThePatientAndALongerOneIsNumbered_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("pageTexts");
        QTest::newRow("one page") << 10 << QStringList{""};
        QTest::newRow("three pages")
            << 90 << QStringList{"Página 1 de 3", "Página 2 de 3", "Página 3 de 3"};
    }
    void everyPageNamesThePatientAndALongerOneIsNumbered()
    {
        QFETCH(int, lines);
        QFETCH(QStringList, pageTexts);
        printPrescription(m_owner.get(), addConsultation(numberedLines(lines)));

        const ReportDocument document = layout();

        QCOMPARE(document.pages.size(), pageTexts.size());
        QCOMPARE(textsOf(document, "QRExprPagina"), pageTexts);
        // The column header band repeats on the pages that follow, and its expressions fill in the
        // patient there. Page one leaves them blank, as its detail band already shows the name.
        for (const ReportPage &page : document.pages) {
            const PlacedBand columnHeader = bandOf(page, "ColumnHeaderBand1");
            const ReportItem number = itemOf(page, "QRExprPagina");
            // The number ends at the right margin, 10 + 190 = 200.0 mm, whatever its width.
            QVERIFY(nearMm(number.rect.right(), 200.0));
            QVERIFY(nearMm(number.rect.top(), columnHeader.rect.top() + 3.0));
            QCOMPARE(number.font, arial(10));
            const ReportItem label = itemOf(page, "QRExprPaciente");
            const ReportItem name = itemOf(page, "QRExprNome");
            if (page.number == 1) {
                // The first page names the patient in its detail band.
                QCOMPARE(label.text(), QString());
                QCOMPARE(name.text(), QString());
                QCOMPARE(itemOf(page, "QRDBText1").text(), QString("Maria da Silva"));
                continue;
            }
            QCOMPARE(label.text(), QString("Paciente:"));
            QCOMPARE(name.text(), QString("Maria da Silva"));
            // Label and name stand at the same distances from the left as in the detail band, 6.3
            // and 27.3 mm, so they line up from page to page.
            QVERIFY(nearMm(label.rect.left(), 10.0 + 6.3));
            QVERIFY(nearMm(name.rect.left(), 10.0 + 27.3));
            QVERIFY(nearMm(label.rect.top(), columnHeader.rect.top() + 2.5));
            QVERIFY(nearMm(name.rect.top(), label.rect.top()));
            QCOMPARE(label.font, bookman(12));
            QCOMPARE(name.font, bookman(12, true));
            QVERIFY(bandOf(page, "PageHeaderBand1").rect.bottom() <= columnHeader.rect.top());
        }
        // The repeated headers take room on each page, so the line-by-line comparison is made here
        // for three pages too.
        const QStringList printed = textsOf(document, "QRDBText2").join('\n').split('\n');
        QCOMPARE(printed, numberedLines(lines).split("\r\n"));
    }

    void continuationPagesReadOnThePdf()
    {
        printPrescription(m_owner.get(), addConsultation(numberedLines(60)));
        // The folder is deleted with everything in it when dir goes out of scope, so the PDF has
        // to be read before the test returns.
        QTemporaryDir dir;
        const QString pdf = dir.filePath("receita.pdf");
        exportPdf(*report()->QuickRep1, pdf);

        const QString text = pdfText(pdf);

        // One comes from the detail band of page one and one from the column header of page two.
        // The blank expressions on page one add nothing; a third hit would mean the patient is
        // printed twice on a page.
        QCOMPARE(text.count("Paciente:"), 2);
        QCOMPARE(text.count("Maria da Silva"), 2);
        QVERIFY(text.indexOf("Página 1 de 2") < text.indexOf("Página 2 de 2"));
        QCOMPARE(pdfComplaints(pdf), QString());
        keepForChecks(pdf, "receita-duas-paginas",
                      {"Receituário", "Maria da Silva", "Página 2 de 2", "Linha 60 da receita"});
    }

    void longLinesWrapBetweenTheMargins()
    {
        const QString dosage = "Paracetamol 750 mg de 6/6 horas se dor ou febre, por até 5 dias.";
        // The trailing space is trimmed and the words are one space apart, so joining the wrapped
        // lines with a space restores this exact string.
        const QString longLine = (dosage + ' ').repeated(4).trimmed();
        // 12 times 11 letters make a word of 132 letters with no place to break.
        const QString longWord = QString("Amoxicilina").repeated(12);
        const QString clinicName = "Clínica Médica Integrada Bem Estar e Saúde da Família";
        m_folder->exec(QString("UPDATE clinica SET nome = '%1'").arg(clinicName));
        // The dataset was opened with the old name; reopening makes it read the updated row.
        Dm2->ADOClinica->close();
        Dm2->ADOClinica->open();
        printPrescription(m_owner.get(),
                          addConsultation("Uso EXT:\r\n" + longLine + "\r\n" + longWord));

        const ReportPage page = layout().pages.first();

        // Broken at word boundaries into lines between the margins, nothing left out.
        const ReportItem text = itemOf(page, "QRDBText2");
        QCOMPARE(text.lines.first(), QString("Uso EXT:"));
        qsizetype wordLines = 1;
        while (wordLines < text.lines.size() && !text.lines.at(wordLines).startsWith("Amoxicilina"))
            ++wordLines;
        QVERIFY(wordLines > 2);
        QCOMPARE(text.lines.mid(1, wordLines - 1).join(' '), longLine);
        // A word longer than a line is broken where it must be.
        QVERIFY(text.lines.size() - wordLines > 1);
        // Joined with nothing in between, because a break inside a word drops no character,
        // whereas a break between words drops the space.
        QCOMPARE(text.lines.sliced(wordLines).join(QString()), longWord);
        // 10.0 of margin plus the element's 6.3.
        QVERIFY(nearMm(text.rect.left(), 16.3));
        QVERIFY(text.rect.right() <= 200.0 + MmTolerance);
        for (const QString &line : text.lines)
            QVERIFY2(printedWidth(bookman(12), line) <= 183.7 + MmTolerance, qPrintable(line));
        QVERIFY(nearMm(text.rect.height(), text.lines.size() * text.lineHeight));
        QVERIFY(bandOf(page, "DetailBand1").rect.bottom() >= text.rect.bottom());

        // The clinic's name wraps short of the logo, and the header grows to hold it.
        const ReportItem name = itemOf(page, "QRDBText3");
        const ReportItem logo = itemOf(page, "QRImage1");
        QVERIFY(name.lines.size() > 1);
        QCOMPARE(name.lines.join(' '), clinicName);
        // The logo starts at 164.5, so the name must end by 162.5, which is the 16.3 + 146.2 of
        // its box.
        QVERIFY(name.rect.right() <= logo.rect.left() - 2.0 + MmTolerance);
        for (const QString &line : name.lines)
            QVERIFY2(printedWidth(bookman(26, true), line) <= 146.2 + MmTolerance,
                     qPrintable(line));
        QVERIFY(bandOf(page, "PageHeaderBand1").rect.bottom() >= name.rect.bottom());
        QVERIFY(nearMm(bandOf(page, "TitleBand1").rect.top(),
                       bandOf(page, "PageHeaderBand1").rect.bottom()));
    }

    // Each row puts one overlong value into the database and gives the line on the page that its
    // element must not cross.
    void longNamesAndAddressesPrintWhole_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("limit"); // on the page, in millimetres
        const QString name = "Maria Aparecida dos Santos Oliveira Ferreira da Conceição e "
                             "Albuquerque de Vasconcelos Cavalcanti";
        QTest::newRow("patient's name at the margin")
            << "QRDBText1"
            << "UPDATE Pacientes SET nome = '%1' WHERE inscricao = 1" << name << 200.0;
        // The complement starts at 10.0 + 135.5 = 145.5 and the address has to stop 1 mm before
        // it, at 144.5.
        QTest::newRow("clinic's address before its complement")
            << "QRDBText10"
            << "UPDATE clinica SET endereco = '%1'"
            << "Av. Pres. Juscelino Kubitschek, 1909 - sala 42" << 10.0 + 135.5 - 1.0;
    }
    void longNamesAndAddressesPrintWhole()
    {
        QFETCH(QString, element);
        QFETCH(QString, statement);
        QFETCH(QString, value);
        QFETCH(double, limit);
        // The value goes into the SQL text as it is, so a test value with an apostrophe would have
        // to double it.
        m_folder->exec(statement.arg(value));
        // Needed for the clinic's row. The patient's name comes with the consultation query, which
        // runs when the prescription is printed.
        Dm2->ADOClinica->close();
        Dm2->ADOClinica->open();
        printPrescription(m_owner.get(), addConsultation(Prescription));

        const ReportPage page = layout().pages.first();

        const ReportItem item = itemOf(page, element);
        // The value may be spread over several lines or set in a smaller font, but not shortened.
        // The next check puts the lower limit of the font at 7 pt.
        QCOMPARE(item.lines.join(' '), value);
        QVERIFY(item.font.pointSizeF() >= 7.0);
        QVERIFY(item.rect.right() <= limit + MmTolerance);
        // The left edge stays where the design has it, 37.3 or 88.8 mm, so room is not gained by
        // moving the element.
        QVERIFY(nearMm(item.rect.left(), 10.0 + (element == "QRDBText1" ? 27.3 : 78.8)));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("receita.pdf");
        exportPdf(*report()->QuickRep1, pdf);
        // simplified() turns line breaks into single spaces, so a value that wrapped is still
        // found as one string.
        QVERIFY(pdfText(pdf).simplified().contains(value));
        keepForChecks(pdf, "receita-" + element, {value});
    }

    void wrappedPrescriptionReadsWholeOnThePdf()
    {
        const QString dosage = "Paracetamol 750 mg de 6/6 horas se dor ou febre, por até 5 dias.";
        printPrescription(m_owner.get(), addConsultation((dosage + ' ').repeated(3).trimmed()));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("receita.pdf");
        exportPdf(*report()->QuickRep1, pdf);

        const QString text = pdfText(pdf).simplified();

        // A copy of the dosage may run over a line end. With the breaks turned into spaces all
        // three can be counted, and a lost or split word lowers the count.
        QCOMPARE(text.count(dosage), 3);
    }

    // Covers both ways of having no text: NULL in the column, which addConsultation makes of an
    // invalid QVariant, and a stored string of length zero.
    void emptyPrescriptionStillPrintsThePage_data()
    {
        QTest::addColumn<QVariant>("prescription");
        QTest::newRow("null") << QVariant();
        QTest::newRow("empty") << QVariant(QString(""));
    }
    void emptyPrescriptionStillPrintsThePage()
    {
        QFETCH(QVariant, prescription);
        printPrescription(m_owner.get(), addConsultation(prescription));

        const ReportDocument document = layout();

        QCOMPARE(document.pages.size(), 1);
        const ReportPage &page = document.pages.first();
        QCOMPARE(itemOf(page, "QRLabel3").text(), QString("Receituário"));
        QCOMPARE(itemOf(page, "QRDBText1").text(), QString("Maria da Silva"));
        QCOMPARE(itemOf(page, "QRDBText2").text(), QString());
        // The band does not shrink for lack of text: 18.0 + 10.8 + 1.6 = 30.4.
        QVERIFY(nearMm(bandOf(page, "DetailBand1").rect.height(), 30.4));
        QCOMPARE(itemOf(page, "QRDBText12").text(), QString("Campinas - SP"));
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).size(), 1);
    }

    void unknownConsultationPrintsAnEmptyPage()
    {
        // The table gets a row, so the empty result comes from the number not matching and not
        // from an empty table.
        addConsultation(Prescription);

        printPrescription(m_owner.get(), 999);

        QCOMPARE(Dm2->ADORelatConsulta->recordCount(), 0);
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).size(), 1);
        const ReportDocument document = layout();
        QCOMPARE(document.pages.size(), 1);
        const ReportPage &page = document.pages.first();
        // The detail band is laid out once even without a record. Its fixed label prints and its
        // fields stay blank, while the clinic's data comes from another dataset and is still
        // there.
        QCOMPARE(bandNames(page).count("DetailBand1"), 1);
        QCOMPARE(itemOf(page, "QRDBText1").text(), QString());
        QCOMPARE(itemOf(page, "QRDBText2").text(), QString());
        QCOMPARE(itemOf(page, "QRLabel2").text(), QString("Paciente:"));
        QCOMPARE(itemOf(page, "QRDBText3").text(), QString("Clínica Bem Estar"));
    }

    void emptyClinicPrintsItsElementsEmpty()
    {
        m_folder->exec("DELETE FROM clinica");
        Dm2->ADOClinica->close();
        Dm2->ADOClinica->open();

        printPrescription(m_owner.get(), addConsultation(Prescription));

        const ReportPage page = layout().pages.first();
        // These elements show fields of clinica; the patient checked below comes from the
        // consultation query, so it must not be affected.
        for (const char *element :
             {"QRDBText3", "QRDBText9", "QRDBText10", "QRDBText4", "QRDBText11", "QRDBText12"})
            QCOMPARE(itemOf(page, element).text(), QString());
        QCOMPARE(itemOf(page, "QRDBText1").text(), QString("Maria da Silva"));
    }

    // The rows go through the stages of loading in turn: no logo.cfg, a path with no file behind
    // it, a file that is no picture, and a GIF that stops after its signature.
    void logoThatCannotBeLoadedOpensNoPreview_data()
    {
        QTest::addColumn<QString>("logoCfg"); // empty: no logo.cfg
        QTest::addColumn<QByteArray>("file"); // written as the logo when not empty
        QTest::addColumn<QString>("message");
        QTest::newRow("logo.cfg missing") << "" << QByteArray() << "File not found";
        QTest::newRow("picture missing")
            << "missing.jpg" << QByteArray() << "Não foi possível abrir a imagem";
        QTest::newRow("not a picture") << "logo.jpg" << QByteArray("text") << "O arquivo";
        QTest::newRow("a damaged GIF") << "logo.gif" << QByteArray("GIF89a") << "O arquivo";
    }
    void logoThatCannotBeLoadedOpensNoPreview()
    {
        QFETCH(QString, logoCfg);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        // init() has already written a logo.cfg that points to a good picture, so it has to go
        // before the row's own case is set up.
        QFile::remove(m_folder->file("logo.cfg"));
        if (!logoCfg.isEmpty())
            writeConfigLine(m_folder->file("logo.cfg"), m_folder->file(logoCfg));
        if (!file.isEmpty())
            m_folder->writeFile(logoCfg, file);
        // Inserted outside the guarded call, so that call covers nothing but the printing.
        const int number = addConsultation(Prescription);

        // As the consultation window's guarded handler runs it.
        QVERIFY(!runGuarded([&] { printPrescription(m_owner.get(), number); }));

        // The failure reaches the user as one error dialog, while runGuarded reports it by
        // returning false.
        const QStringList errors = m_globals->dialogs().texts(ScriptedDialogs::Kind::Error);
        QCOMPARE(errors.size(), 1);
        // Only the beginning is compared, which leaves the rest of the message free to vary.
        QVERIFY2(errors.first().startsWith(message), qPrintable(errors.first()));
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).isEmpty());
    }

    // Looks at the result as a reader would see it: the PDF is turned into pixels to find the logo
    // and into text to find the words in their order.
    void rendersThePrescriptionPage()
    {
        printPrescription(m_owner.get(), addConsultation(Prescription));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("receita.pdf");
        exportPdf(*report()->QuickRep1, pdf);
        QCOMPARE(pdfComplaints(pdf), QString());
        keepForChecks(pdf, "receita", {"Receituário", "Paciente:", "Maria da Silva"});

        // With -singlefile, pdftoppm adds no page number to the name, so the output is page.png.
        QCOMPARE(
            runTool("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, dir.filePath("page")}),
            QString());
        const QImage page(dir.filePath("page.png"));
        QVERIFY(!page.isNull());
        // 210 mm / 25.4 * 100 is 826.8 pixels, and the tolerance of one allows for rounding either
        // way.
        QVERIFY(qAbs(page.width() - 827) <= 1); // A4 at 100 dpi
        // Turns millimetres on the page into a pixel at 100 dpi; 25.4 mm gives pixel 100.
        auto pixel = [&](double xMm, double yMm) {
            return page.pixelColor(qRound(xMm * 100 / 25.4), qRound(yMm * 100 / 25.4));
        };
        // Limits instead of pure red, so small colour shifts from export and rendering do not
        // matter.
        auto isRed = [](const QColor &c) {
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        };
        // The 4:1 logo fills its box to every corner: it was not kept in proportion.
        const QRectF box(164.5, 14.2, 34.1, 32.0);
        // The points lie 1 mm inside the corners to stay clear of blended edges. Kept in
        // proportion, the logo would be only about 8.5 mm high in this box and some corners would
        // show paper.
        for (const QPointF &corner :
             {box.topLeft() + QPointF(1, 1), box.topRight() + QPointF(-1, 1),
              box.bottomLeft() + QPointF(1, -1), box.bottomRight() + QPointF(-1, -1), box.center()})
            QVERIFY2(isRed(pixel(corner.x(), corner.y())),
                     qPrintable(QString("%1,%2").arg(corner.x()).arg(corner.y())));
        // Just outside the box, to the left and below, there must be no red, so the picture does
        // not spill over.
        QVERIFY(!isRed(pixel(box.left() - 1.5, box.center().y())));
        QVERIFY(!isRed(pixel(box.center().x(), box.bottom() + 1.5)));

        const QString text = pdfText(pdf);
        QStringList expected{"Clínica Bem Estar",
                             "Receituário",
                             "Paciente:",
                             "Maria da Silva",
                             "Dipirona 500 mg",
                             "Tomar de 6 em 6 horas",
                             QString(91, '_'),
                             "Rua das Flores, 10",
                             "Sala 5",
                             "Tel:",
                             "(19) 3232-1010",
                             "Campinas - SP"};
        // Each search starts behind the previous hit, so the words must come in this order and not
        // merely be present.
        qsizetype at = 0;
        for (const QString &word : expected) {
            const qsizetype found = text.indexOf(word, at);
            QVERIFY2(found >= 0, qPrintable(word + " not in order in:\n" + text));
            at = found + word.size();
        }
    }

private:
    // Saves a plain red picture and points logo.cfg to it. The format is named in the call, so it
    // does not depend on the file's extension, and the solid colour lets the rendering test find
    // the logo.
    void writeLogo(const QSize &size, const QString &name)
    {
        QImage logo(size, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(m_folder->file(name), "PNG"));
        writeConfigLine(m_folder->file("logo.cfg"), m_folder->file(name));
    }

    // Returns the key of the new row, which is the number that printPrescription takes. The text
    // is passed as a QVariant so a caller can ask for NULL as well as for an empty string.
    int addConsultation(const QVariant &prescription, int patient = 1)
    {
        QSqlQuery query(m_folder->database());
        query.prepare("INSERT INTO Consultas (Data, Hora, Cod_med, Cod_pac, Prontuario) "
                      "VALUES ('2016-02-13', '14:05:00', 1, ?, ?)");
        query.addBindValue(patient);
        // An invalid QVariant has no type, so it is replaced by a null of type QString; an empty
        // string is not null and is bound as it is.
        query.addBindValue(prescription.isNull() ? QVariant(QMetaType(QMetaType::QString))
                                                 : prescription);
        // QVERIFY cannot be used here: it leaves with a bare return, which a function returning
        // int does not allow.
        if (!query.exec())
            qFatal("cannot add a consultation");
        return query.lastInsertId().toInt();
    }

    // Returns the form added last, so a test that prints twice would get the later report. It is
    // null before anything was printed.
    TForm18 *report() const
    {
        const QList<TForm18 *> reports = m_owner->findChildren<TForm18 *>();
        return reports.isEmpty() ? nullptr : reports.last();
    }

    // Call it only after a successful print, as it dereferences report(). Each call lays out the
    // pages anew and returns its own copy.
    ReportDocument layout() const { return layoutReport(*report()->QuickRep1); }

    // Declared in the order init() fills them. Members are destroyed in reverse, so the order of
    // cleanup() holds even if it did not run.
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<QWidget> m_owner;
};

// Supplies main() with the application object that widgets such as m_owner need. The .moc file has
// to follow the class because its Q_OBJECT stands in a source file and not in a header.
QTEST_MAIN(TestPrescriptionReport)
#include "test_prescription_report.moc"
