/*
 * Tests the clinic details window on a temporary data folder: its fields edit the row of the
 * clinic table, while the path of the logo is kept apart in logo.cfg. For each test init writes a
 * row and a current logo, then builds the data module and the form; the tests press buttons and
 * compare the dataset state, the table, the file and the recorded dialogs. The link between the
 * two stores is BitBtn1, which posts the row and writes the logo path, so a choice not yet saved
 * must leave logo.cfg alone. Showing the window again after it was closed reads the logo afresh.
 */
#include "clinic_window.h"
#include "config_file.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_navigator.h"
#include "folders.h"
#include "picture.h"
#include "prescription_print.h"
#include "prescription_report.h"
#include "report_template.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <memory>
#include <optional>

using namespace clinora;
using Kind = ScriptedDialogs::Kind;

namespace {
// The error shown when BitBtn1 is pressed while the clinic's row is not being edited and no chosen
// logo waits to be saved.
const QString NotEditing = "Dataset not in edit or insert mode";

/// Types text as the keyboard would, accented letters included.
void type(QWidget *edit, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Images of different formats compare as unequal in Qt even if they look alike, so both sides of a
// comparison are first brought to one format.
QImage rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}
} // namespace

class TestClinicWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    std::optional<TestGlobals> m_globals;
    // The global Dm2 points at this object while a test runs, and the form's fields take their
    // data source from it.
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<TForm16> m_form;
    /// The logo in logo.cfg when a test starts: red, four times as wide as high.
    QString m_current;
    /// The logo a test chooses: blue, higher than wide.
    QString m_new;
    // The bytes of logo.cfg as init wrote them, for the checks that a test left the file
    // untouched.
    QByteArray m_currentCfg;

    // The suffix of the name decides the picture format, so atual.png and nova.bmp differ in kind
    // as well as in shape. A failure ends the program, because QVERIFY cannot be used in a
    // function that returns a value.
    QString writeLogo(const QString &name, const QSize &size, Qt::GlobalColor colour)
    {
        QImage logo(size, QImage::Format_RGB32);
        logo.fill(colour);
        QString path = m_folder->file(name);
        if (!logo.save(path))
            qFatal("cannot write a test logo");
        return path;
    }
    // This is the picture at its own size: the label stretches it only when painting, so it can be
    // compared with the file.
    QImage shownLogo() const { return rgb(m_form->Image1->pixmap().toImage()); }
    static QImage picture(const QString &path) { return rgb(loadPicture(path)); }
    QByteArray logoCfg() const { return m_folder->readFile("logo.cfg"); }
    DatasetState clinicState() const { return Dm2->ADOClinica->state(); }
    QString clinicCount() { return m_folder->scalar("SELECT count(*) FROM clinica"); }

    // Closes by the button, which saves nothing, and shows the same form again, so that it reads
    // logo.cfg once more.
    void showAgain()
    {
        m_form->BitBtn2->click();
        QVERIFY(!m_form->isVisible());
        m_form->show();
    }
    int addConsultation()
    {
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Maria da Silva')");
        // The insert goes through a query of the test's own because the new row's id is then read
        // from that query.
        QSqlQuery query(m_folder->database());
        if (!query.exec("INSERT INTO Consultas (Data, Hora, Cod_med, Cod_pac, Prontuario) "
                        "VALUES ('2016-02-13', '14:05:00', 1, 1, 'Dipirona')"))
            qFatal("cannot seed a consultation");
        return query.lastInsertId().toInt();
    }

private slots:
    void init()
    {
        m_globals.emplace();
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->exec("INSERT INTO clinica (nome, telefone) VALUES ('Clínica Bem Estar', '3232')");
        m_current = writeLogo("atual.png", QSize(400, 100), Qt::red);
        m_new = writeLogo("nova.bmp", QSize(60, 90), Qt::blue);
        writeConfigLine(m_folder->file("logo.cfg"), m_current);
        m_currentCfg = logoCfg();
        // Built once the folder, the row and logo.cfg are in place. Dm2 must be set before the
        // form is made, since the fields are bound to its data source.
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        m_form = std::make_unique<TForm16>();
    }
    void cleanup()
    {
        // The reverse of the order in init: the form uses the data module, and the data module
        // uses the database in the folder.
        m_form.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void windowAsDesigned()
    {
        TForm16 &form = *m_form;
        QCOMPARE(form.windowTitle(), QString("Clínica"));
        QCOMPARE(form.size(), QSize(598, 476));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!form.isModal());
        QCOMPARE(form.Label10->text(), QString("Insira os dados do estabelecimento:"));
        // Each row gives a label, its field, the caption and the column, so a field bound to the
        // wrong column fails even when the window looks right.
        const QList<std::tuple<QLabel *, DBEdit *, QString, QString>> fields = {
            {form.Label1, form.DBEdit2, "Clínica:", "nome"},
            {form.Label2, form.DBEdit9, "Endereço:", "endereco"},
            {form.Label3, form.DBEdit5, "Complemento:", "complemento"},
            {form.Label4, form.DBEdit7, "Bairro:", "bairro"},
            {form.Label5, form.DBEdit8, "Cidade:", "cidade"},
            {form.Label6, form.DBEdit4, "CEP:", "cep"},
            {form.Label7, form.DBEdit3, "Telefone:", "telefone"},
            {form.Label8, form.DBEdit6, "CPF / CNPJ:", "documento"},
        };
        for (const auto &[label, edit, caption, column] : fields) {
            QCOMPARE(label->text(), caption);
            QCOMPARE(label->buddy(), edit);
            QCOMPARE(edit->dataField(), column);
            QCOMPARE(edit->dataSource(), Dm2->DataSource13);
        }
        QCOMPARE(form.DBEdit2->text(), QString("Clínica Bem Estar"));
        QCOMPARE(form.DBEdit2->maxLength(), 100);
        QCOMPARE(form.Label9->text(), QString("Logotipo:"));
        QCOMPARE(form.Image1->size(), QSize(153, 122));
        QCOMPARE(form.BitBtn3->toolTip(), QString("Clique para selecionar o logotipo"));
        // The text from the design stays until the window is shown and reads the path from
        // logo.cfg.
        QCOMPARE(form.Edit1->text(), QString("Edit1"));
        QVERIFY(form.Image1->hasScaledContents());
        QCOMPARE(form.BitBtn1->text(), QString("&Salvar"));
        QCOMPARE(form.BitBtn2->text(), QString("&Fechar"));
        QVERIFY(form.DBNavigator1->isHidden());
        // Enter in a field presses no button.
        form.show();
        QTest::keyClick(form.DBEdit2, Qt::Key_Return);
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        QVERIFY(form.isVisible());
        QVERIFY(m_globals->dialogs().shown().isEmpty());
    }

    void firstRunLogoIsShown()
    {
        // As the first-run setup leaves it: the default logo of the program folder.
        setProgramFolder(CLINORA_RESOURCES);
        const QString logo = joinPath(ProgramFolder(), "medicina.jpg");
        writeConfigLine(m_folder->file("logo.cfg"), logo);
        m_form->show();
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        QCOMPARE(m_form->Edit1->text(), logo);
        QCOMPARE(shownLogo(), picture(logo));
    }

    void theLogoIsStretchedOverItsFrame()
    {
        m_form->show();
        const QImage frame = m_form->Image1->grab().toImage();
        // On a scaled screen the grabbed image has more pixels than the widget has units, so the
        // size is divided by the ratio before it is compared.
        QCOMPARE(frame.size() / frame.devicePixelRatio(), QSize(153, 122));
        // The logo is 400 by 100. Kept in proportion it would be about 153 by 38 in this frame and
        // leave the corners bare, so red corners show that it fills the whole frame.
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(frame.width() - 1, 0), QPoint(0, frame.height() - 1),
              QPoint(frame.width() - 1, frame.height() - 1)})
            QCOMPARE(frame.pixelColor(corner), QColor(Qt::red));
    }

    void aLogoThatCannotBeShownLeavesTheWindowUsable_data()
    {
        QTest::addColumn<bool>("writeCfg");
        QTest::addColumn<QString>("logo"); // the line of logo.cfg, in the data folder
        QTest::addColumn<QString>("message");
        QTest::newRow("logo.cfg missing") << false << ""
                                          << "File not found";
        QTest::newRow("picture missing")
            << true << "sumiu.jpg"
            << "Não foi possível abrir a imagem \"%1\": o arquivo não existe.";
        QTest::newRow("not a picture")
            << true << "texto.jpg"
            << "O arquivo \"%1\" não contém uma imagem que o Clinora abra.";
        QTest::newRow("a damaged GIF") << true << "logo.gif"
                                       << "O arquivo \"%1\" parece danificado: a imagem GIF";
        QTest::newRow("empty path")
            << true << ""
            << "Nenhuma imagem foi indicada: o caminho do arquivo está vazio.";
    }
    void aLogoThatCannotBeShownLeavesTheWindowUsable()
    {
        QFETCH(bool, writeCfg);
        QFETCH(QString, logo);
        QFETCH(QString, message);
        // An empty name stays empty, so that the file holds an empty line and not the path of the
        // data folder.
        const QString path = logo.isEmpty() ? QString() : m_folder->file(logo);
        m_folder->writeFile("texto.jpg", "isto não é uma figura");
        // Only the signature of a GIF with nothing after it: enough to be taken for a GIF, but not
        // to be read as one.
        m_folder->writeFile("logo.gif", "GIF89a");
        // The file is removed first, so the row that does not write it again leaves no logo.cfg at
        // all.
        auto breakLogo = [&] {
            QFile::remove(m_folder->file("logo.cfg"));
            if (writeCfg)
                writeConfigLine(m_folder->file("logo.cfg"), path);
        };
        auto checkError = [&] {
            const QStringList errors = m_globals->dialogs().texts(Kind::Error);
            QCOMPARE(errors.size(), 1);
            // Two of the messages name no file. They have no place for the path, so arg is called
            // only where there is one.
            const QString expected = message.contains("%1") ? message.arg(path) : message;
            QVERIFY2(errors.first().startsWith(expected), qPrintable(errors.first()));
            // Emptied so that the second call, for the fresh window, again counts exactly one
            // error.
            m_globals->dialogs().clear();
        };

        // At a later showing the window keeps the logo and path it showed.
        m_form->show();
        breakLogo();
        showAgain();
        checkError();
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->Edit1->text(), m_current);
        QCOMPARE(shownLogo(), picture(m_current));

        // At the first showing it has none.
        TForm16 fresh;
        fresh.show();
        checkError();
        QVERIFY(fresh.isVisible());
        QCOMPARE(fresh.Edit1->text(), QString("Edit1"));
        QVERIFY(fresh.Image1->pixmap().isNull());

        // Still usable: the details are saved and so is the path typed by hand.
        QTest::keyClicks(fresh.DBEdit3, "-1010");
        // Setting this text does not start an edit; the telephone typed above does, and so BitBtn1
        // has a row to post and writes the path along with it.
        fresh.Edit1->setText(m_new);
        fresh.BitBtn1->click();
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        QCOMPARE(m_folder->scalar("SELECT telefone FROM clinica"), QString("3232-1010"));
        QCOMPARE(logoCfg(), m_new.toLocal8Bit() + "\r\n");
    }

    void aNewLogoIsSavedShownAgainAndPrinted()
    {
        m_form->show();
        m_globals->dialogs().answerFile(m_new);
        m_form->BitBtn3->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::OpenPicture).size(), 1);
        // Choosing a picture puts the row in edit state although no field of it has changed, and
        // logo.cfg still holds the old path until BitBtn1 is pressed.
        QCOMPARE(clinicState(), DatasetState::Edit);
        QCOMPARE(m_form->Edit1->text(), m_new);
        QCOMPARE(shownLogo(), picture(m_new));
        QCOMPARE(logoCfg(), m_currentCfg);

        m_form->BitBtn1->click();
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        QCOMPARE(clinicState(), DatasetState::Browse);
        QCOMPARE(logoCfg(), m_new.toLocal8Bit() + "\r\n");
        QVERIFY(m_form->isVisible());

        showAgain();
        QCOMPARE(m_form->Edit1->text(), m_new);
        QCOMPARE(shownLogo(), picture(m_new));

        QWidget owner;
        printPrescription(&owner, addConsultation());
        // The preview is recorded as a modal dialog. The report remains a child of the owner
        // widget, where the test finds it and compares its picture with the new logo.
        QCOMPARE(m_globals->dialogs().texts(Kind::Modal),
                 QStringList{"clinora::ReportPreviewDialog"});
        const auto *report = owner.findChild<TForm18 *>();
        QVERIFY(report);
        QCOMPARE(rgb(report->QRImage1->Picture), picture(m_new));
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
    }

    // The clinic's query is shared: another window may read it again between the choosing and
    // the saving, and the record then is no longer being edited.
    void aChosenLogoIsSavedAlsoWhenNothingElseIsBeingEdited()
    {
        m_form->show();
        m_globals->dialogs().answerFile(m_new);
        m_form->BitBtn3->click();
        // Closing and opening the query drops the edit begun by the choice, as a reload from
        // another window would. The chosen logo must still be saved.
        Dm2->ADOClinica->close();
        Dm2->ADOClinica->open();
        QCOMPARE(clinicState(), DatasetState::Browse);

        m_form->BitBtn1->click();

        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{});
        QCOMPARE(logoCfg(), m_new.toLocal8Bit() + "\r\n");
        // Saved: a second "Salvar" has nothing to save.
        m_form->BitBtn1->click();
        // The first save used up the waiting choice, so this press meets a row that is not being
        // edited and reports it.
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{NotEditing});
    }

    void closingWithoutSavingKeepsTheOldLogo()
    {
        m_form->show();
        m_globals->dialogs().answerFile(m_new);
        m_form->BitBtn3->click();
        // The new showing discards the choice and goes back to the logo named in the file.
        showAgain();
        QCOMPARE(logoCfg(), m_currentCfg);
        QCOMPARE(m_form->Edit1->text(), m_current);
        QCOMPARE(shownLogo(), picture(m_current));
        // The record is neither saved nor cancelled by closing.
        QCOMPARE(clinicState(), DatasetState::Edit);
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
    }

    void restoringTheMinimisedWindowKeepsAChosenLogo()
    {
        m_form->show();
        m_globals->dialogs().answerFile(m_new);
        m_form->BitBtn3->click();
        // Coming back from the taskbar must not count as a new showing, which would read logo.cfg
        // and lose the unsaved choice.
        m_form->showMinimized();
        m_form->showNormal();
        QCOMPARE(m_form->Edit1->text(), m_new);
        QCOMPARE(shownLogo(), picture(m_new));
    }

    void aCancelledPictureDialogKeepsThePath()
    {
        m_form->show();
        // With no answer queued the picture dialog counts as cancelled.
        m_form->BitBtn3->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::OpenPicture).size(), 1);
        QCOMPARE(m_form->Edit1->text(), m_current);
        QCOMPARE(shownLogo(), picture(m_current));
        // Saving after a cancelled dialog raises no error and leaves logo.cfg with the same bytes.
        m_form->BitBtn1->click();
        QCOMPARE(logoCfg(), m_currentCfg);
        showAgain();
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        QCOMPARE(shownLogo(), picture(m_current));
    }

    void aPickedFileThatIsNoPictureLeavesThePath()
    {
        m_folder->writeFile("texto.jpg", "isto não é uma figura");
        m_form->show();
        m_globals->dialogs().answerFile(m_folder->file("texto.jpg"));
        m_form->BitBtn3->click();
        const QStringList errors = m_globals->dialogs().texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        // The file is refused when it is picked, so neither the path nor the picture shown
        // changes.
        QVERIFY(errors.first().startsWith("O arquivo \"" + m_folder->file("texto.jpg") +
                                          "\" não contém uma imagem"));
        QCOMPARE(m_form->Edit1->text(), m_current);
        QCOMPARE(shownLogo(), picture(m_current));
    }

    void aPathTypedByHandIsWrittenOnlyWhileEditing_data()
    {
        QTest::addColumn<bool>("typeDetail");
        QTest::newRow("a detail typed") << true;
        QTest::newRow("nothing else changed") << false;
    }
    void aPathTypedByHandIsWrittenOnlyWhileEditing()
    {
        QFETCH(bool, typeDetail);
        // No such file exists. A path typed by hand is saved without a look at the file.
        const QString typed = "/nao/confere/logo.bmp";
        m_form->show();
        m_form->Edit1->clear();
        QTest::keyClicks(m_form->Edit1, typed);
        // The path field belongs to no column, so typing in it alone leaves the row in browse
        // state. Typing in DBEdit3, which is bound to one, starts the edit.
        QCOMPARE(clinicState(), DatasetState::Browse);
        if (typeDetail)
            QTest::keyClicks(m_form->DBEdit3, "-1010");
        m_form->BitBtn1->click();
        if (typeDetail) {
            QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
            QCOMPARE(logoCfg(), typed.toLocal8Bit() + "\r\n");
            QCOMPARE(m_folder->scalar("SELECT telefone FROM clinica"), QString("3232-1010"));
        } else {
            // With no edit under way the typed path is not written either: the error comes and the
            // file keeps its old content.
            QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{NotEditing});
            QCOMPARE(logoCfg(), m_currentCfg);
        }
    }

    void aFailedPostWritesNoLogo()
    {
        // Makes updates of the clinic table fail with this text, which must reach the user
        // unchanged.
        m_folder->refuseWrites("UPDATE ON clinica", "clinica protegida");
        m_form->show();
        QTest::keyClicks(m_form->DBEdit2, " Ltda");
        m_globals->dialogs().answerFile(m_new);
        m_form->BitBtn3->click();
        m_form->BitBtn1->click();
        QCOMPARE(m_globals->dialogs().texts(Kind::Error), QStringList{"clinica protegida"});
        // The logo is written only when the row has been posted. After the failure the row is
        // still being edited and the typed name is still in its field, so nothing has to be
        // entered again.
        QCOMPARE(logoCfg(), m_currentCfg);
        QCOMPARE(clinicState(), DatasetState::Edit);
        QCOMPARE(m_form->DBEdit2->text(), QString("Clínica Bem Estar Ltda"));
    }

    void anEmptyClinicTableGetsItsFirstRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("chooseLogo");
        QTest::newRow("name typed") << "Clínica Nova" << false;
        QTest::newRow("logo chosen") << "" << true;
    }
    void anEmptyClinicTableGetsItsFirstRow()
    {
        QFETCH(QString, name);
        QFETCH(bool, chooseLogo);
        m_folder->exec("DELETE FROM clinica");
        // The dataset read the table before the row was deleted, so it is opened again to see that
        // it is empty.
        Dm2->ADOClinica->close();
        Dm2->ADOClinica->open();
        m_form->show();
        QVERIFY(m_form->DBEdit2->text().isEmpty());
        if (!name.isEmpty())
            type(m_form->DBEdit2, name);
        if (chooseLogo) {
            m_globals->dialogs().answerFile(m_new);
            m_form->BitBtn3->click();
        }
        // With no row to edit, either action starts a new one: the state is Insert where a table
        // with a row would give Edit.
        QCOMPARE(clinicState(), DatasetState::Insert);
        m_form->BitBtn1->click();
        QVERIFY(m_globals->dialogs().texts(Kind::Error).isEmpty());
        QCOMPARE(clinicCount(), QString("1"));
        // In the second case the name is empty: choosing a logo is enough to create the row.
        QCOMPARE(m_folder->scalar("SELECT nome FROM clinica"), name);
        // When only a name was typed, the save leaves the file with the current logo's path.
        QCOMPARE(logoCfg(), (chooseLogo ? m_new : m_current).toLocal8Bit() + "\r\n");
        QCOMPARE(Dm2->ADOClinica->recordCount(), 1);
    }
};

// The form, its fields and the pixmaps need the QApplication that this macro creates before the
// tests run.
QTEST_MAIN(TestClinicWindow)
#include "test_clinic_window.moc"
