/*
 * Shows one patient's consultations a record at a time, without editing, together with the
 * professional who attended, the attached exams and the kept documents. The bound edits and memos
 * follow the shared consultation data source by themselves; the professional's name, the exam list
 * and the documents do not, so they are loaded again by FormShow and after each navigator click.
 * FormShow opens the patient's query before those three loads, because they take their keys from
 * the record it leaves current. Double-clicking an exam opens it in a modal TForm14.
 */
#include "records_viewer.h"

#include "application_setup.h"
#include "current_patient.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_memo.h"
#include "db_navigator.h"
#include "dialogs.h"
#include "errors.h"
#include "exam_window.h"
#include "guarded.h"
#include "kept_documents_panel.h"
#include "single_windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace clinora {

namespace {
// The edit is disabled, so the field's value is displayed but cannot be typed over.
DBEdit *boundEdit(DataSource *source, const QString &field, const QRect &place, QWidget *parent)
{
    auto *edit = new DBEdit(source, field, parent);
    edit->setGeometry(place);
    edit->setEnabled(false);
    return edit;
}

QLabel *label(const QString &text, const QRect &place, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}
} // namespace

// Only text that converts to an integer reaches the statement, and it is written back from the
// number: "007" gives "cod = 7". For other text nothing follows the equals sign.
QString professionalStatement(const QString &codeText)
{
    bool isCode = false;
    const int code = codeText.toInt(&isCode);
    return QStringLiteral("SELECT medico FROM Usuarios where cod = ") +
           (isCode ? QString::number(code) : QString());
}

// Dm2 must already exist, since the controls bind to its data sources here. No patient is read
// until the window is shown.
TForm13::TForm13(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Prontuários"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setFont(tahoma(8));
    // Every control has an absolute position, so the size must hold them all: the lowest ends at
    // 516 + 94 = 610 of 618, and the rightmost at 12 + 733 = 745 of 757.
    setFixedSize(757, 618);
    createControls();
    createMemos();
    centreOnScreen(this);
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm13::createControls()
{
    DataSource *consultations = Dm2->DataSource4;
    Label1 = label(QStringLiteral("Consulta:"), QRect(12, 12, 80, 18), this);
    DBEdit1 = boundEdit(consultations, QStringLiteral("Numero"), QRect(12, 30, 80, 24), this);
    Label4 = label(QStringLiteral("Data:"), QRect(100, 12, 100, 18), this);
    DBEdit4 = boundEdit(consultations, QStringLiteral("Data"), QRect(100, 30, 100, 24), this);
    Label6 = label(QStringLiteral("Hora:"), QRect(208, 12, 70, 18), this);
    DBEdit5 = boundEdit(consultations, QStringLiteral("Hora"), QRect(208, 30, 70, 24), this);
    Button1 = new QPushButton(QStringLiteral("&Fechar"), this);
    Button1->setGeometry(665, 12, 80, 28);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then close
    // the window.
    Button1->setAutoDefault(false);

    Label2 = label(QStringLiteral("Paciente:"), QRect(12, 60, 80, 18), this);
    DBEdit2 = boundEdit(consultations, QStringLiteral("Cod_pac"), QRect(12, 78, 80, 24), this);
    Label3 = label(QStringLiteral("Nome:"), QRect(100, 60, 100, 18), this);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(100, 78, 330, 24);
    Edit1->setEnabled(false);
    Label5 = label(QStringLiteral("Atendido por:"), QRect(440, 60, 120, 18), this);
    NomeMedico = new QLineEdit(this);
    NomeMedico->setGeometry(440, 78, 305, 24);
    NomeMedico->setEnabled(false);
    DBEdit3 = boundEdit(consultations, QStringLiteral("Cod_med"), QRect(12, 110, 80, 24), this);
    // Hidden, it leaves its place to the navigator, which starts at the same point (12, 110). The
    // professional's code is read from the dataset, not from this edit.
    DBEdit3->hide();

    DBNavigator1 = new DBNavigator(
        consultations,
        {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next, NavigateButton::Last},
        this);
    DBNavigator1->setGeometry(12, 110, 120, 26);
    DBNavigator1->setOnClick([this](NavigateButton) { DBNavigator1Click(); });
}

void TForm13::createMemos()
{
    Label8 = label(QStringLiteral("Receituário:"), QRect(12, 144, 200, 18), this);
    DBMemo1 = new DBMemo(this);
    DBMemo1->bind(Dm2->DataSource4, QStringLiteral("Prontuario"));
    makeBold(DBMemo1);
    DBMemo1->setGeometry(12, 162, 733, 220);

    Label7 = label(QStringLiteral("Anamnese:"), QRect(12, 390, 200, 18), this);
    DBMemo2 = new DBMemo(this);
    DBMemo2->bind(Dm2->DataSource4, QStringLiteral("Anamnese"));
    DBMemo2->setGeometry(12, 408, 474, 100);
    for (DBMemo *memo : {DBMemo1, DBMemo2}) {
        // Read-only rather than disabled, so long texts can still be scrolled and selected.
        memo->setReadOnly(true);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    Label9 = label(QStringLiteral("Exames Anexados:"), QRect(494, 390, 251, 18), this);
    DBGridAbrePronts = new DBGrid(Dm2->DataSource12, this);
    DBGridAbrePronts->setGeometry(494, 408, 251, 89);
    DBGridAbrePronts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGridAbrePronts->setReadOnly(true);
    DBGridAbrePronts->setOnDblClick([this] { DBGridAbreProntsDblClick(); });

    DocumentosImpressos = new KeptDocumentsPanel(this);
    DocumentosImpressos->setGeometry(12, 516, 733, 94);
}

void TForm13::setVisible(bool visible)
{
    // Taken before the base call, which would make it true in every case. On a first showing it is
    // false and showEvent does the loading; a window already open gets no new show event, so a
    // change from patient 12 to 15 is caught by the comparison below.
    const bool wasVisible = isVisible();
    QDialog::setVisible(visible);
    if (visible)
        followModalWindow(this);
    // Shown again for another patient while still open: what it shows must be that patient's.
    if (visible && wasVisible && CurrentPatient().CurrentPatientCode != m_loadedPatient)
        runGuarded([this] { FormShow(); });
}

void TForm13::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window restored from the task bar shows again without becoming visible anew.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

void TForm13::FormShow()
{
    m_loadedPatient = CurrentPatient().CurrentPatientCode;
    Dataset *consultations = Dm2->ADOVerConsultas;
    // The query object is shared and keeps its lines; without clearing, this statement would be
    // appended to the previous one.
    consultations->sql().clear();
    consultations->sql() << QStringLiteral("SELECT * from Consultas")
                         << QStringLiteral("where Cod_pac =") +
                                QString::number(CurrentPatient().CurrentPatientCode)
                         << QStringLiteral("order by Numero;");
    consultations->open();
    Edit1->setText(CurrentPatient().CurrentPatientName);
    loadProfessional();
    loadExams();
    loadDocuments();
}

// The name is emptied first, so the former record's professional does not stay beside the new
// consultation.
void TForm13::DBNavigator1Click()
{
    NomeMedico->clear();
    loadProfessional();
    loadExams();
    loadDocuments();
}

// With no consultation there is no number to read, and the panel is given 0.
void TForm13::loadDocuments()
{
    Dataset *consultations = Dm2->DataSource4->dataset();
    DocumentosImpressos->load(
        consultations->isEmpty() ? 0 : consultationField(QStringLiteral("Numero")).asInteger());
}

void TForm13::loadProfessional()
{
    CarregaEdit(NomeMedico,
                professionalStatement(consultationField(QStringLiteral("Cod_med")).asString()));
}

Field &TForm13::consultationField(const QString &name) const
{
    // The record the bound edits show, read from the dataset rather than from their texts.
    return Dm2->DataSource4->dataset()->fieldByName(name);
}

// Both keys come from the consultation record on display, not from the current patient, so the
// list matches what the window shows.
void TForm13::loadExams()
{
    TDm2::openExamList(Dm2->ADOListadeExames, consultationField(QStringLiteral("Numero")).value(),
                       consultationField(QStringLiteral("Cod_pac")).value());
}

// Returns the opened query, owned by the caller, or null after the error has been shown to the
// user; callers must test for null but need not report again.
std::unique_ptr<Dataset> TForm13::PesquisaSQL(const QString &statement)
{
    auto query = std::make_unique<Dataset>(Dm2->ADOConnection1, QStringLiteral("PesquisaSQL"));
    try {
        query->sql() << statement;
        query->open();
    } catch (const Error &error) {
        dialogs().message(QStringLiteral("Erro durante a execução da pesquisa: ") +
                          error.message());
        return nullptr;
    }
    return query;
}

// Each row overwrites the edit, so the last row's first column remains. With no rows, or a failed
// query, the edit stays empty.
void TForm13::CarregaEdit(QLineEdit *edit, const QString &statement)
{
    edit->clear();
    const std::unique_ptr<Dataset> query = PesquisaSQL(statement);
    if (!query)
        return;
    try {
        for (query->first(); !query->eof(); query->next())
            edit->setText(query->field(0).asString());
    } catch (const Error &error) {
        dialogs().message(QStringLiteral("Erro durante a captura das databases do SQL Server. "
                                         "Erro: ") +
                          error.message());
    }
}

void TForm13::DBGridAbreProntsDblClick()
{
    // The code is taken by column position, so changing the exam list's column order changes what
    // is read here.
    const int examCode = toInteger(DBGridAbrePronts->columnField(1).asString());
    const int consultationNumber = consultationField(QStringLiteral("Numero")).asInteger();
    // TForm14's constructor raises an error when the exam's file cannot be shown; it is reported
    // here and this window stays open.
    try {
        openExamWindow(consultationNumber, examCode);
    } catch (const Error &error) {
        dialogs().message(QStringLiteral("Nenhum para selecionar. Erro: ") + error.message());
    }
}

void TForm13::openExamWindow(int consultationNumber, int examCode)
{
    // The window lives on the stack: it is built afresh for each exam and destroyed once the modal
    // call returns.
    TForm14 window(this, consultationNumber, examCode);
    dialogs().showModal(&window);
}

void TForm13::Button1Click()
{
    close();
}

} // namespace clinora
