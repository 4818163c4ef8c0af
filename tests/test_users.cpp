/*
 * Drives the user list and the user editor through their own buttons, fields and grid, then
 * compares the database with what was done. Each test starts from two users, the administrator
 * "admin" with code 1 and the common user "ana" with code 2. The list opens the editor as a modal
 * window; withEditor hooks into that moment, so a test's steps run inside the click that opened
 * it. List and editor share the data module behind the global Dm2, so windows must be created
 * after it and destroyed before it. Messages are not shown but recorded by the scripted dialogs,
 * which also supply the answers.
 */
#include "closing_checks.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_navigator.h"
#include "db_radio_group.h"
#include "dialogs.h"
#include "guarded.h"
#include "password.h"
#include "session.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "user_editor.h"
#include "user_list_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {
// The error of a save that finds the dataset merely browsing; compared in full, so it must match
// to the letter.
const QString NotEditing = "Dataset not in edit or insert mode";
}

class TestUsers : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<TForm4> m_list;
    /// The editor the program creates at start-up, never shown; its controls are bound too.
    std::unique_ptr<TForm5> m_startUpEditor;
    // Made once for the suite and put into each test's database. Hashes are salted, so finding
    // this very string again shows that the password was not hashed anew.
    QString m_anaPassword;

    // The first argument picks the user, the second goes into the SELECT as it is, so "count(*)"
    // works too and gives "0" for a user who is gone. A plain column of a missing user comes back
    // empty.
    QString column(const QString &name, const QString &column)
    {
        return m_folder->scalar(
            QString("SELECT %1 FROM Usuarios WHERE nome = '%2'").arg(column, name));
    }
    int userCount() { return m_folder->scalar("SELECT count(*) FROM Usuarios").toInt(); }

    /// Runs a list command that opens the editor; the test acts on the editor, shown, while the
    /// list waits for it.
    void withEditor(const std::function<void()> &command, const std::function<void(TForm5 &)> &act)
    {
        bool opened = false;
        // Called in place of the window's own event loop: the command below returns only after act
        // has run. A check that fails inside act leaves act alone, and the test goes on after it.
        m_globals->dialogs().onModal([&](QDialog *window) {
            auto *editor = qobject_cast<TForm5 *>(window);
            // The handler returns a number, so QVERIFY, which leaves by a bare return, cannot be
            // used here.
            if (!editor)
                qFatal("the list opened something other than the user editor");
            opened = true;
            editor->show();
            act(*editor);
            return 0;
        });
        command();
        // The handler refers to local variables of this function, so it is taken away before they
        // go out of scope.
        m_globals->dialogs().onModal({});
        // If no editor opened, act and its checks did not run, and the test would otherwise pass
        // for nothing.
        QVERIFY(opened);
    }
    void addUser(const std::function<void(TForm5 &)> &act)
    {
        withEditor([this] { m_list->Button1->click(); }, act);
    }
    void editUser(const QString &name, const std::function<void(TForm5 &)> &act)
    {
        // The button edits the current record of the list, so the user has to be selected before
        // the click.
        selectInList(name);
        withEditor([this] { m_list->Button2->click(); }, act);
    }
    void selectInList(const QString &name)
    {
        // The query the list shows. Returning from inside the loop leaves it standing on the user
        // found.
        Dataset *list = Dm2->ADOQuery2;
        for (list->first(); !list->eof(); list->next()) {
            if (list->fieldByName("nome").asString() == name)
                return;
        }
        QFAIL(qPrintable("no user " + name + " in the list"));
    }
    QStringList listedNames()
    {
        QStringList names;
        const int nome = Dm2->ADOQuery2->fieldIndex("nome");
        // Goes by row number instead of first and next, so the selected user stays selected.
        for (int row = 0; row < Dm2->ADOQuery2->recordCount(); ++row)
            names << Dm2->ADOQuery2->rowText(row, nome);
        return names;
    }

private slots:
    void initTestCase() { m_anaPassword = makeStoredPassword("abc"); }
    void init()
    {
        // The order matters: dialogs are scripted before anything can show one, and ana is stored
        // before the data module reads the users.
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        QSqlQuery seed(m_folder->database());
        // Her code is 2, after the admin already in the database;
        // editorOpensTheChosenUserWithAnEmptyPassword counts on it.
        seed.prepare("INSERT INTO Usuarios (nome, senha, nivel, medico, crm) "
                     "VALUES ('ana', ?, 0, 'Ana Lima', 'CRM 123')");
        seed.addBindValue(m_anaPassword);
        QVERIFY(seed.exec());
        m_dm = std::make_unique<TDm2>();
        // A plain pointer to what m_dm owns. It must be set again whenever a test builds another
        // module.
        Dm2 = m_dm.get();
        m_startUpEditor = std::make_unique<TForm5>(nullptr);
        m_list = std::make_unique<TForm4>();
    }
    void cleanup()
    {
        // The reverse of init: windows bound to the datasets go first, then the module, then the
        // database it has open.
        m_list.reset();
        m_startUpEditor.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void listAsDesigned()
    {
        TForm4 &list = *m_list;
        QCOMPARE(list.windowTitle(), QString("Usuários"));
        QCOMPARE(list.size(), QSize(683, 421));
        // Equal limits mean that the window cannot be resized.
        QCOMPARE(list.minimumSize(), list.maximumSize());
        QVERIFY(!(list.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(list.Label1->text(), QString("Selecione o usuário que deseja gerenciar:"));
        QCOMPARE(list.Label2->text(),
                 QString("Nível 0 = Usuário Comum / Nível 1 = Administrador do sistema"));
        QCOMPARE(list.Button1->text(), QString("&Adicionar Novo Usuário"));
        QCOMPARE(list.Button3->text(), QString("Atualizar"));
        QCOMPARE(list.Button2->text(), QString("&Editar Usuário"));
        QCOMPARE(list.BitBtn1->text(), QString("&Sair"));
        QCOMPARE(list.DBGrid1->font().pointSize(), 11);
        QCOMPARE(list.DBGrid1->horizontalHeader()->font().pointSize(), 8);
        // The password's stored form is never part of the list.
        QAbstractItemModel *grid = list.DBGrid1->model();
        QStringList titles;
        for (int i = 0; i < grid->columnCount(); ++i)
            titles << grid->headerData(i, Qt::Horizontal).toString();
        // The titles are the column names, so a stored password brought into the list would show
        // up here as "senha".
        QCOMPARE(titles, (QStringList{"cod", "nome", "nivel"}));
        QCOMPARE(grid->rowCount(), 2);
        // Rows and columns count from 0: the second user, in the column "nome".
        QCOMPARE(grid->index(1, 1).data().toString(), QString("ana"));
        list.show();
        // Enter in the grid presses no button: it opens the current user, as a double-click.
        list.DBGrid1->setFocus();
        QTest::keyClick(list.DBGrid1, Qt::Key_Return);
        // Windows are recorded by class name. A single entry shows that the key opened the editor
        // and did nothing else.
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::TForm5"});
        // Forgets the editor just recorded, so the last check sees only what "Sair" brings up.
        m_globals->dialogs().clear();
        list.BitBtn1->click();
        QVERIFY(!list.isVisible());
        QVERIFY(m_globals->dialogs().shown().isEmpty());
    }

    void gridEditsInPlaceAndDeletesAfterConfirmation()
    {
        DBGrid *grid = m_list->DBGrid1;
        QAbstractItemModel *model = grid->model();
        // The code identifies the user and cannot be edited in the grid, unlike the name and the
        // level.
        QVERIFY(!(model->flags(model->index(1, 0)) & Qt::ItemIsEditable));
        QVERIFY(model->setData(model->index(1, 1), "aninha", Qt::EditRole));
        QVERIFY(model->setData(model->index(1, 2), "1", Qt::EditRole));
        // Leaves the edited row before the database is read; by then both changes must have been
        // stored.
        grid->setCurrentIndex(model->index(0, 1));
        QCOMPARE(column("aninha", "nivel"), QString("1"));
        // The grid does not load the password, and posting the other columns must not wipe it.
        QCOMPARE(column("aninha", "senha"), m_anaPassword);

        grid->setCurrentIndex(model->index(1, 1));
        // Answers no to the first question only: the first Ctrl+Delete leaves 2 users, while the
        // second is confirmed and leaves 1.
        m_globals->dialogs().answerConfirmDelete(false);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(userCount(), 2);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(userCount(), 1);
        // The user left is admin, so the deletion took the current row and not the first one.
        QCOMPARE(column("admin", "count(*)"), QString("1"));
        QCOMPARE(m_globals->dialogs().texts(Kind::ConfirmDelete).size(), 2);
    }

    void editorOpensTheChosenUserWithAnEmptyPassword()
    {
        // By button and by double-click on the grid.
        for (const bool byDoubleClick : {false, true}) {
            selectInList("ana");
            // The two ways of opening run through the same checks, so neither can drift from the
            // other.
            const auto command = [&] {
                if (byDoubleClick)
                    m_list->DBGrid1->dblClick();
                else
                    m_list->Button2->click();
            };
            withEditor(command, [&](TForm5 &editor) {
                QCOMPARE(editor.UserCode, 2);
                QCOMPARE(editor.parent(), static_cast<QObject *>(m_list.get()));
                QCOMPARE(editor.windowTitle(), QString("Edição de Usuários"));
                QVERIFY(editor.Btndel->isVisible());
                // The shared query is narrowed to the chosen user, which is why it holds a single
                // record.
                QCOMPARE(Dm2->ADOEditUsuarios->sql().lines(),
                         (QStringList{"SELECT * from Usuarios", "where cod =2;"}));
                QCOMPARE(Dm2->ADOEditUsuarios->recordCount(), 1);
                QCOMPARE(editor.DBEdit1->text(), QString("2"));
                QVERIFY(!editor.DBEdit1->isEnabled());
                QCOMPARE(editor.DBEdit2->text(), QString("ana"));
                QCOMPARE(editor.DBEdit4->text(), QString("Ana Lima"));
                QCOMPARE(editor.DBEdit5->text(), QString("CRM 123"));
                QCOMPARE(editor.DBRadioGroup1->itemIndex(), 0);
                // A hash cannot be turned back into a password, so the field starts empty; empty
                // then means "leave it as it is".
                QVERIFY(editor.DBEdit3->text().isEmpty());
                QCOMPARE(editor.DBEdit3->echoMode(), QLineEdit::Password);
            });
        }
        QCOMPARE(m_globals->dialogs().texts(Kind::Modal),
                 (QStringList{"clinora::TForm5", "clinora::TForm5"}));
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
    }

    void editorAsDesigned()
    {
        // Opened for an addition only because the window needs some way to open; nothing is saved.
        addUser([](TForm5 &editor) {
            QCOMPARE(editor.size(), QSize(816, 493));
            QVERIFY(editor.DBNavigator1->isHidden());
            const QList<QPair<QLabel *, QString>> labels = {
                {editor.Label1, "Código:"},
                {editor.Label2, "Login:"},
                {editor.Label3, "Senha:"},
                {editor.Label4, "NOME:"},
                {editor.Label5, "N. Conselho (CRM):"},
                {editor.Label6, "Endereço:"},
                {editor.Label7, "Bairro:"},
                {editor.Label8, "Cidade:"},
                {editor.Label9, "CEP:"},
                {editor.Label10, "Telefone:"},
                {editor.Label11, "Email:"},
                {editor.Label12, "CPF:"},
                {editor.Label14, "RG:"},
            };
            for (const auto &[label, text] : labels)
                QCOMPARE(label->text(), text);
            // DBEdit3 is left out: the password field is not a plain view of the column "senha",
            // and other tests cover it.
            const QList<QPair<DBEdit *, QString>> columns = {
                {editor.DBEdit1, "cod"},       {editor.DBEdit2, "nome"},
                {editor.DBEdit4, "medico"},    {editor.DBEdit5, "crm"},
                {editor.DBEdit6, "endereco"},  {editor.DBEdit7, "bairro"},
                {editor.DBEdit8, "cidade"},    {editor.DBEdit9, "cep"},
                {editor.DBEdit10, "telefone"}, {editor.DBEdit11, "email"},
                {editor.DBEdit12, "cpf"},      {editor.DBEdit14, "rg"},
            };
            for (const auto &[edit, name] : columns)
                QCOMPARE(edit->dataField(), name);
            for (QWidget *bold : QList<QWidget *>{editor.Label2, editor.DBEdit2, editor.Label3,
                                                  editor.DBEdit3, editor.Label4, editor.DBEdit4})
                QVERIFY(bold->font().bold());
            QCOMPARE(editor.DBRadioGroup1->title(), QString("Nível de acesso:"));
            QCOMPARE(editor.BitBtn1->text(), QString("SALVAR ALTERAÇÕES"));
            QCOMPARE(editor.Btndel->text(), QString("Remover"));
            QCOMPARE(editor.Button1->text(), QString("Fechar"));
            // The login column is 50 characters wide.
            QCOMPARE(editor.DBEdit2->maxLength(), 50);
        });
    }

    void addingNeedsALevelAndStoresTheHashedPassword()
    {
        addUser([&](TForm5 &editor) {
            // Code 0 marks an editor that adds a user instead of changing one.
            QCOMPARE(editor.UserCode, 0);
            QCOMPARE(editor.windowTitle(), QString("Adicionar novo usuário"));
            // Enter in a field presses no button: nothing is shown but the editor itself.
            QTest::keyClick(editor.DBEdit2, Qt::Key_Return);
            QCOMPARE(m_globals->dialogs().shown().size(), 1);
            QVERIFY(editor.Btndel->isHidden());
            QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Insert);
            // -1 means that no level is chosen. There is no default, so the first save below has
            // to be refused.
            QCOMPARE(editor.DBRadioGroup1->itemIndex(), -1);
            QTest::keyClicks(editor.DBEdit2, "carla");
            QTest::keyClicks(editor.DBEdit3, "s3nh@");
            editor.BitBtn1->click();
            QCOMPARE(m_globals->dialogs().texts(Kind::Message),
                     QStringList{"Selecione um nível para o usuário!"});
            QCOMPARE(userCount(), 2);
            // The refusal comes before anything is posted: still 2 users, the record still being
            // inserted, and the typed login in its field.
            QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Insert);
            QCOMPARE(editor.DBEdit2->text(), QString("carla"));

            editor.DBRadioGroup1->setItemIndex(1);
            // The second click saves the same record that was refused, without anything being
            // typed again.
            editor.BitBtn1->click();
            QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
            QVERIFY(editor.isVisible());
            // The code is given by the database on insertion, so the field shows it only if the
            // record was read back after the save.
            QCOMPARE(editor.DBEdit1->text(), column("carla", "cod"));
        });
        QCOMPARE(column("carla", "nivel"), QString("1"));
        const QString stored = column("carla", "senha");
        // The stored text names its algorithm, so the hash is told apart from a password kept as
        // typed.
        QVERIFY(stored.startsWith("$argon2id$"));
        QVERIFY(!stored.contains("s3nh@"));
        QVERIFY(checkPassword("s3nh@", stored).matches);
        // The empty password must not open an account that has one.
        QVERIFY(!checkPassword("", stored).matches);
        // Still just the request for a level: a successful save says nothing.
        QCOMPARE(m_globals->dialogs().texts(Kind::Message).size(), 1);
    }

    // Typing into the window after the first save used to change the user just saved while the
    // window still said it was adding one.
    void aSavedNewUserIsThenEditedNotAddedAgain()
    {
        addUser([&](TForm5 &editor) {
            QTest::keyClicks(editor.DBEdit2, "carla");
            QTest::keyClicks(editor.DBEdit3, "s3nh@");
            editor.DBRadioGroup1->setItemIndex(0);
            QTest::mouseClick(editor.BitBtn1, Qt::LeftButton);

            // After the first save the editor takes on the new code, which turns the next save
            // into a change of that user.
            QCOMPARE(editor.UserCode, column("carla", "cod").toInt());
            QCOMPARE(editor.windowTitle(), QString("Edição de Usuários"));
            QVERIFY(!editor.Btndel->isHidden());
            // Cleared by the save. Left filled, it would be taken as a new password by the next
            // one.
            QVERIFY(editor.DBEdit3->text().isEmpty());

            // Selecting the text makes the typing replace it: "carla" becomes "carla.m" and not
            // "carlacarla.m".
            editor.DBEdit2->selectAll();
            QTest::keyClicks(editor.DBEdit2, "carla.m");
            QTest::mouseClick(editor.BitBtn1, Qt::LeftButton);
        });
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        // admin, ana and one carla: a second insertion would make 4.
        QCOMPARE(userCount(), 3);
        QCOMPARE(column("carla", "cod"), QString());
        // The second save ran with an empty password field, and the password of the first still
        // works.
        QVERIFY(checkPassword("s3nh@", column("carla.m", "senha")).matches);
    }

    void addingWithoutAPasswordStoresTheEmptyOneHashed()
    {
        addUser([&](TForm5 &editor) {
            QTest::keyClicks(editor.DBEdit2, "davi");
            editor.DBRadioGroup1->setItemIndex(0);
            editor.BitBtn1->click();
        });
        QCOMPARE(column("davi", "nivel"), QString("0"));
        const QString stored = column("davi", "senha");
        // No password is stored as the hash of an empty text and not as an empty column, so one
        // check serves both cases.
        QVERIFY(stored.startsWith("$argon2id$"));
        QVERIFY(checkPassword("", stored).matches);
    }

    void theListShowsANewUserOnlyAfterRefresh()
    {
        addUser([&](TForm5 &editor) {
            QTest::keyClicks(editor.DBEdit2, "elisa");
            editor.DBRadioGroup1->setItemIndex(0);
            editor.BitBtn1->click();
        });
        QCOMPARE(column("elisa", "count(*)"), QString("1"));
        // The database already has elisa, but the list keeps the rows it read earlier until
        // "Atualizar" reads them again.
        QCOMPARE(listedNames(), (QStringList{"admin", "ana"}));
        m_list->Button3->click();
        QCOMPARE(listedNames(), (QStringList{"admin", "ana", "elisa"}));
        QCOMPARE(m_list->DBGrid1->model()->rowCount(), 3);
    }

    void savingWithAnEmptyPasswordKeepsTheStoredOne()
    {
        editUser("ana", [&](TForm5 &editor) {
            // Typing goes on at the end of the text, so " Souza" turns "Ana Lima" into "Ana Lima
            // Souza".
            QTest::keyClicks(editor.DBEdit4, " Souza");
            editor.DBRadioGroup1->setItemIndex(1);
            editor.BitBtn1->click();
            // Back in browsing: the change was posted, not left pending.
            QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Browse);
        });
        QCOMPARE(column("ana", "medico"), QString("Ana Lima Souza"));
        QCOMPARE(column("ana", "nivel"), QString("1"));
        const QString stored = column("ana", "senha");
        // Compared as a string, since hashing the same password again would give another salt and
        // another text.
        QCOMPARE(stored, m_anaPassword);
        QVERIFY(checkPassword("abc", stored).matches);
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
    }

    void aTypedPasswordReplacesTheStoredOne()
    {
        editUser("ana", [&](TForm5 &editor) {
            // Nothing else changed: the password alone puts the record into editing.
            QTest::keyClicks(editor.DBEdit3, "nova");
            QCOMPARE(editor.DBEdit3->displayText(), QString("****"));
            // Typing a password does not touch the record yet. Saving has to put it into editing
            // itself, unlike the other fields, whose typing does that.
            QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Browse);
            editor.BitBtn1->click();
        });
        const QString stored = column("ana", "senha");
        QVERIFY(stored.startsWith("$argon2id$"));
        QVERIFY(checkPassword("nova", stored).matches);
        QVERIFY(!checkPassword("abc", stored).matches);
        // The rest of the record is kept when the password alone is saved.
        QCOMPARE(column("ana", "medico"), QString("Ana Lima"));
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
    }

    void savingWithNothingChangedFails()
    {
        editUser("ana", [&](TForm5 &editor) {
            // With no field typed in and no password, the dataset is still browsing, so posting
            // fails with its error and the window stays open.
            editor.BitBtn1->click();
            QVERIFY(editor.isVisible());
        });
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{NotEditing});
        QCOMPARE(column("ana", "senha"), m_anaPassword);
    }

    void removeReportsAndClosesOnlyWhenConfirmed_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void removeReportsAndClosesOnlyWhenConfirmed()
    {
        QFETCH(bool, confirm);
        m_globals->dialogs().answerConfirmDelete(confirm);
        editUser("ana", [&](TForm5 &editor) {
            // Puts a change in progress, to see what a cancelled removal does with it.
            QTest::keyClicks(editor.DBEdit4, "X");
            editor.Btndel->click();
            // A cancelled removal is no operation done: the editor stays, with what was typed.
            QCOMPARE(editor.isVisible(), !confirm);
            if (!confirm) {
                QCOMPARE(editor.DBEdit4->text(), QString("Ana LimaX"));
                // The typed "X" is still unsaved, so closing asks about it; the answer has to be
                // set before the click.
                m_globals->dialogs().answerAskToSave(SaveAnswer::No);
                editor.Button1->click();
            }
        });
        QCOMPARE(m_globals->dialogs().texts(Kind::ConfirmDelete).size(), 1);
        QCOMPARE(m_globals->dialogs().texts(Kind::Message),
                 confirm ? QStringList{"Operação concluída!"} : QStringList{});
        // Whichever answer was given, the dataset must also end in browsing, as checked below, or
        // the next editor would inherit an open change.
        QCOMPARE(column("ana", "count(*)"), QString(confirm ? "0" : "1"));
        if (!confirm)
            QCOMPARE(column("ana", "medico"), QString("Ana Lima"));
        QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Browse);
    }

    void aFailedRemoveKeepsTheEditorOpen()
    {
        // Makes the database refuse the deletion with this text, which must reach the user as it
        // is.
        m_folder->refuseWrites("DELETE ON Usuarios", "usuario protegido");
        editUser("ana", [&](TForm5 &editor) {
            editor.Btndel->click();
            QVERIFY(editor.isVisible());
        });
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{"usuario protegido"});
        // "Operação concluída!" must not follow a removal that failed.
        QVERIFY(m_globals->dialogs().texts(Kind::Message).isEmpty());
        QCOMPARE(column("ana", "count(*)"), QString("1"));
    }

    void closingDropsUnsavedChanges()
    {
        // A user typed and never saved must not be posted by the next addition.
        addUser([&](TForm5 &editor) {
            QTest::keyClicks(editor.DBEdit2, "fantasma");
            editor.DBRadioGroup1->setItemIndex(1);
            // Nothing is scripted for the question about saving, and the typed user is dropped.
            editor.Button1->click();
            QVERIFY(!editor.isVisible());
        });
        QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Browse);
        editUser("ana", [&](TForm5 &editor) {
            QTest::keyClicks(editor.DBEdit4, " Souza");
            editor.reject(); // Escape or the title bar's close box
        });
        QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Browse);
        // Asks the dataset and not the database: the text typed must be gone from the record in
        // memory too, since later editors use the same query.
        QCOMPARE(Dm2->ADOEditUsuarios->fieldByName("medico").asString(), QString("Ana Lima"));
        addUser([&](TForm5 &editor) {
            QTest::keyClicks(editor.DBEdit2, "gil");
            editor.DBRadioGroup1->setItemIndex(0);
            editor.BitBtn1->click();
        });
        // admin, ana and gil. A "fantasma" left in insertion would have made a fourth, or taken
        // the place of gil.
        QCOMPARE(userCount(), 3);
        QCOMPARE(column("fantasma", "count(*)"), QString("0"));
        QCOMPARE(column("ana", "medico"), QString("Ana Lima"));
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
    }

    void closingWithUnsavedTypingAsksFirst_data()
    {
        // The shared rows cover three ways of closing, with the name typed; the last two values
        // are the name once saved and the name left as it was.
        addAskToSaveRows({"Esc", "Fechar", "title bar"}, QStringLiteral("name"),
                         QStringLiteral("Ana Lima Souza"), QStringLiteral("Ana Lima"));
        // Values follow the order in which they are fetched below: closing, typing, answer, asked,
        // closed, stored. The answer travels as a number and is cast back to SaveAnswer.
        QTest::newRow("a password typed")
            << "Fechar"
            << "password" << int(SaveAnswer::No) << true << true << "Ana Lima";
        QTest::newRow("a level chosen")
            << "Fechar"
            << "level" << int(SaveAnswer::No) << true << true << "Ana Lima";
    }
    void closingWithUnsavedTypingAsksFirst()
    {
        QFETCH(QString, closing);
        QFETCH(QString, typing);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        m_globals->dialogs().answerAskToSave(SaveAnswer(answer));
        editUser("ana", [&](TForm5 &editor) {
            if (typing == "name")
                QTest::keyClicks(editor.DBEdit4, " Souza");
            else if (typing == "password")
                QTest::keyClicks(editor.DBEdit3, "nova");
            else if (typing == "level") {
                // The last button is level 1, a change for ana, who has level 0.
                QRadioButton *administrator =
                    editor.DBRadioGroup1->findChildren<QRadioButton *>().last();
                // A radio button reacts only on its mark and its text, so the click lands near the
                // left edge, not in the middle of a widget that may be wider.
                QTest::mouseClick(administrator, Qt::LeftButton, {},
                                  QPoint(8, administrator->height() / 2));
            }

            // Closes by the way the row names. The editor must still be visible afterwards when
            // the row says that it does not close.
            closeAsTheUser(closing, &editor, editor.Button1, editor.DBEdit4);

            QCOMPARE(editor.isVisible(), !closed);
        });
        QCOMPARE(m_globals->dialogs().texts(Kind::AskToSave), askedToSave(asked));
        QCOMPARE(column("ana", "medico"), stored);
        // Holds for all rows: those that change the level or the password answer No, and the
        // others change just the name.
        QCOMPARE(column("ana", "nivel"), QString("0"));
        QCOMPARE(column("ana", "senha"), m_anaPassword);
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
    }

    void removalThatWouldLockTheClinicOutIsRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("anotherAdministrator");
        // The warning expected, or empty when the removal is to go through.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the last administrator")
            << "admin" << false << "Não é possível remover o último administrador do sistema.";
        QTest::newRow("the user logged in")
            << "ana" << true << "Não é possível remover o usuário que está conectado ao sistema.";
        QTest::newRow("an administrator while another remains") << "admin" << true << QString();
    }
    void removalThatWouldLockTheClinicOutIsRefused()
    {
        QFETCH(QString, user);
        QFETCH(bool, anotherAdministrator);
        QFETCH(QString, refusal);
        // Puts a second administrator into the database, so the rule about the last one does not
        // apply to admin, nor to the row about the session's user.
        if (anotherAdministrator)
            m_folder->exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('bia', '', 1)");
        // ana is the user logged in. In the rows that remove admin, the rule about one's own
        // account therefore plays no part.
        Session().CurrentUserCode = column("ana", "cod").toInt();
        editUser(user, [&](TForm5 &editor) {
            QTest::mouseClick(editor.Btndel, Qt::LeftButton);
            QCOMPARE(editor.isVisible(), !refusal.isEmpty());
        });
        if (refusal.isEmpty()) {
            QCOMPARE(m_globals->dialogs().texts(Kind::Message), QStringList{"Operação concluída!"});
            QCOMPARE(column(user, "count(*)"), QString("0"));
            return;
        }
        QCOMPARE(m_globals->dialogs().texts(Kind::Warning), QStringList{refusal});
        // The refusal comes before the question: nobody is asked to confirm what will not be done.
        QVERIFY(m_globals->dialogs().texts(Kind::ConfirmDelete).isEmpty());
        QVERIFY(m_globals->dialogs().texts(Kind::Message).isEmpty());
        QCOMPARE(column(user, "count(*)"), QString("1"));
    }

    void theLastAdministratorKeepsTheLevel_data()
    {
        QTest::addColumn<bool>("anotherAdministrator");
        QTest::newRow("the last administrator") << false;
        QTest::newRow("another administrator remains") << true;
    }
    void theLastAdministratorKeepsTheLevel()
    {
        QFETCH(bool, anotherAdministrator);
        if (anotherAdministrator)
            m_folder->exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('bia', '', 1)");
        editUser("admin", [&](TForm5 &editor) {
            // Level 0 takes the administrator's rights from admin, which is allowed only while bia
            // has them.
            editor.DBRadioGroup1->setItemIndex(0);
            QTest::mouseClick(editor.BitBtn1, Qt::LeftButton);
        });
        if (anotherAdministrator) {
            QVERIFY(m_globals->dialogs().texts(Kind::Warning).isEmpty());
            QCOMPARE(column("admin", "nivel"), QString("0"));
            return;
        }
        QCOMPARE(m_globals->dialogs().texts(Kind::Warning),
                 QStringList{"Não é possível tirar o nível de administrador do último "
                             "administrador do sistema."});
        // The refused change has not reached the database, whatever the editor still shows.
        QCOMPARE(column("admin", "nivel"), QString("1"));
    }

    void aFailedSaveKeepsWhatWasTyped()
    {
        // Here the database itself refuses, after the editor's own checks have passed.
        m_folder->refuseWrites("INSERT ON Usuarios", "login recusado");
        addUser([&](TForm5 &editor) {
            QTest::keyClicks(editor.DBEdit2, "hugo");
            editor.DBRadioGroup1->setItemIndex(0);
            editor.BitBtn1->click();
            QVERIFY(editor.isVisible());
            // Still inserting, with the fields as typed, so the user can correct the login and
            // save again.
            QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Insert);
            QCOMPARE(editor.DBEdit2->text(), QString("hugo"));
            QCOMPARE(editor.DBRadioGroup1->itemIndex(), 0);
        });
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{"login recusado"});
        QCOMPARE(userCount(), 2);
    }

    void anEditorThatCannotReadTheUserDoesNotOpen()
    {
        // The list was read in init and still works from memory, but the editor's own query finds
        // no table.
        m_folder->exec("ALTER TABLE Usuarios RENAME TO Antigos");
        selectInList("ana");
        m_list->Button2->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Error).size(), 1);
        // The text comes from the database, which may write the table's name in other capitals.
        QVERIFY(m_globals->dialogs()
                    .texts(Kind::Error)
                    .first()
                    .contains("Usuarios", Qt::CaseInsensitive));
        // The error arises before the window is shown, so no empty editor appears.
        QVERIFY(m_globals->dialogs().texts(Kind::Modal).isEmpty());
    }

    void editingOnAnEmptyListReportsTheMissingCode()
    {
        m_folder->exec("DELETE FROM Usuarios");
        // The list has to be read again to become empty; without that the editor would be asked
        // for a user it still shows.
        m_list->Button3->click();
        m_list->Button2->click();
        // With no current record the code reads as an empty text, and turning that into a number
        // is what fails.
        QCOMPARE(m_globals->dialogs().texts(Kind::Error),
                 QStringList{"'' is not a valid integer value"});
        QVERIFY(m_globals->dialogs().texts(Kind::Modal).isEmpty());
    }

    void aLoginAnotherUserHasIsRefused_data()
    {
        // Empty when the login is typed for a new user, otherwise the user being edited.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("login");
        QTest::newRow("adding, the same login") << ""
                                                << "ana";
        QTest::newRow("adding, in capitals") << ""
                                             << "ANA";
        // Logins are compared without capitals and without spaces around them, so "  Ana " is the
        // same as "ana".
        QTest::newRow("adding, with spaces around") << ""
                                                    << "  Ana ";
        QTest::newRow("editing, another user's login") << "admin"
                                                       << "ana";
    }
    void aLoginAnotherUserHasIsRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, login);
        const auto act = [&](TForm5 &editor) {
            editor.DBEdit2->selectAll();
            QTest::keyClicks(editor.DBEdit2, login);
            // A level is chosen so that the request for one cannot hide the refusal under test.
            editor.DBRadioGroup1->setItemIndex(1);
            editor.BitBtn1->click();
            QCOMPARE(m_globals->dialogs().texts(Kind::Warning),
                     QStringList{"Já existe um usuário com este login."});
            QVERIFY(editor.isVisible());
            // The login stays exactly as typed, spaces and capitals included, though the
            // comparison ignores them.
            QCOMPARE(editor.DBEdit2->text(), login);
            m_globals->dialogs().answerAskToSave(SaveAnswer::No);
            editor.Button1->click();
        };
        if (user.isEmpty())
            addUser(act);
        else
            editUser(user, act);
        QCOMPARE(userCount(), 2);
        // In the row that edits admin, the user keeps the old login.
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Usuarios WHERE nome = 'admin'"),
                 QString("1"));
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{});
    }

    void namesAreStoredWithoutStraySpaces()
    {
        addUser([&](TForm5 &editor) {
            QTest::keyClicks(editor.DBEdit2, "  carla ");
            // Spaces at the ends go and runs inside shrink to one: " Carla   Souza  Dias " becomes
            // "Carla Souza Dias".
            QTest::keyClicks(editor.DBEdit4, " Carla   Souza  Dias ");
            editor.DBRadioGroup1->setItemIndex(0);
            editor.BitBtn1->click();
            // Saved as it is stored: nothing is left to save.
            QVERIFY(!Dm2->DataSource3->hasUnsavedChanges());
        });
        QCOMPARE(column("carla", "medico"), QString("Carla Souza Dias"));
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{});
    }

    void theDatabaseHoldsOneLoginPerUser()
    {
        QSqlQuery insert(m_folder->database());
        // Goes around the editor, so the refusal is the database's own. ' ANA' differs from 'ana'
        // by a space and capitals and still counts as the same login.
        QVERIFY(!insert.exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES (' ANA', '', 0)"));
        QCOMPARE(userCount(), 2);
    }

    // Two workstations saving one login at the same moment: the second is refused by the
    // database, in the editor's words, with what was typed kept.
    void aLoginGivenElsewhereMeanwhileIsRefusedInTheEditorsWords()
    {
        addUser([&](TForm5 &editor) {
            QTest::keyClicks(editor.DBEdit2, "carla");
            editor.DBRadioGroup1->setItemIndex(0);
            // The other workstation's user arrives while this editor is already open.
            m_folder->exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('Carla', '', 0)");
            Dm2->ADOEditUsuarios->fieldByName("nome").setValue("carla");
            // Posts through the navigator and not through "SALVAR ALTERAÇÕES", whose own search
            // for the login would find 'Carla' first. The database is thus the one to refuse;
            // runGuarded shows the error and returns false.
            QVERIFY(!runGuarded([&] { editor.DBNavigator1->btnClick(NavigateButton::Post); }));
            QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Insert);
            QCOMPARE(editor.DBEdit2->text(), QString("carla"));
            m_globals->dialogs().answerAskToSave(SaveAnswer::No);
            editor.Button1->click();
        });
        QCOMPARE(m_globals->dialogs().texts(Kind::Error),
                 QStringList{"Já existe um usuário com este login."});
        // admin, ana and the other workstation's Carla: the refused record is not among them.
        QCOMPARE(userCount(), 3);
    }

    void aUserRemovedElsewhereIsToldOfAndNotSavedAgain()
    {
        selectInList("ana");
        // The list was read earlier and still shows ana, so the click asks for a user who is gone.
        m_folder->exec("DELETE FROM Usuarios WHERE nome = 'ana'");
        m_list->Button2->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Error),
                 QStringList{"Este usuário não existe mais: foi removido em outra estação. "
                             "Clique em \"Atualizar\" para ver a lista como está agora."});
        QVERIFY(m_globals->dialogs().texts(Kind::Modal).isEmpty());
        // Just admin is left: opening the editor has not brought ana back.
        QCOMPARE(userCount(), 1);
    }

    // A database of an earlier version has no index of logins, and may hold users who share one.
    void anUpgradedDatabaseHoldsOneLoginPerUserOrSaysWhichAreShared()
    {
        // Closes what uses the database, so that the module built below opens it as a starting
        // program would.
        m_list.reset();
        m_startUpEditor.reset();
        m_dm.reset();
        // With the index in place the database would refuse the shared logins inserted next. They
        // get the codes 3 for 'ANA ', 4 for 'Admin' and 5 for 'carla'.
        m_folder->exec("DROP INDEX Usuarios_login");
        m_folder->exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('ANA ', '', 0), "
                       "('Admin', '', 0), ('carla', '', 0)");

        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        // Shared logins are named once each, in small letters and in order: 'Admin' and 'ANA '
        // appear as admin and ana. carla has no double and is not named.
        QCOMPARE(m_globals->dialogs().texts(Kind::Warning),
                 QStringList{"Há usuários com o mesmo login: admin, ana. Cada um deles só entra "
                             "com o primeiro cadastrado. Dê a cada usuário um login próprio em "
                             "\"Usuários\"."});
        // It keeps working: the users are listed, and one of them is changed.
        m_list = std::make_unique<TForm4>();
        QCOMPARE(listedNames().size(), 5);
        // carla shares a login with nobody, so the doubles of others do not stand in the way of
        // this save.
        editUser("carla", [&](TForm5 &editor) {
            QTest::keyClicks(editor.DBEdit4, "Carla");
            editor.BitBtn1->click();
        });
        QCOMPARE(column("carla", "medico"), QString("Carla"));

        m_list.reset();
        m_dm.reset();
        // Codes 3 and 4 are the doubles, so after these two changes each login belongs to one
        // user.
        m_folder->exec("UPDATE Usuarios SET nome = 'ana.souza' WHERE cod = 3");
        m_folder->exec("UPDATE Usuarios SET nome = 'admin2' WHERE cod = 4");
        // Drops the earlier warning, so the count below speaks of the second start alone.
        m_globals->dialogs().clear();
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        QCOMPARE(m_globals->dialogs().shown().size(), 0);
        QSqlQuery insert(m_folder->database());
        // The second start found no doubles and put the index back: 'CARLA' is refused because of
        // 'carla'.
        QVERIFY(!insert.exec("INSERT INTO Usuarios (nome, senha, nivel) VALUES ('CARLA', '', 0)"));
    }

    void startUpInstanceLeavesTheSharedQueryAlone()
    {
        // Creating an editor must not narrow the shared query to one user as opening it does: the
        // query still reads the whole table, with both users in it.
        QCOMPARE(m_startUpEditor->UserCode, 0);
        QCOMPARE(Dm2->ADOEditUsuarios->sql().lines(), QStringList{"select * from Usuarios"});
        QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Browse);
        QCOMPARE(Dm2->ADOEditUsuarios->recordCount(), 2);
        QVERIFY(m_startUpEditor->DBEdit3->text().isEmpty());
    }
};

// These tests create widgets, which need a QApplication, hence not the guiless main.
QTEST_MAIN(TestUsers)
#include "test_users.moc"
