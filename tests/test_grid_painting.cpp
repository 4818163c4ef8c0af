#include "connection.h"
#include "data_source.h"
#include "dataset.h"
#include "db_grid.h"
#include "patient_search.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTextLayout>
#include <optional>

using namespace clinora;

namespace {

/// Where two pictures first differ, for a failure message.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QString("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QString("pixel (%1, %2): %3 and %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
        }
    }
    return {};
}

QImage image(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage viewportImage(QTableView &view)
{
    return image(view.viewport());
}

/// Where the red of a mark, or the ink of the other text, stands.
QRect inkBox(const QImage &image, bool red)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            const bool reddish = colour.red() - colour.green() > 40;
            if (colour != Qt::white && reddish == red)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

/// A cell with a search mark as drawText() draws the three parts, one after the other at the
/// grid's margin, each centred vertically, clipped to the cell but its margin.
QImage markedAsDrawTextDraws(const QString &search, const QString &value, const QRect &cell,
                             const QFont &font, const QPalette &palette)
{
    QImage image(cell.size() + QSize(20, 0), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(cell, palette.brush(QPalette::Base));
    PatientSearch patientSearch;
    patientSearch.setText(search);
    const SearchMatch found = patientSearch.match(value);
    QFont bold = font;
    bold.setBold(true);
    const int margin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    painter.setClipRect(cell.adjusted(0, 0, -margin, 0));
    int x = cell.x() + margin;
    const auto draw = [&](const QString &text, const QFont &in, const QColor &colour) {
        const QFontMetrics metrics(in);
        const int top = cell.y() + cell.height() / 2 - metrics.height() / 2;
        painter.setFont(in);
        painter.setPen(colour);
        painter.drawText(QRect(x, top, metrics.horizontalAdvance(text) + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        x += qRound(QFontMetricsF(in).horizontalAdvance(text));
    };
    draw(value.left(found.start), font, palette.color(QPalette::Text));
    draw(value.mid(found.start, found.length), bold, QColor(255, 0, 0));
    draw(value.mid(found.start + found.length), font, palette.color(QPalette::Text));
    return image;
}

} // namespace

/// The data grid draws its cells, lines, header sections and marks itself; what it draws is
/// compared with what Qt draws for the same rows: the table view with the style's own delegate,
/// grid lines and headers, and drawText() for the search marks.
class TestGridPainting : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<Connection> m_connection;

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // Short, accented, empty, long enough to be elided, on two lines, right to left, with
        // trailing spaces, and numbers.
        for (const char *row :
             {"(3, 'Maria Lima', '1234-5678', 'Particular')", "(4, 'JOSÉ', NULL, '')",
              "(5, 'Álvaro Dias', '7777-0000', 'Bradesco Saúde')",
              "(6, 'Francisca Rodrigues Fernandes de Albuquerque e Vasconcelos', '9', 'Amil')",
              "(7, 'Ana' || char(10) || 'Paula', '1', 'Unimed')",
              "(8, 'שלום עליכם', '2', 'SulAmérica')", "(31, 'Carlos', '31415926', 'Amil')",
              "(120, 'Pedro   ', '', 'Amil   ')"})
            m_folder->exec(QString("INSERT INTO Pacientes (inscricao, nome, tel, plano) VALUES ") +
                           row);
        m_connection = std::make_unique<Connection>("painting-test");
        m_connection->setDatabasePath(m_folder->file("med.mdb"));
    }
    void cleanup()
    {
        m_connection.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void drawsCellsAndHeadersAsTheStyleDoes_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("nameWidth");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("height");

        const QFont tahoma("Tahoma", 8);
        QFont italic("DejaVu Serif", 11);
        italic.setItalic(true);
        QTest::newRow("wide, first row current") << tahoma << 420 << 0 << false << true << 240;
        QTest::newRow("narrow names elided") << tahoma << 90 << 2 << false << true << 240;
        QTest::newRow("the current cell focused") << tahoma << 200 << 3 << true << true << 240;
        QTest::newRow("italic, ink past the advance") << italic << 120 << 1 << true << true << 240;
        QTest::newRow("disabled") << tahoma << 200 << 0 << false << false << 240;
        QTest::newRow("short, with a scroll bar") << tahoma << 200 << 1 << false << true << 90;
        QTest::newRow("short, scroll bar disabled") << tahoma << 200 << 4 << false << false << 90;
    }
    void drawsCellsAndHeadersAsTheStyleDoes()
    {
        QFETCH(QFont, font);
        QFETCH(int, nameWidth);
        QFETCH(int, currentRow);
        QFETCH(bool, focused);
        QFETCH(bool, enabled);
        QFETCH(int, height);
        Dataset patients(m_connection.get(), "ADOTeste");
        patients.sql() << "select inscricao, nome, tel, plano from Pacientes order by inscricao";
        patients.open();
        DataSource source(&patients);
        // Both in one window, so that both are active or not alike, with an edit to take the
        // focus from them.
        QWidget window;
        auto *grid = new DBGrid(&source, &window);
        auto *reference = new QTableView(&window);
        auto *edit = new QLineEdit(&window);
        reference->setModel(grid->model());
        reference->setItemDelegate(new QStyledItemDelegate(reference));
        reference->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setGeometry(0, 0, 540, height);
        reference->setGeometry(550, 0, 540, height);
        edit->setGeometry(0, 250, 200, 24);
        window.resize(1100, 280);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A first drawing in another font: what the grid keeps of it must not be reused.
        viewportImage(*grid);
        grid->setFont(font);
        reference->setFont(font);
        reference->verticalHeader()->setDefaultSectionSize(
            grid->verticalHeader()->defaultSectionSize());
        grid->setColumnWidth(1, nameWidth);
        grid->setEnabled(enabled);
        reference->setEnabled(enabled);
        // The row indicator asks for the room Qt's own header asks for.
        QCOMPARE(grid->verticalHeader()->sizeHint(), reference->verticalHeader()->sizeHint());

        // Drawn on the current row asked for, then again after the current row moved on: what
        // the grid keeps of the first drawing must not show in the second.
        for (const int row : {currentRow, currentRow + 1}) {
            patients.moveTo(row);
            QCOMPARE(grid->currentIndex().row(), row);
            // The grid fits its columns to its width again when it lays itself out.
            QCoreApplication::processEvents();
            for (int column = 0; column < grid->model()->columnCount(); ++column)
                reference->setColumnWidth(column, grid->columnWidth(column));
            // The same current cell, selected or not alike.
            reference->selectionModel()->setCurrentIndex(grid->currentIndex(),
                                                         QItemSelectionModel::NoUpdate);
            reference->selectionModel()->select(grid->selectionModel()->selection(),
                                                QItemSelectionModel::ClearAndSelect);
            (focused ? static_cast<QWidget *>(grid) : edit)->setFocus();
            // Both show or hide their scroll bars once laid out again.
            QTRY_COMPARE(grid->viewport()->size(), reference->viewport()->size());
            const QImage drawn = viewportImage(*grid);
            const QImage titles = image(grid->horizontalHeader());
            const QImage indicator = image(grid->verticalHeader());
            if (focused)
                reference->setFocus();
            const QImage expected = viewportImage(*reference);
            const QImage expectedTitles = image(reference->horizontalHeader());
            const QImage expectedIndicator = image(reference->verticalHeader());

            // Parts laid out apart may fall a fraction of a pixel from where drawText() puts them,
            // and
            // each is centred as the grid centres a line.
            for (const bool marked : {true, false}) {
                const QRect got = inkBox(drawn, marked);
                const QRect want = inkBox(expected, marked);
                QVERIFY2(std::abs(got.left() - want.left()) <= 1 &&
                             std::abs(got.right() - want.right()) <= 1 && got.top() == want.top() &&
                             got.bottom() == want.bottom(),
                         qPrintable(QString("%1: %2,%3 %4x%5 for %6,%7 %8x%9")
                                        .arg(marked ? "red" : "text")
                                        .arg(got.x())
                                        .arg(got.y())
                                        .arg(got.width())
                                        .arg(got.height())
                                        .arg(want.x())
                                        .arg(want.y())
                                        .arg(want.width())
                                        .arg(want.height())));
            }
            QVERIFY2(titles == expectedTitles, qPrintable(firstDifference(titles, expectedTitles)));
            QVERIFY2(indicator == expectedIndicator,
                     qPrintable(firstDifference(indicator, expectedIndicator)));
            // The grid's own scroll bar, where the list is longer than the grid.
            QCOMPARE(grid->verticalScrollBar()->isVisible(), height < 240);
            QCOMPARE(reference->verticalScrollBar()->isVisible(), height < 240);
            if (height < 240) {
                const QImage bar = image(grid->verticalScrollBar());
                const QImage expectedBar = image(reference->verticalScrollBar());
                QVERIFY2(bar == expectedBar, qPrintable(firstDifference(bar, expectedBar)));
            }
        }
        if (height < 240) {
            // The grid follows its scroll bar, and the scroll bar the grid's current row.
            QScrollBar *scrollBar = grid->verticalScrollBar();
            scrollBar->setValue(scrollBar->maximum());
            QVERIFY(grid->rowAt(0) > 0);
            patients.moveTo(0);
            QCOMPARE(scrollBar->value(), 0);
            QCOMPARE(grid->rowAt(0), 0);
        }
    }

    void cellsUnderMarksLookAsWhenDrawnFirst()
    {
        Dataset patients(m_connection.get(), "ADOTeste");
        patients.sql() << "select inscricao, nome, tel, plano from Pacientes order by inscricao";
        patients.open();
        DataSource source(&patients);
        PatientSearch search;
        QWidget window;
        // One grid draws every cell before the search marks it, the other leaves the cells the
        // marks cover to them.
        auto *drawnFirst = new DBGrid(&source, &window);
        auto *covered = new DBGrid(&source, &window);
        for (DBGrid *grid : {drawnFirst, covered}) {
            grid->setOnDrawColumnCell([&](const GridCell &cell) { search.drawCell(cell); });
            grid->setColumnWidth(1, 90);
        }
        covered->setCoversCell([&](const QString &text) { return search.matches(text); });
        auto *edit = new QLineEdit(&window);
        drawnFirst->setGeometry(0, 0, 540, 240);
        covered->setGeometry(550, 0, 540, 240);
        edit->setGeometry(0, 250, 200, 24);
        window.resize(1100, 280);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both with the same current cell, neither focused.
        edit->setFocus();
        patients.moveTo(1);
        QCOMPARE(covered->currentIndex().row(), 1);
        QCOMPARE(drawnFirst->currentIndex().row(), 1);
        QCOMPARE(drawnFirst->currentIndex().column(), covered->currentIndex().column());
        // Marked in the current cell, in names that fit and that are elided, in a number.
        for (const char *text : {"m", "fran", "1", "ped"}) {
            search.setText(text);
            const QImage expected = viewportImage(*drawnFirst);
            const QImage drawn = viewportImage(*covered);
            // Parts laid out apart may fall a fraction of a pixel from where drawText() puts them,
            // and
            // each is centred as the grid centres a line.
            for (const bool marked : {true, false}) {
                const QRect got = inkBox(drawn, marked);
                const QRect want = inkBox(expected, marked);
                QVERIFY2(std::abs(got.left() - want.left()) <= 1 &&
                             std::abs(got.right() - want.right()) <= 1 && got.top() == want.top() &&
                             got.bottom() == want.bottom(),
                         qPrintable(QString("%1: %2,%3 %4x%5 for %6,%7 %8x%9")
                                        .arg(marked ? "red" : "text")
                                        .arg(got.x())
                                        .arg(got.y())
                                        .arg(got.width())
                                        .arg(got.height())
                                        .arg(want.x())
                                        .arg(want.y())
                                        .arg(want.width())
                                        .arg(want.height())));
            }
        }
    }

    void keptLinesAreQtsOwnLayouts_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("prepared");

        QFont bold("DejaVu Sans", 10);
        bold.setBold(true);
        QFont italic("DejaVu Serif", 11);
        italic.setItalic(true);
        // Words beside spaces that fonts kern with (L, T, V, Y, quotes, slash), ligatures inside
        // words, accents, numbers, one word, and texts that are laid out whole.
        const QStringList texts{"Maria Lima Souza",
                                "Francisca Rodrigues Fernandes",
                                "LA VIEIRA L T V Y",
                                "José d'Ávila \"Zé\" A/B 1/2",
                                "Office Affonso ff fi fl",
                                "Álvaro Ñuñez Çedilha ÿ",
                                "Rua das Flores, 1234 - São Paulo",
                                "31415926",
                                "0",
                                "Particular",
                                "Pedro   ",
                                "Ana  Paula"};
        for (const QFont &font : {QFont("Tahoma", 8), bold, italic, QFont("DejaVu Sans Mono", 9)}) {
            for (const QString &text : texts) {
                QTest::newRow(qPrintable(font.family() + ": " + text)) << font << text << false;
                QTest::newRow(qPrintable(font.family() + ", prepared: " + text))
                    << font << text << true;
            }
        }
    }
    void keptLinesAreQtsOwnLayouts()
    {
        QFETCH(QFont, font);
        QFETCH(QString, text);
        QFETCH(bool, prepared);
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        textLine.setPosition(QPointF(0, 0));
        layout.endLayout();
        const QList<QGlyphRun> expected = layout.glyphRuns();

        // Laid out after other texts in the font, so that what the kept lines make of the font
        // (its digits, its spaces, the words) is made first; or made ready as the list's opening
        // makes it.
        LineLayouts lines;
        if (prepared)
            lines.prepare(font);
        for (const char *other : {"1", "Maria", "Lima Souza", "V Y"})
            lines.line(other, font);
        const LineLayouts::Line &line = lines.line(text, font);

        QCOMPARE(line.glyphs.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(line.glyphs[i].glyphIndexes(), expected[i].glyphIndexes());
            QCOMPARE(line.glyphs[i].positions(), expected[i].positions());
            QVERIFY(line.glyphs[i] == expected[i]);
            QCOMPARE(line.glyphs[i].boundingRect(), expected[i].boundingRect());
        }
        QCOMPARE(line.width, textLine.naturalTextWidth());
        QCOMPARE(line.height, qRound(layout.boundingRect().height()));
    }

    void marksAsDrawTextDraws_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("italic");

        QTest::newRow("fits") << "ma"
                              << "Maria Lima" << 200 << false;
        QTest::newRow("larger than the cell") << "fran"
                                              << "Francisca Rodrigues Fernandes" << 60 << false;
        QTest::newRow("italic, ink past the cell") << "pe"
                                                   << "Pedro Alves" << 62 << true;
        QTest::newRow("on two lines") << "an"
                                      << "Ana\nPaula" << 200 << false;
        QTest::newRow("all of it") << "joão"
                                   << "João" << 200 << false;
        QTest::newRow("a number") << "31"
                                  << "31415926" << 200 << false;
        QTest::newRow("a number, italic") << "3"
                                          << "31415926" << 200 << true;
    }
    void marksAsDrawTextDraws()
    {
        QFETCH(QString, search);
        QFETCH(QString, value);
        QFETCH(int, width);
        QFETCH(bool, italic);
        QFont font("DejaVu Sans", 10);
        font.setItalic(italic);
        const QPalette palette;
        const QRect cell(10, 0, width, 22);
        PatientSearch patientSearch;
        patientSearch.setText(search);
        QImage drawn(cell.size() + QSize(20, 0), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        // Twice: the second time from what the first kept.
        for (int time = 0; time < 2; ++time) {
            QPainter painter(&drawn);
            patientSearch.drawCell({&painter, cell, 0, 0, value, false, font, palette});
        }

        const QImage expected = markedAsDrawTextDraws(search, value, cell, font, palette);

        // Parts laid out apart may fall a fraction of a pixel from where drawText() puts them, and
        // each is centred as the grid centres a line.
        for (const bool marked : {true, false}) {
            const QRect got = inkBox(drawn, marked);
            const QRect want = inkBox(expected, marked);
            QVERIFY2(std::abs(got.left() - want.left()) <= 1 &&
                         std::abs(got.right() - want.right()) <= 1 &&
                         std::abs(got.top() - want.top()) <= 1 &&
                         std::abs(got.bottom() - want.bottom()) <= 1,
                     qPrintable(QString("%1: %2,%3 %4x%5 for %6,%7 %8x%9")
                                    .arg(marked ? "red" : "text")
                                    .arg(got.x())
                                    .arg(got.y())
                                    .arg(got.width())
                                    .arg(got.height())
                                    .arg(want.x())
                                    .arg(want.y())
                                    .arg(want.width())
                                    .arg(want.height())));
        }
    }
};

QTEST_MAIN(TestGridPainting)
#include "test_grid_painting.moc"
