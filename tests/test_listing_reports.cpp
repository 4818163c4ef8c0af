/*
 * Checks the patient, mailing label and user listings by laying each template out against a
 * temporary database and comparing bands, positions, fonts, texts and page breaks with expected
 * figures in millimetres. A test first writes its rows through SQL, then creates the template,
 * then calls layoutReport or exportPdf. That order matters because a template opens its dataset
 * when it is created, so rows written later would not be printed. The templates belong to a window
 * that stands in for the caller's, and a clock fixed in the setup makes printed dates predictable.
 * The last test exports real PDF files and reads them back with command-line tools.
 */
#include "clock.h"
#include "data_module.h"
#include "data_module_reports.h"
#include "dataset.h"
#include "errors.h"
#include "guarded.h"
#include "mailing_labels_report.h"
#include "patient_list_report.h"
#include "portuguese_names.h"
#include "report_checks.h"
#include "report_fonts.h"
#include "report_layout.h"
#include "report_output.h"
#include "report_painter.h"
#include "report_template.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "user_list_report.h"

#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

// Filled by position from a brace list, and the members share one type, so changing their order
// would compile and put values in the wrong columns.
struct Patient {
    QString nome, rua, bairro, cep, cidade, tel;
};

// Makes a patient whose six values carry the same number, so a value printed in the wrong place
// shows which record it came from. For 7 the name is "Paciente 07", the postcode "13000-007" and
// the telephone "3232-0007".
Patient numberedPatient(int i)
{
    // The zero padding makes alphabetical order equal numeric order: "02" sorts before "10", where
    // a bare "2" would come after it. This holds up to 99.
    const QString n = QString("%1").arg(i, 2, 10, QChar('0'));
    return {"Paciente " + n, "Rua " + n,    "Bairro " + n,
            "13000-0" + n,   "Cidade " + n, "3232-00" + n};
}

} // namespace

// Qt Test runs init and cleanup around each test function and around each data row, so a row
// starts with a new database and a new owner window, and rows cannot affect each other.
class TestListingReports : public QObject {
    Q_OBJECT

private slots:
    // Builds what a report needs from the outside in: globals, clock, data folder, data module,
    // and last the window that will own the reports.
    void init()
    {
        m_globals.emplace();
        // The footer expectations print this day as 13/02/2016, so changing it here means changing
        // them too.
        setClock([] { return QDateTime(QDate(2016, 2, 13), QTime(14, 5)); });
        m_folder = std::make_unique<TestDataFolder>();
        m_dm = std::make_unique<TDm2>();
        // Dm2 is a plain global pointer and m_dm keeps the ownership, so it may be used only until
        // cleanup resets m_dm.
        Dm2 = m_dm.get();
        m_owner = std::make_unique<QWidget>();
    }
    // Runs the setup backwards. The owner window goes first because deleting it deletes the
    // reports parented to it along with their datasets, and these should close while the data
    // module and the database still exist.
    void cleanup()
    {
        m_owner.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    // Each row names one element of one template. Left and top are measured from the corner of the
    // element's band, not from the page, so a row stays right when a band above changes height.
    void elementsStandAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("band");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        const QFont plain = arialFont(10);
        const QFont bold = arialFont(10, true);
        // Starts a row tagged "report element" and fills the first two columns. It returns the row
        // by reference so that the caller streams the other columns, which must follow the order
        // of the addColumn calls above.
        auto row = [](const char *report, const char *element) -> QTestData & {
            return QTest::addRow("%s %s", report, element) << QString(report) << QString(element);
        };
        row("patients", "QRLabel1") << "PageHeaderBand1" << 52.9 << 2.9 << arialFont(14, true)
                                    << "Relatório de Pacientes Cadastrados";
        row("patients", "QRLabel2") << "ColumnHeaderBand1" << 4.2 << 4.5 << bold << "Código";
        row("patients", "QRLabel3")
            << "ColumnHeaderBand1" << 29.6 << 4.5 << bold << "Nome do Paciente";
        row("patients", "QRLabel4") << "ColumnHeaderBand1" << 116.4 << 4.5 << bold << "Telefone";
        // The code is the number the database gives the record, and the test's single patient is
        // the first one in a new table, hence "1".
        row("patients", "QRDBText1") << "DetailBand1" << 4.2 << 4.5 << plain << "1";
        row("patients", "QRDBText2") << "DetailBand1" << 29.6 << 4.5 << plain << "Paciente 01";
        row("patients", "QRDBText3") << "DetailBand1" << 116.4 << 5.3 << plain << "3232-0001";
        // The date comes from the clock set in init and the "1" below is the page number, not a
        // patient code.
        row("patients", "QRSysData2") << "PageFooterBand1" << 0.0 << 3.7 << plain << "13/02/2016";
        row("patients", "QRSysData1") << "PageFooterBand1" << 173.6 << 4.2 << plain << "1";
        row("labels", "QRDBText1") << "DetailBand1" << 6.9 << 3.7 << bold << "Paciente 01";
        row("labels", "QRDBText2") << "DetailBand1" << 6.9 << 9.8 << bold << "Rua 01";
        row("labels", "QRDBText3") << "DetailBand1" << 6.9 << 15.9 << bold << "Bairro 01";
        row("labels", "QRDBText4") << "DetailBand1" << 6.9 << 22.0 << bold << "13000-001";
        row("labels", "QRDBText5") << "DetailBand1" << 6.9 << 28.0 << bold << "Cidade 01";
        row("users", "QRLabel1") << "TitleBand1" << 61.4 << 1.6 << arialFont(18, true)
                                 << "Relação de Usuários";
        row("users", "QRLabel2") << "ColumnHeaderBand1" << 4.2 << 4.5 << plain << "Cód.";
        row("users", "QRLabel3") << "ColumnHeaderBand1" << 19.1 << 4.5 << plain << "Nome";
        row("users", "QRLabel6") << "ColumnHeaderBand1" << 78.3 << 4.5 << plain << "Login";
        row("users", "QRLabel4") << "ColumnHeaderBand1" << 110.9 << 4.5 << plain << "Telefone";
        row("users", "QRLabel5") << "ColumnHeaderBand1" << 148.2 << 4.5 << plain << "Email";
        // The user rows describe the administrator the data folder comes with. His telephone and
        // e-mail are filled in by the test's UPDATE, so those two texts must agree with it.
        row("users", "QRDBText1") << "DetailBand1" << 4.2 << 4.2 << plain << "1";
        row("users", "QRDBText2") << "DetailBand1" << 19.1 << 4.2 << plain << "Administrador";
        row("users", "QRDBText5") << "DetailBand1" << 78.3 << 4.2 << plain << "admin";
        row("users", "QRDBText3") << "DetailBand1" << 110.9 << 4.2 << plain << "(19) 3232-1010";
        row("users", "QRDBText4") << "DetailBand1" << 148.2 << 4.2 << plain
                                  << "admin@clinica.com.br";
    }
    void elementsStandAtTheirPlaces()
    {
        QFETCH(QString, report);
        QFETCH(QString, element);
        QFETCH(QString, band);
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(QFont, font);
        QFETCH(QString, text);
        addPatient(numberedPatient(1));
        // There is no WHERE clause because the administrator is the one user present. It runs for
        // the patient and label rows as well, where it has no bearing on the result.
        m_folder->exec("UPDATE Usuarios SET telefone = '(19) 3232-1010', "
                       "email = 'admin@clinica.com.br'");

        const ReportPage page = layoutReport(*templateNamed(report)).pages.first();

        const ReportItem item = itemOf(page, element);
        QCOMPARE(item.band, band);
        QCOMPARE(item.text(), text);
        // Item rectangles are in page coordinates, so the band's origin is added before comparing.
        // With a band starting at 10.0 mm, an element 29.6 mm into it is expected at 39.6 mm.
        QVERIFY(nearMm(item.rect.left(), bandOf(page, band).rect.left() + left));
        QVERIFY(nearMm(item.rect.top(), bandOf(page, band).rect.top() + top));
        QCOMPARE(item.font.family(), font.family());
        QCOMPARE(item.font.pointSizeF(), font.pointSizeF());
        QCOMPARE(item.font.bold(), font.bold());
        QCOMPARE(item.alignment, Qt::AlignLeft);
        QVERIFY(!item.clip);
    }

    // Bands are listed in the order they appear on the page, and the three lists of a row run in
    // parallel, so they must have the same length.
    void bandsHaveTheirHeights_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("bands");
        QTest::addColumn<QList<double>>("heights");
        QTest::addColumn<QList<double>>("widths");
        QTest::newRow("patients") << "patients"
                                  << QStringList{"PageHeaderBand1", "ColumnHeaderBand1",
                                                 "DetailBand1", "PageFooterBand1"}
                                  << QList<double>{10.6, 10.6, 11.4, 10.6}
                                  << QList<double>{190.0, 190.0, 190.0, 190.0};
        // Column header and detail bands are 90 mm wide because labels print in two columns: 90 +
        // 10 of gap + 90 gives the 190 mm of the full-width bands. The column header has no height
        // but still counts as a placed band.
        QTest::newRow("labels") << "labels"
                                << QStringList{"QRBand1", "ColumnHeaderBand1", "DetailBand1",
                                               "PageFooterBand1"}
                                << QList<double>{5.0, 0.0, 38.1, 5.0}
                                << QList<double>{190.0, 90.0, 90.0, 190.0};
        QTest::newRow("users") << "users"
                               << QStringList{"PageHeaderBand1", "TitleBand1", "ColumnHeaderBand1",
                                              "DetailBand1"}
                               << QList<double>{10.6, 10.6, 10.6, 10.6}
                               << QList<double>{190.0, 190.0, 190.0, 190.0};
    }
    void bandsHaveTheirHeights()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, bands);
        QFETCH(QList<double>, heights);
        QFETCH(QList<double>, widths);
        addPatient(numberedPatient(1));

        const ReportPage page = layoutReport(*templateNamed(report)).pages.first();

        // A mismatch here leaves the function, so the loop below can index the page's bands by the
        // expected list without running past the end.
        QCOMPARE(bandNames(page), bands);
        for (int i = 0; i < bands.size(); ++i) {
            QVERIFY2(nearMm(page.bands.at(i).rect.height(), heights.at(i)),
                     qPrintable(bands.at(i)));
            QVERIFY2(nearMm(page.bands.at(i).rect.width(), widths.at(i)), qPrintable(bands.at(i)));
        }
    }

    void patientListInNameOrderWithTheHeadingOnEveryPage()
    {
        // Stored from last to first, so the record order is the reverse of the name order and a
        // list printed in the order of entry would fail.
        for (int i = 30; i >= 1; --i)
            addPatient(numberedPatient(i));
        auto *report = newPatientListReport(m_owner.get());

        const ReportDocument document = layoutReport(*report->QuickRep1);

        // 21 lines of 11.4 mm fit between the column header and the page footer.
        QCOMPARE(document.pages.size(), 2);
        // At 11.4 mm a line, 21 lines take 239.4 mm and a 22nd would bring them to 250.8 mm, so
        // thirty patients split into 21 and 9. textsOf gathers an element's texts over both pages,
        // which lets one comparison cover the whole run of names.
        QStringList names;
        for (int i = 1; i <= 30; ++i)
            names.append(numberedPatient(i).nome);
        QCOMPARE(textsOf(document, "QRDBText2"), names);
        // "Paciente 01" is printed first but was stored last, so its code is 30. This shows that
        // code and name on a line come from the same record.
        QCOMPARE(textsOf(document, "QRDBText1").first(), QString("30"));
        // Two equal entries mean one heading for each of the two pages.
        QCOMPARE(textsOf(document, "QRLabel1"),
                 QStringList(2, "Relatório de Pacientes Cadastrados"));
        QCOMPARE(textsOf(document, "QRLabel3"), QStringList(2, "Nome do Paciente"));
        QCOMPARE(textsOf(document, "QRSysData1"), (QStringList{"1", "2"}));
        QCOMPARE(textsOf(document, "QRSysData2"), QStringList(2, "13/02/2016"));
        // The footer keeps to the foot of the page even on the second one, where nine lines leave
        // much of the space empty.
        for (const ReportPage &page : document.pages)
            QVERIFY(nearMm(bandOf(page, "PageFooterBand1").rect.bottom(), 287.0));
    }

    // The name sits in a different element in each template: in the patient list QRDBText1 is the
    // code, while on a label it is the name itself.
    void patientsAndLabelsInPortugueseAlphabeticalOrder_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("element");
        QTest::newRow("patient list") << "patients"
                                      << "QRDBText2";
        QTest::newRow("labels") << "labels"
                                << "QRDBText1";
    }
    // The names to store and the order expected of them come from the same helper, so both reports
    // are held to one list.
    void patientsAndLabelsInPortugueseAlphabeticalOrder()
    {
        QFETCH(QString, report);
        QFETCH(QString, element);
        for (const QString &statement : storeNamesInPortugueseOrder())
            m_folder->exec(statement);

        const ReportDocument document = layoutReport(*templateNamed(report));

        QCOMPARE(textsOf(document, element), expectedNameOrder());
    }

    // A value too long for its place must either wrap or shrink, and must be printed whole both
    // ways. The rows cover the two outcomes for neighbours, label columns and the page margin.
    void longValuesPrintWholeShortOfTheNextColumn_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("limit"); // on the page, in millimetres
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("wraps"); // onto a second line; otherwise in a smaller size
        const QString name = "Maria Aparecida dos Santos Oliveira Ferreira da Conceição";
        // Sixty characters: the second street line of a label holds its number and apartment.
        const QString street = "Rua Doutor Antônio Bento de Abreu Sodré, 1234, apto 56 Bloco";
        // The limit is the 10 mm margin plus the start of the telephone column less 1 mm of gap:
        // 10.0 + 116.4 - 1.0 = 125.4 mm.
        QTest::newRow("patient name before the telephone")
            << "patients"
            << "QRDBText2" << name << 10.0 + 116.4 - 1.0 << "QRDBText3" << false;
        // A label has no neighbour on the same line, so next is empty and the limit is the right
        // edge of the first column, 10.0 + 90.0 = 100 mm.
        QTest::newRow("label name inside its column")
            << "labels"
            << "QRDBText1" << name + " Albuquerque" << 10.0 + 90.0 << "" << true;
        QTest::newRow("label street inside its column")
            << "labels"
            << "QRDBText2" << street << 10.0 + 90.0 << "" << true;
        QTest::newRow("user's name before the login")
            << "users"
            << "QRDBText2"
            << "Maria Aparecida dos Santos Oliveira Ferreira" << 10.0 + 78.3 - 1.0 << "QRDBText5"
            << false;
        QTest::newRow("login before the telephone")
            << "users"
            << "QRDBText5"
            << "mariaaparecida.conceicao" << 10.0 + 110.9 - 1.0 << "QRDBText3" << false;
        // The last column has nothing to its right, so the limit is the end of the 190 mm band,
        // 200 mm across the page.
        QTest::newRow("e-mail at the margin")
            << "users"
            << "QRDBText4"
            << "ana.conceicao@clinicasaude.com.br" << 10.0 + 190.0 << "" << false;
    }
    void longValuesPrintWholeShortOfTheNextColumn()
    {
        QFETCH(QString, report);
        QFETCH(QString, element);
        QFETCH(QString, value);
        QFETCH(double, limit);
        QFETCH(QString, next);
        QFETCH(bool, wraps);
        Patient patient = numberedPatient(1);
        // Puts the long value in the one patient field under test and leaves the rest as numbered.
        // For the user rows both conditions are false and the patient stays ordinary.
        patient.nome = element == "QRDBText1" || report == "patients" ? value : patient.nome;
        patient.rua = element == "QRDBText2" && report == "labels" ? value : patient.rua;
        addPatient(patient);
        // The user table keeps the login in nome and the person's name in medico, so QRDBText2
        // maps to medico and QRDBText5 to nome. The remaining element in the data, QRDBText4, is
        // the e-mail.
        const QString field = element == "QRDBText2"   ? "medico"
                              : element == "QRDBText5" ? "nome"
                                                       : "email";
        // The value becomes part of the SQL text, so a data row must not contain a single quote.
        if (report == "users")
            m_folder->exec(QString("UPDATE Usuarios SET %1 = '%2', telefone = '(19) 3232-1010'")
                               .arg(field, value));
        // Created after the writes above, since the dataset is read from the moment the template
        // exists.
        TQuickRep *printed = templateNamed(report);

        const ReportPage page = layoutReport(*printed).pages.first();

        const ReportItem item = itemOf(page, element);
        // Joining the lines with spaces must give back the value, so a break may fall only between
        // words and no word may be cut or dropped.
        QCOMPARE(item.lines.join(' '), value);
        QCOMPARE(item.lines.size() > 1, wraps);
        // Shrinking and wrapping exclude each other: a wrapped value keeps at least the 10 point
        // size, and a value on one line must have been made smaller, though not below 7 points.
        QCOMPARE(item.font.pointSizeF() < 10.0, !wraps);
        QVERIFY(item.font.pointSizeF() >= 7.0);
        QVERIFY2(item.rect.right() <= limit + MmTolerance,
                 qPrintable(QString::number(item.rect.right())));
        // Measured against the neighbour as actually placed, which also catches a neighbour that
        // was moved to the left of its design position.
        if (!next.isEmpty())
            QVERIFY(itemOf(page, next).rect.left() > item.rect.right());
        // Whatever moved down under a wrapped value still ends within its band.
        const PlacedBand band = bandOf(page, "DetailBand1");
        for (const ReportItem &other : page.items) {
            if (other.band == "DetailBand1")
                QVERIFY2(other.rect.bottom() <= band.rect.bottom() + MmTolerance,
                         qPrintable(other.element));
        }

        QTemporaryDir dir;
        // The file goes into a temporary folder that is deleted when dir leaves scope, so whatever
        // reads it has to do so before the test returns.
        const QString pdf = dir.filePath("relatorio.pdf");
        exportPdf(*printed, pdf);
        // simplified() turns line breaks and runs of blanks into single spaces, so a value wrapped
        // in the PDF can be found as one string.
        QVERIFY(pdfText(pdf).simplified().contains(item.lines.join(' ')));
        keepForChecks(pdf, "valor-longo-" + report + '-' + element, item.lines);
    }

    // An empty table still gives a page with its headings and one detail band, as the band lists
    // show, and not a document without pages.
    void noPatientsGiveOneEmptyLine_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("bands");
        QTest::newRow("patient list") << "patients"
                                      << QStringList{"PageHeaderBand1", "ColumnHeaderBand1",
                                                     "DetailBand1", "PageFooterBand1"};
        QTest::newRow("labels") << "labels"
                                << QStringList{"QRBand1", "ColumnHeaderBand1", "DetailBand1",
                                               "PageFooterBand1"};
    }
    void noPatientsGiveOneEmptyLine()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, bands);

        // No patient was added, so this relies on a new data folder having an empty Pacientes
        // table.
        const ReportDocument document = layoutReport(*templateNamed(report));

        QCOMPARE(document.pages.size(), 1);
        const ReportPage &page = document.pages.first();
        QCOMPARE(bandNames(page), bands);
        // The fields of the empty line may be placed, but they must carry no text.
        for (const ReportItem &item : page.items) {
            if (item.band == "DetailBand1")
                QVERIFY2(item.text().isEmpty(), qPrintable(item.element));
        }
        if (report == "patients") {
            QCOMPARE(itemOf(page, "QRLabel1").text(),
                     QString("Relatório de Pacientes Cadastrados"));
            QCOMPARE(itemOf(page, "QRLabel4").text(), QString("Telefone"));
        }
    }

    void patientAddedAMomentAgoIsListed()
    {
        addPatient(numberedPatient(1));
        // The instances the start-up creates open their datasets then.
        const std::unique_ptr<TForm17> atStartPatients(newPatientListReport(m_owner.get()));
        // These early instances have both a unique_ptr and a parent window. That works because the
        // unique_ptr deletes them at the end of the test, before cleanup, and a deleted QObject
        // takes itself off its parent's list.
        const std::unique_ptr<TForm19> atStartLabels(newMailingLabelsReport(m_owner.get()));
        addPatient(numberedPatient(2));

        // The early instances opened their datasets when there was one patient. A new report that
        // reused that open data would miss "Paciente 02".
        auto *patients = newPatientListReport(m_owner.get());
        auto *labels = newMailingLabelsReport(m_owner.get());

        const QStringList both{"Paciente 01", "Paciente 02"};
        QCOMPARE(textsOf(layoutReport(*patients->QuickRep1), "QRDBText2"), both);
        QCOMPARE(textsOf(layoutReport(*labels->QuickRep1), "QRDBText1"), both);
    }

    // A page holds 14 labels, two columns of seven, so the counts sit on either side of a page
    // break: 14 fills one page, 15 leaves one label for the second, and 29 gives 14, 14 and 1.
    void labelsFillTheLeftColumnThenTheRight_data()
    {
        QTest::addColumn<int>("patients");
        QTest::addColumn<QList<int>>("perPage");
        QTest::newRow("one") << 1 << QList<int>{1};
        QTest::newRow("fourteen") << 14 << QList<int>{14};
        QTest::newRow("fifteen") << 15 << QList<int>{14, 1};
        QTest::newRow("twenty-nine") << 29 << QList<int>{14, 14, 1};
    }
    void labelsFillTheLeftColumnThenTheRight()
    {
        QFETCH(int, patients);
        QFETCH(QList<int>, perPage);
        for (int i = patients; i >= 1; --i)
            addPatient(numberedPatient(i));
        auto *report = newMailingLabelsReport(m_owner.get());

        const ReportDocument document = layoutReport(*report->QuickRep1);

        QCOMPARE(document.pages.size(), perPage.size());
        // Counts labels across pages, while onPage starts again on each one. The final comparison
        // with the number of patients shows that none was lost or repeated at a page break.
        int label = 0;
        for (const ReportPage &page : document.pages) {
            // Page numbers start at 1 and the list at 0. The cast gives both sides of QCOMPARE the
            // same type.
            QCOMPARE(int(bandNames(page).count("DetailBand1")), perPage.at(page.number - 1));
            // Under the 5 mm title on the first page, at the top margin on the others.
            const double top = page.number == 1 ? 15.0 : 10.0;
            const QList<ReportItem> names = itemsOf(page, "QRDBText1");
            int onPage = 0;
            for (const PlacedBand &band : page.bands) {
                if (band.name != "DetailBand1")
                    continue;
                // Seven labels go down before the next column starts. The ninth on a page has
                // onPage 8, so column 1 and row 1: left at 110.0 mm and, on the first page, top at
                // 15.0 + 38.1 = 53.1 mm.
                const int column = onPage / 7;
                const int row = onPage % 7;
                QVERIFY(nearMm(band.rect.left(), 10.0 + column * 100.0));
                QVERIFY(nearMm(band.rect.width(), 90.0));
                QVERIFY(nearMm(band.rect.top(), top + row * 38.1));
                // The 5 mm footer ending at 287 mm leaves 282 mm for labels. The seventh row on
                // the first page ends at 15.0 + 7 * 38.1 = 281.7 mm, so it just fits.
                QVERIFY(band.rect.bottom() <= 282.0 + MmTolerance);
                const Patient expected = numberedPatient(++label);
                const QStringList lines{expected.nome, expected.rua, expected.bairro, expected.cep,
                                        expected.cidade};
                const QStringList elements{"QRDBText1", "QRDBText2", "QRDBText3", "QRDBText4",
                                           "QRDBText5"};
                for (int line = 0; line < 5; ++line) {
                    // Items of one element come in the order of their labels, so the index of the
                    // label on the page picks the item belonging to this band.
                    const ReportItem item = itemsOf(page, elements.at(line)).at(onPage);
                    QCOMPARE(item.text(), lines.at(line));
                    QVERIFY(nearMm(item.rect.left(), band.rect.left() + 6.9));
                }
                QVERIFY(nearMm(names.at(onPage).rect.top(), band.rect.top() + 3.7));
                ++onPage;
            }
        }
        QCOMPARE(label, patients);
    }

    // Looks for the password in two places: in the texts laid out, and in the fields the template
    // is bound to.
    void userListNeverPrintsAPassword()
    {
        // The stored value has the form of an Argon2 hash, which gives the search below a piece of
        // text, "argon2", that no other field contains.
        addUser("dra.ana", "Dra. Ana Souza", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
        auto *report = newUserListReport(m_owner.get());

        const ReportDocument document = layoutReport(*report->QuickRep1);

        QCOMPARE(document.pages.size(), 1);
        const ReportPage &page = document.pages.first();
        QCOMPARE(bandNames(page), (QStringList{"PageHeaderBand1", "TitleBand1", "ColumnHeaderBand1",
                                               "DetailBand1", "DetailBand1"}));
        QCOMPARE(textsOf(document, "QRDBText2"), (QStringList{"Administrador", "Dra. Ana Souza"}));
        QCOMPARE(textsOf(document, "QRDBText5"), (QStringList{"admin", "dra.ana"}));
        for (const ReportItem &item : page.items) {
            QVERIFY2(!item.text().contains("argon2"), qPrintable(item.element));
            // The user list has no footer band, and so no printed date either.
            QVERIFY(!item.text().contains("13/02/2016"));
        }
        // Walks the template itself, because a field bound to senha could print something without
        // "argon2" in it, or nothing at all, and get past the text check. The cast passes over
        // elements that are not bound to a field.
        for (const auto &band : report->QuickRep1->bands()) {
            for (const auto &element : band->elements()) {
                if (const auto *text = dynamic_cast<const TQRDBText *>(element.get()))
                    QVERIFY(text->DataField.compare("senha", Qt::CaseInsensitive) != 0);
            }
        }
    }

    void userAddedDuringTheRunIsListed()
    {
        // Holds a dataset opened before the new user exists, as an instance made at start-up
        // would. The second report has to read the table again to list him.
        const std::unique_ptr<TForm20> atStart(newUserListReport(m_owner.get()));
        addUser("dr.bruno", "Dr. Bruno Reis", "x");

        auto *report = newUserListReport(m_owner.get());

        QCOMPARE(textsOf(layoutReport(*report->QuickRep1), "QRDBText2"),
                 (QStringList{"Administrador", "Dr. Bruno Reis"}));
    }

    // The patient list and the labels carry a dataset of their own, which must be open as soon as
    // the report is created and must go when the report is deleted.
    void ownDatasetGoesWithTheReport_data()
    {
        QTest::addColumn<QString>("report");
        QTest::newRow("patient list") << "patients";
        QTest::newRow("labels") << "labels";
    }
    void ownDatasetGoesWithTheReport()
    {
        QFETCH(QString, report);
        addPatient(numberedPatient(1));
        TQuickRep *made = templateNamed(report);
        // A QPointer turns null when its object is destroyed, which is how the end of the dataset
        // is observed. The check that it is set at first keeps the last check from passing on a
        // dataset that was not found.
        const QPointer<Dataset> rows = made->parent()->findChild<Dataset *>();
        QVERIFY(rows);
        QVERIFY(rows->active());

        // The template's parent is the object that owns the dataset as well. Deleting it here also
        // removes it from the owner window, so cleanup does not delete it again.
        delete made->parent();

        QVERIFY(rows.isNull());
    }

    // Renaming the table makes the query fail while the report is being created. The failure must
    // reach the user as one error message, and no preview may open.
    void unreadableDatabaseRaisesFromTheCreation_data()
    {
        QTest::addColumn<QString>("report");
        QTest::newRow("patient list") << "patients";
        QTest::newRow("labels") << "labels";
    }
    void unreadableDatabaseRaisesFromTheCreation()
    {
        QFETCH(QString, report);
        m_folder->exec("ALTER TABLE Pacientes RENAME TO Antigos");

        // As a menu command's guarded handler runs it.
        QVERIFY(!runGuarded([&] { previewReport(*templateNamed(report), m_owner.get()); }));

        // Exactly one error is expected, naming the table. The comparison ignores case because SQL
        // servers may change the case of an unquoted name.
        const QStringList errors = m_globals->dialogs().texts(ScriptedDialogs::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains("Pacientes", Qt::CaseInsensitive),
                 qPrintable(errors.first()));
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).isEmpty());
    }

    void eachCommandPreviewsANewInstance()
    {
        addPatient(numberedPatient(1));

        // Each call makes an instance of its own, which stays with the owner window after the
        // preview closes. That is why two patient lists are found below, not one.
        previewReport(*newPatientListReport(m_owner.get())->QuickRep1, m_owner.get());
        previewReport(*newPatientListReport(m_owner.get())->QuickRep1, m_owner.get());
        previewReport(*newMailingLabelsReport(m_owner.get())->QuickRep1, m_owner.get());
        previewReport(*newUserListReport(m_owner.get())->QuickRep1, m_owner.get());

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList(4, "clinora::ReportPreviewDialog"));
        QCOMPARE(m_owner->findChildren<TForm17 *>().size(), 2);
        QCOMPARE(m_owner->findChildren<TForm19 *>().size(), 1);
        QCOMPARE(m_owner->findChildren<TForm20 *>().size(), 1);
    }

    // Exports the three listings and reads the text back with pdfinfo and pdftotext, so those
    // tools must be installed where the test runs.
    void pdfsReadBack()
    {
        // Fifteen patients fit on one page of the list but need a second page of labels. They are
        // stored in ascending order here, so "Paciente 01" has code 1, as the expression for its
        // line requires.
        for (int i = 1; i <= 15; ++i)
            addPatient(numberedPatient(i));
        QTemporaryDir dir;

        const QString patients = dir.filePath("pacientes.pdf");
        exportPdf(*newPatientListReport(m_owner.get())->QuickRep1, patients);
        const QString list = pdfText(patients);
        QVERIFY2(list.contains("Relatório de Pacientes Cadastrados"), qPrintable(list));
        // The tools fill the space between columns with a varying number of blanks, so the
        // expressions accept any run of them.
        QVERIFY(list.contains(QRegularExpression("Código\\s+Nome do Paciente\\s+Telefone")));
        QVERIFY(list.contains(QRegularExpression("\\b1\\s+Paciente 01\\s+3232-0001")));
        // Anchored at the end of the text: the footer, date and then page number, is the last
        // thing printed on the single page.
        QVERIFY(list.contains(QRegularExpression("13/02/2016\\s+1\\s*$")));

        const QString labels = dir.filePath("etiquetas.pdf");
        exportPdf(*newMailingLabelsReport(m_owner.get())->QuickRep1, labels);
        QCOMPARE(runTool("pdfinfo", {labels}).contains(QRegularExpression("Pages:\\s+2\\n")), true);
        // The two numbers limit the output to the first page, -layout keeps neighbouring columns
        // on one text line, and the final dash sends the text to standard output. Without -layout
        // the pairs below might not come out side by side.
        const QString first = runTool("pdftotext", {"-f", "1", "-l", "1", "-layout", labels, "-"});
        // Label 1 and label 8 side by side, five lines each.
        QVERIFY2(first.contains(QRegularExpression("Paciente 01\\s+Paciente 08")),
                 qPrintable(first));
        // The bottom row: the seventh label ends the left column and the fourteenth ends the right
        // one.
        QVERIFY(first.contains(QRegularExpression("Cidade 07\\s+Cidade 14")));
        const QString second = runTool("pdftotext", {"-f", "2", "-l", "2", "-layout", labels, "-"});
        QVERIFY(second.contains("Paciente 15"));
        QVERIFY(!second.contains("Paciente 14"));

        const QString users = dir.filePath("usuarios.pdf");
        exportPdf(*newUserListReport(m_owner.get())->QuickRep1, users);
        const QString userText = pdfText(users);
        QVERIFY(userText.contains("Relação de Usuários"));
        QVERIFY(
            userText.contains(QRegularExpression("Cód\\.\\s+Nome\\s+Login\\s+Telefone\\s+Email")));
        QVERIFY(userText.contains(QRegularExpression("1\\s+Administrador\\s+admin")));

        for (const QString &pdf : {patients, labels, users})
            QCOMPARE(pdfComplaints(pdf), QString());
        keepForChecks(patients, "pacientes", {"Relatório de Pacientes Cadastrados", "Paciente 15"});
        keepForChecks(labels, "etiquetas", {"Paciente 01", "Rua 15", "Cidade 14"});
        keepForChecks(users, "usuarios", {"Relação de Usuários", "Administrador"});
    }

private:
    // The values are bound by position, so the list in the loop must keep the order of the columns
    // in the statement. The code is left to the database, which numbers records as they arrive.
    void addPatient(const Patient &patient)
    {
        QSqlQuery query(m_folder->database());
        query.prepare("INSERT INTO Pacientes (nome, rua, bairro, cep, cidade, tel) "
                      "VALUES (?, ?, ?, ?, ?, ?)");
        for (const QString &value :
             {patient.nome, patient.rua, patient.bairro, patient.cep, patient.cidade, patient.tel})
            query.addBindValue(value);
        // qFatal ends the whole program. A QVERIFY here would return only from this helper, and
        // the test would go on with a row missing.
        if (!query.exec())
            qFatal("cannot add a patient: %s", qPrintable(query.lastError().text()));
    }

    // The login goes into nome and the person's name into medico. The password is stored exactly
    // as given, without hashing, so a test can choose what the column contains.
    void addUser(const QString &login, const QString &name, const QString &password)
    {
        QSqlQuery query(m_folder->database());
        query.prepare("INSERT INTO Usuarios (nome, medico, senha, nivel) VALUES (?, ?, ?, 2)");
        query.addBindValue(login);
        query.addBindValue(name);
        query.addBindValue(password);
        if (!query.exec())
            qFatal("cannot add a user");
    }

    /// A new instance of a listing template owned by the test's window, as a menu command makes.
    TQuickRep *templateNamed(const QString &name)
    {
        // The caller gets a pointer it must not keep: the report goes when m_owner is reset or its
        // parent is deleted.
        if (name == "patients")
            return newPatientListReport(m_owner.get())->QuickRep1;
        if (name == "labels")
            return newMailingLabelsReport(m_owner.get())->QuickRep1;
        // Any other name gives the user list, so a misspelt one in a data row is not reported
        // here.
        return newUserListReport(m_owner.get())->QuickRep1;
    }

    // Declared in the order init creates them, so the implicit destruction at the end runs the
    // same way as cleanup: window, module, folder, globals.
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<QWidget> m_owner;
};

QTEST_MAIN(TestListingReports)
#include "test_listing_reports.moc"
