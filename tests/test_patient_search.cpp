/*
 * Tests the search of the patient list at three levels: matching typed text against one value,
 * filtering whole dataset rows, and painting the match inside a grid cell. Each test gives a
 * PatientSearch its text with setText and then asks match, matches, rowPasses or drawCell for the
 * outcome. The painting tests draw a cell into an image the way the grid would, let drawCell work
 * over it, and judge the result by its pixels. The filter tests run against real tables and
 * compare rowPasses with matches on each column's text.
 */
#include "connection.h"
#include "dataset.h"
#include "db_grid.h"
#include "patient_search.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

// The origin is at 0, 0 so that a position in the cell is also a pixel position in the image. The
// width has to hold the longest value drawn with its mark in bold.
const QRect CellRect(0, 0, 240, 22);

// The same font must serve the plain text, the call to drawCell and the expected widths; a
// difference between them would shift the measured positions.
QFont gridFont()
{
    return QFont("DejaVu Sans", 10);
}

/// Where the grid places a cell's text.
int textMargin()
{
    // Asked for on each call, because the style can be read only once the QApplication exists.
    return QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
}

// Only pure red counts. Edge pixels smoothed into the background are left out, so the red found
// can be slightly narrower than the drawn mark.
bool isRed(QRgb pixel)
{
    return qRed(pixel) == 255 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}

/// A cell as the grid leaves it before the callback: its background and its text at the normal
/// margin, in the colours of a selected cell or of a plain one.
QImage normalCell(const QString &text, bool selected, const QPalette &palette)
{
    // This format has no alpha, so pixels read back are opaque and can be compared directly with
    // the palette's colours.
    QImage image(CellRect.size(), QImage::Format_RGB32);
    image.fill(palette.color(selected ? QPalette::Highlight : QPalette::Base));
    QPainter painter(&image);
    painter.setFont(gridFont());
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(CellRect.adjusted(textMargin(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
    return image;
}

// Starts from the plain cell, so any difference from normalCell was painted by drawCell.
QImage drawnCell(const PatientSearch &search, const QString &text, bool selected)
{
    const QPalette palette;
    QImage image = normalCell(text, selected, palette);
    QPainter painter(&image);
    search.drawCell({&painter, CellRect, 0, 0, text, selected, gridFont(), palette});
    return image;
}

// The advance runs to where the next character would start, so the last visible pixel usually lies
// a little before it.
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

/// How far a colour lies from the blends of a background with an ink.
double offBlend(const QColor &colour, const QColor &background, const QColor &ink)
{
    // Colours are treated as points in space: d leads from the background to the ink and c from
    // the background to the colour. The ink must differ from the background, or the division below
    // would be by zero.
    const double d[3] = {double(ink.red() - background.red()),
                         double(ink.green() - background.green()),
                         double(ink.blue() - background.blue())};
    const double c[3] = {double(colour.red() - background.red()),
                         double(colour.green() - background.green()),
                         double(colour.blue() - background.blue())};
    // t is the point on the line from background to ink nearest the colour, held between none of
    // the ink and all of it. Grey 128 on white with black ink gives t = 127/255 and a distance of
    // 0; with red ink t is the same, but the red channel is left 127 away, giving 16129.
    const double t = std::clamp((c[0] * d[0] + c[1] * d[1] + c[2] * d[2]) /
                                    (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]),
                                0.0, 1.0);
    double off = 0;
    for (int i = 0; i < 3; ++i)
        off += (c[i] - t * d[i]) * (c[i] - t * d[i]);
    // The squared distance is enough, since results are only compared with each other.
    return off;
}

/// The columns where the text's ink (not the red of the mark) is seen.
QList<int> otherInk(const QImage &image, const QColor &background, const QColor &text)
{
    // Holds one entry for each pixel found, so a column can appear several times and the list is
    // not sorted by column.
    QList<int> columns;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Smoothed edges match neither colour exactly, so a pixel goes to the ink whose blends
            // lie nearer. A tie counts as the mark's red.
            if (colour != background &&
                offBlend(colour, background, text) < offBlend(colour, background, Qt::red))
                columns.append(x);
        }
    }
    return columns;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which QTest then runs once
// for each row. QFETCH finds columns by name, so names and types must agree between the two.
class TestPatientSearch : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;

private slots:
    // QTest calls init and cleanup around each test and each data row, so no globals carry over
    // from one to the next. The optional lets them be built and destroyed at those moments.
    void init() { m_globals.emplace(); }
    void cleanup() { m_globals.reset(); }
    void foldsCaseAndAccentsCharacterForCharacter()
    {
        // Punctuation, spaces and digits stay, and a letter with two marks, such as Ǖ, still
        // becomes one letter. With the length unchanged, a position in the folded text is also a
        // position in the original.
        QCOMPARE(foldedForSearch("João ÇÁ ÉÎÕÜ ñ z9-(48)"), QString("joao ca eiou n z9-(48)"));
        QCOMPARE(foldedForSearch("ǕÅ"), QString("ua"));
    }

    /// What a receptionist types against a stored value, and the characters marked (empty
    /// when the row does not pass).
    void findsWhatIsTyped_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("marked");
        // A match starts at the beginning of a word, and an apostrophe ends a word, so "avila"
        // finds "d'Ávila" but "ilva" does not find "Silva". In telephones the punctuation may be
        // left out: "4833" marks "48) 33", from the first matched digit to the last. Digits are
        // not joined in a value with letters, so "12" misses "Rua 1 2".
        const struct {
            const char *search;
            const char *value;
            const char *marked;
        } cases[] = {
            {"jo", "João Silva", "Jo"},
            {"joao", "João Silva", "João"},
            {"JOAO", "joão", "joão"},
            {"joão", "JOAO", "JOAO"},
            {"álvaro", "Alvaro Souza", "Alvaro"},
            {"alvaro", "ÁLVARO", "ÁLVARO"},
            {"conceicao", "Maria da Conceição", "Conceição"},
            {"sao f", "São Francisco", "São F"},
            {"silva", "Maria da Silva", "Silva"},
            {"SILVA", "Maria da Silva", "Silva"},
            {"da s", "Maria da Silva", "da S"},
            {"avila", "Ana d'Ávila", "Ávila"},
            {"jo", "Ajonas", ""},
            {"ilva", "Maria da Silva", ""},
            {"12", "120", "12"},
            {"12", "212", ""},
            {"4833", "(48) 3333-1234", "48) 33"},
            {"48 3333 12", "(48) 3333-1234", "48) 3333-12"},
            {"(48) 3333", "(48) 3333-1234", "(48) 3333"},
            {"33331234", "3333-1234", "3333-1234"},
            {"3334", "(48) 3333-1234", ""},
            {"2", "Plano 2", "2"},
            {"12", "Rua 1 2", ""},
            {"maria", "Maria", "Maria"},
            {"mariana", "Maria", ""},
            {"a", "", ""},
            {"", "Maria", ""},
            {"ana ", "Ana Lima", "Ana "},
            {"ana ", "Analia", ""},
        };
        for (const auto &c : cases)
            QTest::newRow(QString("%1 / %2").arg(c.search, c.value).toUtf8())
                << QString(c.search) << QString(c.value) << QString(c.marked);
    }
    void findsWhatIsTyped()
    {
        QFETCH(QString, search);
        QFETCH(QString, value);
        QFETCH(QString, marked);
        PatientSearch patientSearch;
        patientSearch.setText(search);
        // The text comes back as typed, with its case and accents, not folded.
        QCOMPARE(patientSearch.text(), search);
        const SearchMatch found = patientSearch.match(value);
        QCOMPARE(found.found(), !marked.isEmpty());
        // The position refers to the stored value, so the marked part keeps its own accents and
        // punctuation.
        if (found.found())
            QCOMPARE(value.mid(found.start, found.length), marked);
    }

    /// The search over names, codes and telephones made up from Brazilian parts, against what
    /// a plain reading of the rule gives: decomposed, marks dropped, lower case, split in words.
    void agreesWithTheRuleOnManyValues()
    {
        // 7 first names by 5 last names, plus 4 telephones, make 39 values; with 25 searches that
        // is 975 comparisons.
        const QStringList first{"João", "José", "Álvaro", "Conceição", "Lúcia", "Ângela", "Íris"};
        const QStringList last{"da Silva", "Gonçalves", "d'Ávila", "Magalhães", "Souza"};
        const QStringList phones{"(48) 3333-1234", "48 99912-0001", "3222.1111", "120"};
        QStringList values;
        for (const QString &a : first) {
            for (const QString &b : last)
                values << a + ' ' + b;
        }
        values << phones;
        // Written without foldedForSearch on purpose of comparison: an error in the folding would
        // otherwise appear on both sides and go unnoticed.
        const auto plain = [](const QString &text) {
            QString result;
            for (QChar c : text.normalized(QString::NormalizationForm_D)) {
                if (!c.isMark())
                    result += c.toLower();
            }
            return result;
        };
        const auto digitsOf = [](const QString &text) {
            QString digits;
            for (QChar c : text) {
                if (c.isDigit())
                    digits += c;
            }
            return digits;
        };
        // Digits and telephone punctuation only, with at least one digit.
        static const QRegularExpression phoneForm("^[0-9 ()./+-]*[0-9][0-9 ()./+-]*$");
        // A letter or digit with neither before it. In "joao d'avila" the words start at j, d and
        // the a after the apostrophe.
        static const QRegularExpression wordStart("(?<![\\p{L}\\p{N}])[\\p{L}\\p{N}]");
        const QStringList searches{"jo",        "JOAO",   "joão d",    "alv",     "ÁLVARO",
                                   "conceicao", "silva",  "goncalves", "avila",   "magalhaes s",
                                   "sou",       "angela", "iris",      "lucia m", "48",
                                   "4833",      "(48) 3", "999120",    "3222-11", "12",
                                   "a",         "d",      "x",         "da",      "9"};
        int found = 0;
        for (const QString &text : searches) {
            PatientSearch search;
            search.setText(text);
            const QString typed = plain(text);
            for (const QString &value : values) {
                const QString key = plain(value);
                bool expected = false;
                const bool phone = phoneForm.match(value).hasMatch();
                // Telephones skip this loop: a group of digits in the middle, such as the 3333
                // after an area code, is not a place where a match may start.
                for (auto m = wordStart.globalMatch(key); !phone && m.hasNext();) {
                    const qsizetype at = m.next().capturedStart();
                    expected = expected || key.mid(at).startsWith(typed);
                }
                expected = expected || key.startsWith(typed);
                // The search must have telephone form too. "silva" has no digits, and an empty
                // string begins every number, so without this test it would be expected in all the
                // telephones.
                if (phone && phoneForm.match(text).hasMatch())
                    expected = expected || digitsOf(value).startsWith(digitsOf(text));
                QVERIFY2(search.matches(value) == expected,
                         qPrintable(QString("'%1' in '%2'").arg(text, value)));
                found += expected;
            }
        }
        // Guards against a run in which nearly all the comparisons agree only because nothing was
        // found.
        QVERIFY(found > 30);
    }

    /// The filter reads stored values straight from the dataset: it must agree with the values'
    /// text for every kind of column, empty ones included.
    void rowPassesAgreesWithTheValuesText()
    {
        // The rows mix numbers, text, dates, times, a negative amount, empty text and NULL. The
        // numbers 12, 120 and 1234567 share a beginning, so longer searches must tell them apart.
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
        // Locals are destroyed in reverse order, so the datasets go before the connection they
        // were given, and the connection before the folder.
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
                // One search goes over all rows of the dataset, so anything it keeps from one row
                // must not affect the next.
                PatientSearch search;
                search.setText(text);
                for (int row = 0; row < dataset->recordCount(); ++row) {
                    // A row is expected to pass as soon as one of its columns matches.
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
        // The order makes row numbers predictable, and the expected lists below depend on it.
        patients.sql() << "select inscricao, nome from Pacientes order by inscricao";
        patients.setUpdateTable("Pacientes", "inscricao");
        patients.open();
        PatientSearch search;
        search.setText("mar");
        // Captures by reference, so each call sees the current rows and the current search text.
        auto passing = [&] {
            QList<int> rows;
            for (int row = 0; row < patients.storedRowCount(); ++row) {
                if (search.rowPasses(patients, row))
                    rows.append(row);
            }
            return rows;
        };
        // "mar" begins Maria and Marcos, in rows 0 and 2.
        QCOMPARE(passing(), (QList<int>{0, 2}));

        // Row 0 becomes Joana and must stop passing; an answer remembered from the old name would
        // show here.
        patients.moveTo(0);
        patients.edit();
        patients.fieldByName("nome").setAsString("Joana Lima");
        patients.post();
        QCOMPARE(passing(), QList<int>{2});

        // Removing João moves Marcos from row 2 to row 1, so nothing may stay tied to the old row
        // number.
        patients.moveTo(1);
        patients.remove();
        QCOMPARE(passing(), QList<int>{1});

        // Joana keeps row 0, while Marcos and Marta take up rows 1 and 2.
        patients.insert();
        patients.fieldByName("nome").setAsString("Marta Reis");
        patients.post();
        QCOMPARE(passing(), (QList<int>{1, 2}));

        // New text on the same search must replace the answers for "mar", and reopening the
        // dataset must not change the result.
        search.setText("jo");
        QCOMPARE(passing(), QList<int>{0});
        patients.close();
        patients.open();
        QCOMPARE(passing(), QList<int>{0});
    }

    // Covers a mark at the start, at the end and in the middle of the text, with both selected and
    // plain cells.
    void marksTheMatchedCharactersInRedBold_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<bool>("selected");
        QTest::newRow("jo / João Silva") << "jo"
                                         << "João Silva"
                                         << "Jo" << false;
        QTest::newRow("JO / joana, selected") << "JO"
                                              << "joana"
                                              << "jo" << true;
        QTest::newRow("silva / Maria da Silva") << "silva"
                                                << "Maria da Silva"
                                                << "Silva" << false;
        QTest::newRow("4833 / (48) 3333-1234") << "4833"
                                               << "(48) 3333-1234"
                                               << "48) 33" << true;
    }
    void marksTheMatchedCharactersInRedBold()
    {
        QFETCH(QString, search);
        QFETCH(QString, value);
        QFETCH(QString, marked);
        QFETCH(bool, selected);
        PatientSearch patientSearch;
        patientSearch.setText(search);
        const QPalette palette;
        const QImage image = drawnCell(patientSearch, value, selected);

        // The marked characters, red and bold, where they stand in the text drawn at the grid's
        // margin; the rest in the grid's text colour.
        const qsizetype at = value.indexOf(marked);
        // The characters before the mark are measured in the regular font and the mark itself in
        // bold, as each is expected to be drawn.
        const int begin = textMargin() + QFontMetrics(gridFont()).horizontalAdvance(value.left(at));
        const int end = begin + boldWidth(marked);
        const QList<QPoint> marks = red(image);
        QVERIFY(!marks.isEmpty());
        // Starting from the opposite edges lets the first red point replace both values.
        int left = CellRect.width();
        int right = 0;
        for (const QPoint &point : marks) {
            left = std::min(left, point.x());
            right = std::max(right, point.x());
        }
        // The few pixels of leeway allow for the space around a glyph and for smoothed edges that
        // are not pure red.
        QVERIFY2(left >= begin - 1 && left <= begin + 3, qPrintable(QString::number(left)));
        QVERIFY2(right <= end + 1 && right >= end - 4, qPrintable(QString::number(right)));
        const QColor background = palette.color(selected ? QPalette::Highlight : QPalette::Base);
        const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        bool before = false;
        bool after = false;
        // One pixel beside the mark is ignored on each side, so its smoothed edge is not taken for
        // text.
        for (int x : otherInk(image, background, text)) {
            before = before || x < left - 1;
            after = after || x > right + 1;
        }
        // Text must show on a side exactly when characters remain there. For "Silva" in "Maria da
        // Silva", at is 9 and 9 + 5 equals the length 14, so ink is expected before the mark and
        // none after.
        QCOMPARE(before, at > 0);
        QCOMPARE(after, at + marked.size() < value.size());
        // The mark is bold: drawn regular, the same characters would end sooner.
        QVERIFY(boldWidth(marked) > QFontMetrics(gridFont()).horizontalAdvance(marked));
    }

    // The cell already holds the whole word in the normal colour when drawCell starts. Any of it
    // left showing around the red letters would be found as other ink.
    void anExactMatchIsAllRed()
    {
        PatientSearch search;
        search.setText("maria");
        const QImage image = drawnCell(search, "Maria", false);
        const QColor background = QPalette().color(QPalette::Base);

        QVERIFY(!red(image).isEmpty());
        QVERIFY(otherInk(image, background, QPalette().color(QPalette::Text)).isEmpty());
    }

    // Three cases with nothing to mark: the text stands inside a word, nothing was typed, or the
    // cell is empty.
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
        // The images are compared whole, so even a repaint that moved the text by one pixel would
        // fail, in either selection state.
        for (bool selected : {false, true})
            QCOMPARE(drawnCell(patientSearch, value, selected),
                     normalCell(value, selected, QPalette()));
    }
};

// Creates the QApplication that the style, fonts and palette need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPatientSearch)
#include "test_patient_search.moc"
