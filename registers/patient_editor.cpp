/*
 * Edits one patient's record, or adds a new one, through fields bound to a shared query that holds
 * that single patient. PatientCode steers the behaviour: 0 means a patient not yet saved, and the
 * first save replaces it with the code the database gave. Saving, inserting, deleting and
 * cancelling all go through a hidden navigator, and other windows hear of changes through the
 * patientsChanged signal. Every way of closing passes through reject or done, which ask about
 * unsaved changes and then cancel whatever is still pending.
 */
#include "patient_editor.h"

#include "application_setup.h"
#include "current_patient.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_navigator.h"
#include "dialogs.h"
#include "errors.h"
#include "guarded.h"
#include "patient_appointments_window.h"
#include "record_removal.h"
#include "single_windows.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace clinora {

// Builds the window without loading a patient; the other constructor delegates to this one and
// then opens or starts a record.
TForm9::TForm9(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Pacientes"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Modal to its owner's windows only, so that a records viewer standing on its own stays
    // usable while the editor is open.
    setWindowModality(Qt::WindowModal);
    setFont(tahoma(8, false));
    setFixedSize(742, 536);
    createControls();

    centreOnScreen(this);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(BtnAgendamentos, &QPushButton::clicked, this,
                   [this] { BtnAgendamentosClick(); });
}

// A code of 0 asks for a new patient. openPatient throws if the patient is gone, so creating the
// editor can fail; the window is by then fully built and is destroyed normally.
TForm9::TForm9(QWidget *owner, int patientCode) : TForm9(owner)
{
    PatientCode = patientCode;
    if (patientCode != 0)
        openPatient(patientCode);
    else
        startNewPatient();
}

void TForm9::createControls()
{
    // The layouts belong to the window before the first bound field: a field that cannot read
    // its patient throws, and a layout the window does not hold yet would never be deleted.
    auto *layout = new QHBoxLayout(this);
    auto *fields = new QFormLayout;
    layout->addLayout(fields, 1);
    layout->addSpacing(16);
    auto *buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    // Adds one labelled row whose field is bound to the given column of the patients query, and
    // makes the label's shortcut lead to the field.
    auto addField = [&](QLabel *&label, DBEdit *&edit, const QString &caption,
                        const QString &column) {
        label = new QLabel(caption, this);
        edit = new DBEdit(Dm2->DataSource7, column, this);
        fields->addRow(label, edit);
        label->setBuddy(edit);
    };
    addField(Label1, DBEdit1, QStringLiteral("Codigo:"), QStringLiteral("inscricao"));
    // The code identifies the patient and is shown without being editable.
    DBEdit1->setEnabled(false);
    addField(Label2, DBEdit2, QStringLiteral("Plano de saúde:"), QStringLiteral("plano"));
    addField(Label3, DBEdit3, QStringLiteral("Nome:"), QStringLiteral("nome"));
    Label3->setFont(tahoma(10, true));
    DBEdit3->setFont(tahoma(10, true));
    addField(Label4, DBEdit4, QStringLiteral("Rua:"), QStringLiteral("rua"));
    addField(Label5, DBEdit5, QStringLiteral("Bairro:"), QStringLiteral("bairro"));
    addField(Label6, DBEdit6, QStringLiteral("Cidade:"), QStringLiteral("cidade"));
    addField(Label7, DBEdit7, QStringLiteral("CEP:"), QStringLiteral("cep"));
    addField(Label8, DBEdit8, QStringLiteral("Tel:"), QStringLiteral("tel"));
    addField(Label9, DBEdit9, QStringLiteral("CPF:"), QStringLiteral("cpf"));
    addField(Label10, DBEdit10, QStringLiteral("RG:"), QStringLiteral("identidade"));
    addField(Label11, DBEdit11, QStringLiteral("Mãe:"), QStringLiteral("mae"));
    addField(Label12, DBEdit12, QStringLiteral("Pai:"), QStringLiteral("pai"));
    addField(Label13, DBEdit13, QStringLiteral("Data de Nascimento (dd/mm/aaaa):"),
             QStringLiteral("nascimento"));

    BitBtn1 = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save"),
                                               style()->standardIcon(QStyle::SP_DialogSaveButton)),
                              QStringLiteral("&SALVAR ALTERAÇÕES"), this);
    BitBtn3 = new QPushButton(QIcon::fromTheme(QStringLiteral("folder-documents"),
                                               style()->standardIcon(QStyle::SP_DirIcon)),
                              QStringLiteral("Prontuários"), this);
    BitBtn2 = new QPushButton(
        QIcon::fromTheme(QStringLiteral("user-trash"), style()->standardIcon(QStyle::SP_TrashIcon)),
        QStringLiteral("Remover"), this);
    BtnAgendamentos = new QPushButton(QStringLiteral("A&gendamentos"), this);
    Button1 = new QPushButton(QStringLiteral("Fechar"), this);
    // Room for two lines of text plus 16 pixels: a font 13 pixels high gives 2 * 13 + 16 = 42.
    const int large = 2 * fontMetrics().height() + 16;
    for (QPushButton *button : {BitBtn1, BitBtn3}) {
        button->setMinimumHeight(large);
        button->setIconSize(QSize(24, 24));
    }
    // Keeps Enter in a field from pressing one of these buttons, such as Remover.
    for (QPushButton *button : {BitBtn1, BitBtn3, BitBtn2, BtnAgendamentos, Button1})
        button->setAutoDefault(false);
    // Hidden, but it performs the operations: the visible buttons check their conditions first and
    // then call its btnClick.
    DBNavigator1 = new DBNavigator(Dm2->DataSource7,
                                   {NavigateButton::Insert, NavigateButton::Delete,
                                    NavigateButton::Post, NavigateButton::Cancel},
                                   this);
    DBNavigator1->hide();

    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BtnAgendamentos);
    buttons->addStretch();
    buttons->addWidget(Button1);
}

// Points the shared query at one patient, replacing its previous text. For code 42 the second line
// reads "where inscricao =42;".
void TForm9::openPatient(int patientCode)
{
    Dataset *patients = Dm2->ADOEditPacientes;
    patients->sql().clear();
    patients->sql() << QStringLiteral("SELECT * from Pacientes")
                    << QStringLiteral("where inscricao =%1;").arg(patientCode);
    patients->open();
    // Removed at another workstation since the list was read: blank fields, saved, would add a
    // patient nobody asked for.
    if (patients->isEmpty())
        throw Error(QStringLiteral("Este paciente não existe mais: foi removido em outra estação. "
                                   "Clique em \"Atualizar\" para ver a lista como está agora."));
}

void TForm9::startNewPatient()
{
    DBNavigator1->btnClick(NavigateButton::Insert);
    // There is no stored patient to remove yet; becomeEditorOf shows the button again after the
    // first save.
    BitBtn2->hide();
    setWindowTitle(QStringLiteral("Adicionar Novo Paciente"));
}

// Posts the record and tells the rest of the program. A blank name returns early without an
// exception, so a caller cannot take a normal return as proof of a save; saved() tests for that.
void TForm9::BitBtn1Click()
{
    // Trimmed, so a name made up of spaces counts as missing.
    if (DBEdit3->text().trimmed().isEmpty()) {
        dialogs().warning(QStringLiteral("Informe o nome do paciente antes de salvar."));
        return;
    }
    DBNavigator1->btnClick(NavigateButton::Post);
    m_changedRegister = true;
    // Only the first save of a new patient comes here. The code is read from the posted record,
    // and PatientCode is set before the signal below, which would otherwise announce patient 0.
    if (PatientCode == 0)
        becomeEditorOf(Dm2->ADOEditPacientes->fieldByName(QStringLiteral("inscricao")).asInteger());
    emit Dm2->patientsChanged(PatientCode);
}

void TForm9::becomeEditorOf(int patientCode)
{
    // Typing after the save changes the patient just saved, so the editor says so; another
    // patient is added from the list again.
    PatientCode = patientCode;
    // Reads the patient again by its code, so that the query holds this one record as it does for
    // an existing patient.
    openPatient(patientCode);
    BitBtn2->show();
    setWindowTitle(QStringLiteral("Pacientes"));
}

void TForm9::BitBtn2Click()
{
    if (!mayRemovePatient(PatientCode))
        return;
    // The record count shows whether the removal took place: it falls from 1 to 0 when the patient
    // is deleted. If it stays at 1, the editor remains usable and nothing is announced.
    const int before = Dm2->ADOEditPacientes->recordCount();
    DBNavigator1->btnClick(NavigateButton::Delete);
    if (Dm2->ADOEditPacientes->recordCount() < before)
        lockAfterRemoval();
}

// Leaves the window open but unable to save, remove or open records, then announces the removal.
// PatientCode keeps its value so that the signal can name the patient that is gone.
void TForm9::lockAfterRemoval()
{
    m_changedRegister = true;
    // The blank fields belong to no patient: typing there would add one without a word.
    for (DBEdit *field : findChildren<DBEdit *>())
        field->setReadOnly(true);
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
    // The button just clicked is now disabled, so the focus moves to Fechar, the natural next
    // step.
    Button1->setFocus(Qt::OtherFocusReason);
    setWindowTitle(QStringLiteral("Pacientes - cadastro removido"));
    dialogs().information(QStringLiteral("O cadastro do paciente foi removido."));
    emit Dm2->patientsChanged(PatientCode);
}

void TForm9::BitBtn3Click()
{
    // Loads the consultations into the shared ADOQueryPronts, whose count decides whether there is
    // anything to show.
    Dm2->openPatientConsultations(PatientCode);
    if (Dm2->ADOQueryPronts->recordCount() == 0) {
        dialogs().message(
            QStringLiteral("Não há nenhum prontuário deste paciente cadastrado no sistema."));
        return;
    }
    // The viewer is opened without arguments, so the patient is passed to it through this shared
    // state, which has to be set before the window is shown.
    CurrentPatient().CurrentPatientCode = PatientCode;
    CurrentPatient().CurrentPatientName = DBEdit3->text();
    showSingleWindow(SingleWindow::RecordsViewer);
}

void TForm9::Button1Click()
{
    reject();
}

void TForm9::BtnAgendamentosClick()
{
    // A patient not yet saved has no code to look appointments up by.
    if (PatientCode == 0) {
        dialogs().message(QStringLiteral("Salve o paciente para ver os seus agendamentos."));
        return;
    }
    PatientAppointmentsWindow appointments(this, PatientCode, DBEdit3->text());
    dialogs().showModal(&appointments);
}

// Fechar, Escape and the window's close button all arrive here, since QDialog sends the last two
// to reject(). When the user chooses not to close, the base call is skipped and the window stays
// open.
void TForm9::reject()
{
    // The question is asked only when there are unsaved changes. The second callback is empty
    // because done() cancels pending changes anyway.
    if (!Dm2->DataSource7->hasUnsavedChanges() ||
        mayCloseAfterAskingToSave([this] { return saved(); }, [] {}))
        QDialog::reject();
}

bool TForm9::saved()
{
    // Both conditions are needed: with a blank name BitBtn1Click warns and returns normally, and
    // it is the remaining unsaved changes that show the save did not happen.
    return runGuarded([this] { BitBtn1Click(); }) && !Dm2->DataSource7->hasUnsavedChanges();
}

// accept() and reject() both end here, so this is the one place that takes the shared query out of
// editing before the window goes away.
void TForm9::done(int result)
{
    // Guarded so that an error while cancelling is dealt with here and the dialog still closes.
    runGuarded([this] { DBNavigator1->btnClick(NavigateButton::Cancel); });
    QDialog::done(result);
}

} // namespace clinora
