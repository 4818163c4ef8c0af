#include "connection.h"
#include "dataset.h"
#include "db_grid.h"
#include "patient_search.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

const QRect CellRect(0, 0, 240, 22);

QFont gridFont()
{
    return QFont("DejaVu Sans", 10);
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) == 255 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}

/// A cell as the grid leaves it before the callback: its background and its text at the normal
/// margin, in the colours of a selected cell or of a plain one.
QImage normalCell(const QString &text, bool selected, const QPalette &palette)
{
    QImage image(CellRect.size(), QImage::Format_RGB32);
    image.fill(palette.color(selected ? QPalette::Highlight : QPalette::Base));
    QPainter painter(&image);
    painter.setFont(gridFont());
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(CellRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

QImage drawnCell(const PatientSearch &search, const QString &text, bool selected)
{
    const QPalette palette;
    QImage image = normalCell(text, selected, palette);
    QPainter painter(&image);
    search.drawCell({&painter, CellRect, 0, 0, text, selected, gridFont(), palette});
    return image;
}

/// The stored beginning of a value drawn alone, red and bold at the cell's corner.
QImage markedAlone(const QString &marked, const QColor &background)
{
    QImage image(CellRect.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    QFont bold = gridFont();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(CellRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, marked);
    return image;
}

int boldWidth(const QString &text)
{
    QFont bold = gridFont();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(text);
}

QList<QPoint> red(const QImage &image)
{
    QList<QPoint> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isRed(image.pixel(x, y)))
                found.append({x, y});
        }
    }
    return found;
}

bool sameColumns(const QImage &a, const QImage &b, int width)
{
    return a.copy(0, 0, width, a.height()) == b.copy(0, 0, width, b.height());
}

} // namespace

class TestPatientSearch : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void upperCasesOnlyTheLettersAToZ()
    {
        QCOMPARE(upperAsciiLetters("joão çá ÁB z9-"), QString("JOãO çá ÁB Z9-"));
    }

    void matchesByPrefix_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("matches");
        QTest::newRow("jo / João Silva") << "jo"
                                         << "João Silva" << true;
        QTest::newRow("jo / JOSÉ") << "jo"
                                   << "JOSÉ" << true;
        QTest::newRow("JO / josé") << "JO"
                                   << "josé" << true;
        QTest::newRow("jo / Ajonas: not a substring search") << "jo"
                                                             << "Ajonas" << false;
        QTest::newRow("á / Álvaro: accents keep their case") << "á"
                                                             << "Álvaro" << false;
        QTest::newRow("Á / Álvaro") << "Á"
                                    << "Álvaro" << true;
        QTest::newRow("joã / JOÃO") << "joã"
                                    << "JOÃO" << false;
        QTest::newRow("ç / Ç") << "ç"
                               << "Ç" << false;
        QTest::newRow("12 / 120") << "12"
                                  << "120" << true;
        QTest::newRow("12 / 212") << "12"
                                  << "212" << false;
        QTest::newRow("exact value") << "maria"
                                     << "Maria" << true;
        QTest::newRow("value shorter than the search") << "mariana"
                                                       << "Maria" << false;
        QTest::newRow("empty value") << "a"
                                     << "" << false;
        QTest::newRow("empty search matches nothing") << ""
                                                      << "Maria" << false;
        QTest::newRow("space kept") << "ana "
                                    << "Ana Lima" << true;
        QTest::newRow("space not ignored") << "ana "
                                           << "Analia" << false;
    }
    void matchesByPrefix()
    {
        QFETCH(QString, search);
        QFETCH(QString, value);
        QFETCH(bool, matches);
        PatientSearch patientSearch;
        patientSearch.setText(search);
        QCOMPARE(patientSearch.text(), search);
        QCOMPARE(patientSearch.isEmpty(), search.isEmpty());
        QCOMPARE(patientSearch.matches(value), matches);
    }

    /// The filter reads stored values straight from the dataset: it must agree with the values'
    /// text for every kind of column, empty ones included.
    void rowPassesAgreesWithTheValuesText()
    {
        TestDataFolder folder;
        folder.exec("INSERT INTO Pacientes (inscricao, nome, tel, plano) "
                    "VALUES (12, 'João Silva', '1234-5678', NULL)");
        folder.exec("INSERT INTO Pacientes (inscricao, nome, tel, plano) "
                    "VALUES (120, '', NULL, 'Unimed')");
        folder.exec("INSERT INTO Pacientes (inscricao, nome) VALUES (3, NULL)");
        folder.exec("INSERT INTO Pacientes (inscricao, nome, tel, plano) "
                    "VALUES (1234567, 'Ŝão Ŝilva', 'Ma', 'joão silva junior')");
        folder.exec("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Hora, Valor) "
                    "VALUES ('2015-08-31', 1, 12, '09:30:00', -15)");
        // The file's integer columns take any text; the server's take numbers only.
        folder.exec(QString("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Hora, Valor) "
                            "VALUES ('2015-12-01', 1, 3, NULL, %1)")
                        .arg(folder.onServer() ? "12" : "'ab12'"));
        folder.exec("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Valor) "
                    "VALUES (NULL, 0, NULL, NULL)");
        Connection connection("search-test");
        connection.setLocation(folder.location());
        connection.connect();
        Dataset patients(&connection, "patients");
        patients.sql() << "select inscricao, nome, tel, plano from Pacientes";
        patients.open();
        Dataset consultations(&connection, "consultations");
        consultations.sql() << "select Numero, Data, Cod_pac, Hora, Valor from Consultas";
        consultations.open();

        const QStringList searches{
            "0",       "1",        "12",           "120", "3",   "ab", "AB",  "jo",    "u",
            "-",       "-1",       "31",           "31/", "01",  "09", "09:", "ab1",   "x",
            "joão",    "JOÃO S",   "João Silva J", "ma",  "mar", "Ŝ",  "Ŝão", "Ŝão ŝ", "12345",
            "1234567", "12345678", "1234-5678"};
        int passing = 0;
        for (Dataset *dataset : {&patients, &consultations}) {
            for (const QString &text : searches) {
                PatientSearch search;
                search.setText(text);
                for (int row = 0; row < dataset->recordCount(); ++row) {
                    bool expected = false;
                    for (int column = 0; column < dataset->fieldCount(); ++column)
                        expected = expected || search.matches(dataset->storedText(row, column));
                    QVERIFY2(
                        search.rowPasses(*dataset, row) == expected,
                        qPrintable(
                            QString("%1, row %2, '%3'").arg(dataset->name()).arg(row).arg(text)));
                    passing += expected;
                }
            }
        }
        QVERIFY(passing > 10); // the table above exercises matches, not only misses
    }

    /// One search kept while the rows change under it, as the patient list does.
    void rowPassesFollowsTheRowsAsTheyChange()
    {
        TestDataFolder folder;
        for (const char *name : {"Maria Lima", "João Silva", "Marcos Dias"})
            folder.exec(QString("INSERT INTO Pacientes (nome) VALUES ('%1')").arg(name));
        Connection connection("search-test");
        connection.setLocation(folder.location());
        connection.connect();
        Dataset patients(&connection, "patients");
        patients.sql() << "select inscricao, nome from Pacientes order by inscricao";
        patients.setUpdateTable("Pacientes", "inscricao");
        patients.open();
        PatientSearch search;
        search.setText("mar");
        auto passing = [&] {
            QList<int> rows;
            for (int row = 0; row < patients.storedRowCount(); ++row) {
                if (search.rowPasses(patients, row))
                    rows.append(row);
            }
            return rows;
        };
        QCOMPARE(passing(), (QList<int>{0, 2}));

        patients.moveTo(0);
        patients.edit();
        patients.fieldByName("nome").setAsString("Joana Lima");
        patients.post();
        QCOMPARE(passing(), QList<int>{2});

        patients.moveTo(1);
        patients.remove();
        QCOMPARE(passing(), QList<int>{1});

        patients.insert();
        patients.fieldByName("nome").setAsString("Marta Reis");
        patients.post();
        QCOMPARE(passing(), (QList<int>{1, 2}));

        search.setText("jo");
        QCOMPARE(passing(), QList<int>{0});
        patients.close();
        patients.open();
        QCOMPARE(passing(), QList<int>{0});
    }

    void marksTheStoredBeginningInRedBoldThenTheRest_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<bool>("selected");
        QTest::newRow("jo / João Silva") << "jo"
                                         << "João Silva"
                                         << "Jo" << false;
        QTest::newRow("jo / JOSÉ") << "jo"
                                   << "JOSÉ"
                                   << "JO" << false;
        QTest::newRow("JO / joana, selected") << "JO"
                                              << "joana"
                                              << "jo" << true;
        QTest::newRow("12 / 1234-5678") << "12"
                                        << "1234-5678"
                                        << "12" << false;
    }
    void marksTheStoredBeginningInRedBoldThenTheRest()
    {
        QFETCH(QString, search);
        QFETCH(QString, value);
        QFETCH(QString, marked);
        QFETCH(bool, selected);
        PatientSearch patientSearch;
        patientSearch.setText(search);
        const QPalette palette;
        const QColor background = palette.color(selected ? QPalette::Highlight : QPalette::Base);

        const QImage image = drawnCell(patientSearch, value, selected);

        // The marked part, as stored, red and bold at the corner, over a fresh background.
        const int markedWidth = boldWidth(marked);
        const QImage alone = markedAlone(marked, background);
        QVERIFY(!red(image).isEmpty());
        QVERIFY(sameColumns(image, alone, markedWidth - 2));
        for (const QPoint &point : red(image))
            QVERIFY(point.x() <= markedWidth);
        // The rest begins right after it, in the grid's window-text colour even on the selected
        // cell; the text the grid drew at its margin, in the selection's colour, is gone.
        int firstRest = CellRect.width();
        bool windowText = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour != alone.pixelColor(x, y))
                    firstRest = std::min(firstRest, x);
                windowText = windowText || colour == palette.color(QPalette::WindowText);
                if (selected)
                    QVERIFY(colour != palette.color(QPalette::HighlightedText));
            }
        }
        QVERIFY(windowText);
        QVERIFY(firstRest >= markedWidth - 2);
        QVERIFY(firstRest <= markedWidth + 3);
    }

    void anExactMatchIsAllRed()
    {
        PatientSearch search;
        search.setText("maria");
        const QImage image = drawnCell(search, "Maria", false);
        const QColor background = QPalette().color(QPalette::Base);

        QVERIFY(!red(image).isEmpty());
        QVERIFY(sameColumns(image, markedAlone("Maria", background), CellRect.width()));
    }

    void leavesOtherCellsAsDrawn_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("value");
        QTest::newRow("no match") << "jo"
                                  << "Ajonas";
        QTest::newRow("empty search") << ""
                                      << "João";
        QTest::newRow("empty cell") << "jo"
                                    << "";
    }
    void leavesOtherCellsAsDrawn()
    {
        QFETCH(QString, search);
        QFETCH(QString, value);
        PatientSearch patientSearch;
        patientSearch.setText(search);
        for (bool selected : {false, true})
            QCOMPARE(drawnCell(patientSearch, value, selected),
                     normalCell(value, selected, QPalette()));
    }
};

QTEST_MAIN(TestPatientSearch)
#include "test_patient_search.moc"
