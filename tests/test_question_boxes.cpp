#include "qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace clinora;

/// The question boxes answered from the keyboard, by the Alt key of a button's mnemonic, as a
/// user without a mouse answers them.
class TestQuestionBoxes : public QObject {
    Q_OBJECT

    /// Presses Alt and a key in the question box once it is open; records its buttons' texts.
    static void pressInTheBox(Qt::Key key, QStringList *buttons)
    {
        QTimer::singleShot(0, [key, buttons] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton *button : box->buttons())
                buttons->append(button->text());
            QApplication::setActiveWindow(box);
            QTest::keyClick(box, key, Qt::AltModifier);
            // A key that answers nothing leaves the box open: close it so the test goes on.
            QTimer::singleShot(200, box, [box] { box->done(-1); });
        });
    }

private slots:
    void askToSaveAnswersAltKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("Alt+S") << int(Qt::Key_S) << int(SaveAnswer::Yes);
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(SaveAnswer::No);
        QTest::newRow("Alt+C") << int(Qt::Key_C) << int(SaveAnswer::Cancel);
    }
    void askToSaveAnswersAltKeys()
    {
        QFETCH(int, key);
        QFETCH(int, answer);
        QtDialogs dialogs;
        QStringList buttons;
        pressInTheBox(Qt::Key(key), &buttons);
        QCOMPARE(int(dialogs.askToSave()), answer);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Cancelar", "&Não", "&Sim"}));
    }

    void questionAnswersAltKeys()
    {
        QtDialogs dialogs;
        QStringList buttons;
        pressInTheBox(Qt::Key_N, &buttons);
        QVERIFY(!dialogs.question("Excluir?"));
        pressInTheBox(Qt::Key_S, &buttons);
        QVERIFY(dialogs.question("Excluir?"));
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Não", "&Não", "&Sim", "&Sim"}));
    }
};

QTEST_MAIN(TestQuestionBoxes)
#include "test_question_boxes.moc"
