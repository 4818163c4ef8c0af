/*
 * Puts passwords through makeStoredPassword and checkPassword and looks at the two answers of a
 * check: whether the typed text matches and whether the stored value is of the legacy kind. Three
 * kinds of stored value appear: an argon2id string, plain text, and the value from lockedPassword.
 * The tests share no state, so they can run in any order.
 */
#include "password.h"

#include <QTest>

using namespace clinora;

class TestPassword : public QObject {
    Q_OBJECT

private slots:
    void storedFormIsSaltedAndVerifies()
    {
        const QString first = makeStoredPassword(QStringLiteral("Segredo#1"));
        const QString second = makeStoredPassword(QStringLiteral("Segredo#1"));
        QVERIFY(first.startsWith(QStringLiteral("$argon2id$")));
        // The salt makes two stored forms of one password differ, so they can't be compared with
        // each other; checkPassword has to do it.
        QVERIFY(first != second);
        QVERIFY(!first.contains(QStringLiteral("Segredo")));
        QVERIFY(first.size() <= 255);
        const PasswordCheck ok = checkPassword(QStringLiteral("Segredo#1"), first);
        QVERIFY(ok.matches);
        QVERIFY(!ok.legacy);
        QVERIFY(!checkPassword(QStringLiteral("segredo#1"), first).matches);
        QVERIFY(!checkPassword(QString(), first).matches);
    }

    void emptyPasswordHasAStoredFormToo()
    {
        const QString stored = makeStoredPassword(QString());
        QVERIFY(checkPassword(QString(), stored).matches);
        QVERIFY(!checkPassword(QStringLiteral(" "), stored).matches);
    }

    void legacyPlainComparedExactly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << QStringLiteral("abc123") << true;
        QTest::newRow("other case") << QStringLiteral("ABC123") << false;
        QTest::newRow("prefix") << QStringLiteral("abc") << false;
        QTest::newRow("longer") << QStringLiteral("abc1234") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void legacyPlainComparedExactly()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const PasswordCheck check = checkPassword(typed, QStringLiteral("abc123"));
        QCOMPARE(check.matches, matches);
        // The flag describes the stored value, not the outcome: typing "ABC123" gives matches
        // false and legacy still true.
        QVERIFY(check.legacy);
    }

    void lockedValueMatchesNothing()
    {
        const QString locked = lockedPassword();
        // Typing the locked text itself is the telling case, since a plain comparison would accept
        // it.
        for (const QString &typed : {QString(), QStringLiteral("admin"), locked}) {
            const PasswordCheck check = checkPassword(typed, locked);
            QVERIFY(!check.matches);
            QVERIFY(!check.legacy);
        }
    }
};

QTEST_GUILESS_MAIN(TestPassword)
#include "test_password.moc"
