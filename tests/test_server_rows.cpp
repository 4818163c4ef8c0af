// The server's rows read through libpq: each value must come out as the SQL driver's value does
// once the dataset has converted it, so that no window can tell which way the rows came.

#include "connection.h"
#include "dataset.h"
#include "errors.h"
#include "row_store.h"
#include "server_rows.h"
#include "sql_dialect.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <cmath>
#include <optional>

using namespace clinora;

namespace {
using Binds = QList<QPair<QString, QVariant>>;

/// The rows as the driver reads them, each value converted as the dataset converts it.
QList<std::vector<QVariant>> driverRows(const QSqlDatabase &db, const QString &text,
                                        const Binds &binds)
{
    // The expected side of each comparison. The binds carry bare names such as "texto" and gain
    // the colon here, while ServerRows::bind() takes them bare, so one list serves both ways of
    // reading.
    QSqlQuery query(db);
    // This has to be set before the statement is prepared or executed to take effect. The loop
    // below only steps with next(), so no earlier row is needed again.
    query.setForwardOnly(true);
    if (!query.prepare(text))
        throw DatabaseError(serverErrorText(query.lastError(), db));
    for (const auto &[name, value] : binds)
        query.bindValue(u':' + name, bindable(value));
    if (!query.exec())
        throw DatabaseError(serverErrorText(query.lastError(), db));
    QList<std::vector<QVariant>> rows;
    while (query.next()) {
        std::vector<QVariant> row;
        for (int column = 0; column < query.record().count(); ++column)
            row.push_back(datasetValue(query.value(column)));
        rows.append(row);
    }
    return rows;
}

/// The same value: the same type, both null or neither, and equal (NaN equal to NaN).
bool same(const QVariant &a, const QVariant &b)
{
    // The type is compared before the value because QVariant's own == converts between numbers: an
    // int 5 and a qlonglong 5 would count as equal, and a reader that gave the wrong type would
    // pass.
    if (a.metaType() != b.metaType() || a.isNull() != b.isNull())
        return false;
    // NaN differs from itself under ==, so without this branch the first row of the "not a number,
    // infinite" case would fail although both sides read it correctly. The infinities do compare
    // equal and go on to the last line.
    if (a.metaType().id() == QMetaType::Double && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return a == b;
}

// The type name comes first because two values may differ in nothing else: "int 5" against
// "qlonglong 5" explains a failure that the bare values would hide. A null is marked, since its
// text looks the same as an empty one.
QString shown(const QVariant &value)
{
    return QStringLiteral("%1 %2%3").arg(value.metaType().name(), value.toString(),
                                         value.isNull() ? QStringLiteral(" (null)") : QString());
}
} // namespace

// Most checks here fix no value of their own: the driver's result for the same statement on the
// same connection is the standard, and the reader has to match it in type, nullness and value.
class TestServerRows : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<Connection> m_connection;

    /// Reads the text through the reader and compares every value with the driver's.
    void compareWithDriver(const QString &text, const Binds &binds)
    {
        // Runs the statement twice on one connection, first to the end through the driver and then
        // through ServerRows. A failed check returns from this helper alone and not from the test
        // that called it, so a caller should have nothing after the call that depends on its
        // success.
        QSqlDatabase db = m_connection->database();
        const QList<std::vector<QVariant>> expected = driverRows(db, text, binds);
        RowStore store;
        {
            // The reader follows a fixed order: ready() after construction, then the binds, then
            // start(), then readInto(). Its block ends before the comparison, which needs the
            // store and no longer the connection.
            ServerRows rows(db, text);
            QVERIFY(rows.ready());
            for (const auto &[name, value] : binds)
                QVERIFY(rows.bind(name, bindable(value)));
            QVERIFY(rows.start());
            // Every result column is mapped to itself, {0, 1} for two columns, so that a column
            // number means the same in the store and in the driver's rows.
            std::vector<int> source;
            for (int column = 0; column < rows.columnNames().size(); ++column)
                source.push_back(column);
            store.reset(int(source.size()));
            rows.readInto(store, source);
        }
        // The row counts must agree before the loop, which uses the store's row number as an index
        // into the driver's rows.
        QCOMPARE(store.rowCount(), int(expected.size()));
        for (int row = 0; row < store.rowCount(); ++row) {
            for (int column = 0; column < store.columnCount(); ++column) {
                const QVariant read = store.value(row, column);
                const QVariant want = expected[row][size_t(column)];
                QVERIFY2(same(read, want), qPrintable(QStringLiteral("row %1 column %2: %3, "
                                                                     "the driver %4")
                                                          .arg(row)
                                                          .arg(column)
                                                          .arg(shown(read), shown(want))));
            }
        }
    }

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        // A skip at this point leaves m_connection empty. That does not trouble cleanup(), as
        // resetting an empty pointer does nothing.
        if (!m_folder->onServer())
            QSKIP("the server's own way of reading rows");
        m_connection = std::make_unique<Connection>("server-rows-test");
        m_connection->setLocation(m_folder->location());
    }
    void cleanup()
    {
        // Released in the reverse order of init(): the connection goes before the folder whose
        // database it uses.
        m_connection.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void readsEveryKindAsTheDriverDoes_data()
    {
        QTest::addColumn<QString>("expression");
        // Each expression is evaluated for g = 1, 2 and 3. The bigint case therefore gives
        // -3000000000, 0 and 3000000000, beyond 32 bits on both sides; the array, counted from 1,
        // gives NaN and the two infinities; the CASE gives null, 'x', null, a text between two
        // nulls.
        const QList<QPair<const char *, const char *>> kinds{
            {"integer", "g"},
            {"smallint", "(g * 7)::smallint"},
            {"bigint, positive and negative", "(g - 2)::bigint * 3000000000"},
            {"boolean", "g % 2 = 0"},
            {"double", "g / 3.0::float8"},
            {"real", "(g / 3.0)::real"},
            {"numeric", "(g / 7.0)::numeric(10, 4)"},
            {"not a number, infinite", "(ARRAY['NaN', 'Infinity', '-Infinity'])[g]::float8"},
            {"nulls among texts", "CASE g WHEN 2 THEN 'x' END"},
            {"null integer", "NULL::integer"},
            {"empty text", "''"},
            {"Latin-1 text", "'João Conceição ' || g"},
            {"other text", "'Ωmega ' || g || ' 😀'"},
            {"date", "DATE '2016-02-13' + g"},
            {"date beyond year 9999", "DATE '10000-01-01'"},
            {"date before Christ", "DATE '0044-03-15 BC'"},
            {"time", "TIME '14:05:00' + g * INTERVAL '1 minute'"},
            {"time with fractions", "TIME '14:05:00.125'"},
            {"bytes", "'\\x00ff0a'::bytea"},
            {"no bytes", "''::bytea"},
            {"a text of another kind", "'{\"a\": 1}'::json"},
            {"an interval", "g * INTERVAL '1 day 2 hours'"},
            {"a table's columns", "(SELECT nome FROM Pacientes LIMIT 1)"},
        };
        for (const auto &[name, expression] : kinds)
            QTest::newRow(name) << QString::fromUtf8(expression);
    }
    void readsEveryKindAsTheDriverDoes()
    {
        QFETCH(QString, expression);
        // The "a table's columns" case reads a name from Pacientes; without this row its subquery
        // would give null and compare no text.
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Érica')");
        compareWithDriver("select " + expression + " as valor from generate_series(1, 3) as g", {});
    }

    void bindsParametersAsTheDriverDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Binds>("binds");
        // The quote in O'Brien would end a literal if the value were pasted into the text. With 5
        // bound, the condition holds and b is 6.
        QTest::newRow("text and number") << "select :texto as a, :numero + 1 as b where :numero = 5"
                                         << Binds{{"texto", "O'Brien"}, {"numero", 5}};
        QTest::newRow("null and empty text")
            << "select cast(:nada as text) is null as a, cast(:vazio as text) is null as b, :vazio "
               "as c"
            << Binds{{"nada", QVariant(QString())}, {"vazio", QString("")}};
        // The same name stands alone in one place and is added to 1 in the other, so "5" has to
        // serve as a text and as a number, b being 6.
        QTest::newRow("one parameter in two places of two kinds")
            << "select :v as a, :v + 1 as b" << Binds{{"v", "5"}};
        // Only "Dia" is bound. The test does not say what :dia should give; the reader has to
        // agree with the driver about it.
        QTest::newRow("a name in other letters, another place")
            << "select :Dia as a, :dia as b" << Binds{{"Dia", "13"}};
        QTest::newRow("a date, as ISO text") << "select DATE '2016-02-13' = :dia as a, :dia as b"
                                             << Binds{{"dia", QDate(2016, 2, 13)}};
        // Only :sim is a parameter. Taking the quoted literal, the quoted column name or the ::
        // cast for one would leave a placeholder that nothing binds.
        QTest::newRow("quotes and casts are not parameters")
            << "select ':nao' as a, 5::text as \":talvez\", :sim as b" << Binds{{"sim", "x"}};
    }
    void bindsParametersAsTheDriverDoes()
    {
        QFETCH(QString, text);
        QFETCH(Binds, binds);
        compareWithDriver(text, binds);
    }

    void leavesTimesWithAZoneToTheDriver()
    {
        const QString text = "select TIMESTAMP '2016-02-13 14:05:00' + g * INTERVAL '1 day' as "
                             "quando, g from generate_series(1, 2000) as g";
        {
            // ready() accepts this statement and start() then declines it, so a caller has to
            // check both. The block destroys the reader before the dataset uses the same
            // connection.
            ServerRows rows(m_connection->database(), text);
            QVERIFY(rows.ready());
            QVERIFY(!rows.start());
        }
        // The result left half read is dropped: the connection takes the next statement, and the
        // dataset reads the rows through the driver.
        Dataset dataset(m_connection.get(), "ADOTeste");
        dataset.sql() << text;
        dataset.open();
        QCOMPARE(dataset.recordCount(), 2000);
        // The first row has g = 1, one day after the 13th, and reaches the dataset as text. With
        // the count of 2000 it shows that the fallback begins at the first row and loses none.
        QCOMPARE(dataset.fieldByName("quando").value(), QVariant("2016-02-14 14:05:00"));
        QCOMPARE(dataset.fieldByName("g").value(), QVariant(qlonglong(1)));
    }

    void anErrorInTheRowsReadsAsTheDriversAndFreesTheConnection()
    {
        // The rows stream: many have come when the server fails on one.
        const QString text =
            "select 10 / (90000 - g) as valor from generate_series(1, 100000) as g";
        // The divisor reaches zero at g = 90000, after 89999 good rows. The driver's message is
        // taken first and becomes the standard for both ways of opening the dataset.
        QString driverMessage;
        try {
            driverRows(m_connection->database(), text, {});
            QFAIL("the driver raised no error");
        } catch (const DatabaseError &error) {
            driverMessage = error.message();
        }
        // Makes sure the standard is the intended error; otherwise two equal but unrelated
        // messages would pass the comparisons below.
        QVERIFY(driverMessage.contains("division by zero"));
        Dataset dataset(m_connection.get(), "ADOTeste");
        dataset.sql() << text;
        try {
            dataset.open();
            QFAIL("no error raised");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.message(), driverMessage);
        }
        QVERIFY(!dataset.active());
        // Opened lazily, its first row shown: the failed read keeps that row alone, not the rows
        // that came before the error.
        dataset.openLazily();
        // Integer division: 10 / (90000 - 1) is 0, so the first row is readable although a later
        // one fails.
        QCOMPARE(dataset.fieldByName("valor").value(), QVariant(qlonglong(0)));
        try {
            // Counting needs the remaining rows, so this call runs into the failing one, not
            // openLazily().
            dataset.recordCount();
            QFAIL("no error raised");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.message(), driverMessage);
        }
        QCOMPARE(dataset.storedRowCount(), 1);
        // A second dataset on the same connection shows that the failed read has let go of it. The
        // count is 0 because init() made a new folder and this test adds no patient.
        Dataset next(m_connection.get(), "ADOTeste2");
        next.sql() << "select count(*) as n from Pacientes";
        next.open();
        QCOMPARE(next.fieldByName("n").value(), QVariant(qlonglong(0)));
    }
};

QTEST_MAIN(TestServerRows)
#include "test_server_rows.moc"
