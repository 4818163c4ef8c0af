/*
 * Runs one consultation of one patient: the window opens on a new record, lets the professional
 * write prescription and anamnesis, attach exams and print, and drops whatever was not saved when
 * it ends. The controls are bound to the shared datasets in Dm2, so the texts belong to the record
 * being edited, and a hidden navigator carries out insert, save and cancel on it. savedNumber
 * decides what is allowed: it is 0 until the first save, and exams and printing need a number.
 * Leaving by button or title bar asks mayEnd, and done then clears the shared datasets for the
 * next consultation.
 */
#include "consultation_window.h"

#include "application_setup.h"
#include "clinic_documents.h"
#include "clock.h"
#include "current_patient.h"
#include "data_module.h"
#include "data_source.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_memo.h"
#include "db_navigator.h"
#include "dialogs.h"
#include "document_content.h"
#include "document_signer.h"
#include "errors.h"
#include "exam_window.h"
#include "field.h"
#include "guarded.h"
#include "heap_tuning.h"
#include "prescription_print.h"
#include "session.h"
#include "single_windows.h"
#include "text_models_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace clinora {

namespace {
constexpr QSize DesignSize(809, 553);
const QString LineBreak = QStringLiteral("\r\n");

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    makeBold(label);
    return label;
}

void placeCaret(DBMemo *memo, int position)
{
    QTextCursor caret = memo->textCursor();
    // characterCount includes the document's closing paragraph mark, so "abc" counts 4 and the
    // last caret position is 3. The limit is needed when the reloaded text is shorter than before.
    caret.setPosition(std::min(position, memo->document()->characterCount() - 1));
    memo->setTextCursor(caret);
}
} // namespace

TForm11::TForm11(QWidget *owner) : QDialog(owner)
{
    createControls();
}

TForm11::TForm11(QWidget *owner, int patientCode) : QDialog(owner), m_patientCode(patientCode)
{
    createControls();
    // ToolButton2Click and refreshExamList take the patient from this shared value, not from
    // m_patientCode.
    CurrentPatient().CurrentPatientCode = patientCode;
    startConsultation();
    setWindowTitle(windowTitle() + QStringLiteral(" - Usuário: ") + Session().CurrentUserName);
    showPatientName();
    // Closes a list left open by an earlier consultation; refreshExamList opens it for this one.
    Dm2->ADOQueryListPronts->close();
}

void TForm11::createControls()
{
    setWindowTitle(QStringLiteral("Consultas"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(tahoma(8));
    resize(DesignSize);
    createToolBar();
    createBasicData();
    createTexts();
    createExamList();
    // Hidden below: startConsultation, the save and discardConsultation press its buttons from
    // code, so all of them act on the record the boxes are bound to.
    DBNavigator1 = new DBNavigator(
        Dm2->DataSource8, {NavigateButton::Insert, NavigateButton::Delete, NavigateButton::Post},
        this);
    DBNavigator1->hide();
    StatusBar1 = new QStatusBar(this);
    anchor(StatusBar1, QRect(0, 533, 809, 20), true, false, true);
    setWindowState(Qt::WindowMaximized);

    // Enter in a box must not press a button of its own accord.
    for (QPushButton *button : {Button1, Button2, Button3})
        button->setAutoDefault(false);

    connectGuarded(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connectGuarded(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    connectGuarded(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    connectGuarded(ToolButton4, &QToolButton::clicked, this, [this] { ToolButton4Click(); });
    connectGuarded(ToolButton5, &QToolButton::clicked, this, [this] { ToolButton5Click(); });
    // Ctrl+M: the professional's models, inserted into the box being typed in.
    auto *models = new QAction(this);
    models->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    models->setShortcutContext(Qt::WindowShortcut);
    addAction(models);
    connectGuarded(models, &QAction::triggered, this, [this] { ModelosClick(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TForm11::createToolBar()
{
    CoolBar1 = new QFrame(this);
    anchor(CoolBar1, QRect(0, 0, 809, 76), true, false, false);
    ToolBar1 = new QToolBar(CoolBar1);
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(64, 64));
    // The tool bar spans the band, so that no button is pushed into its overflow menu.
    auto *band = new QHBoxLayout(CoolBar1);
    band->setContentsMargins(2, 2, 2, 2);
    band->addWidget(ToolBar1);
    const auto icon = [this](const QString &themeName, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(themeName, style()->standardIcon(fallback));
    };
    ToolButton1 = toolButton(icon(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton),
                             QStringLiteral("Salvar"), QStringLiteral("Salvar prontuário atual"));
    ToolButton1->setShortcut(QKeySequence::Save);
    ToolButton2 = toolButton(icon(QStringLiteral("folder-documents"), QStyle::SP_DirIcon),
                             QStringLiteral("Prontuários"),
                             QStringLiteral("Abrir prontuários salvos do paciente atual"));
    ToolButton3 = toolButton(icon(QStringLiteral("mail-attachment"), QStyle::SP_FileLinkIcon),
                             QStringLiteral("Anexar exames"),
                             QStringLiteral("Anexa exames do paciente nesta consulta"));
    ToolButton4 =
        toolButton(icon(QStringLiteral("document-print"), QStyle::SP_FileDialogDetailedView),
                   QStringLiteral("Imprimir receituário"),
                   QStringLiteral("Imprime o receituário para o paciente"));
    ToolButton4->setShortcut(QKeySequence::Print);
    // The prescription at a click; the clinic's other documents from the button's menu.
    DocumentMenu = new QMenu(ToolButton4);
    connectGuarded(DocumentMenu->addAction(PrescriptionKind.toString()), &QAction::triggered, this,
                   [this] { ToolButton4Click(); });
    for (const QStringView kind :
         {SpecialControlKind, CertificateKind, AttendanceKind, ExamRequestKind}) {
        // kind is captured by value, as the loop variable is gone when the action fires. It is
        // only a view, so the constants behind it must outlive the menu.
        connectGuarded(DocumentMenu->addAction(kind.toString()), &QAction::triggered, this,
                       [this, kind] { printDocument(kind.toString()); });
    }
    ToolButton4->setMenu(DocumentMenu);
    ToolButton4->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton5 =
        toolButton(icon(QStringLiteral("application-exit"), QStyle::SP_DialogCloseButton),
                   QStringLiteral("Encerrar consulta"), QStringLiteral("Encerra a consulta atual"));
}

QToolButton *TForm11::toolButton(const QIcon &icon, const QString &name, const QString &hint)
{
    auto *button = new QToolButton(ToolBar1);
    button->setIcon(icon);
    button->setIconSize(QSize(64, 64));
    button->setFixedSize(71, 70);
    // Only the picture is drawn; a screen reader says the name.
    button->setAccessibleName(name);
    button->setAccessibleDescription(hint);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(hint);
    ToolBar1->addWidget(button);
    return button;
}

void TForm11::createBasicData()
{
    GroupBox1 = new QGroupBox(QStringLiteral("Dados básicos da consulta:"), this);
    GroupBox1->setFont(tahoma(10, false));
    // The system's active-border grey.
    GroupBox1->setPalette(onLightBackground(GroupBox1->palette(), QColor(180, 180, 180)));
    GroupBox1->setAutoFillBackground(true);
    anchor(GroupBox1, QRect(0, 78, 809, 96), true, false, false);

    DataSource *consultation = Dm2->DataSource8;
    // Positions are relative to the group box: the caption sits above a box of the same left edge
    // and width. These controls are not anchored, so they keep their place when the group widens.
    const auto place = [](QLabel *label, QWidget *box, int left, int width) {
        label->setGeometry(left, 24, width, 20);
        box->setGeometry(left, 46, width, 26);
    };
    Label1 = new QLabel(QStringLiteral("Cod. Consulta:"), GroupBox1);
    DBEdit1 = new DBEdit(consultation, QStringLiteral("Numero"), GroupBox1);
    place(Label1, DBEdit1, 10, 100);
    Label2 = new QLabel(QStringLiteral("Cod. Paciente:"), GroupBox1);
    DBEdit2 = new DBEdit(consultation, QStringLiteral("Cod_pac"), GroupBox1);
    place(Label2, DBEdit2, 118, 100);
    Label4 = new QLabel(QStringLiteral("Data:"), GroupBox1);
    DBEdit4 = new DBEdit(consultation, QStringLiteral("Data"), GroupBox1);
    place(Label4, DBEdit4, 226, 100);
    Label8 = new QLabel(QStringLiteral("Hora:"), GroupBox1);
    DBEdit3 = new DBEdit(consultation, QStringLiteral("Hora"), GroupBox1);
    place(Label8, DBEdit3, 334, 70);
    Label3 = boldLabel(QStringLiteral("PACIENTE:"), GroupBox1);
    Edit1 = new QLineEdit(GroupBox1);
    // The name is shown, not edited: it is bound to nothing that would save it.
    Edit1->setReadOnly(true);
    place(Label3, Edit1, 412, 385);
    // Each field named by its own label, not by the group's title, for screen readers.
    for (const auto &[label, field] :
         std::initializer_list<std::pair<QLabel *, QWidget *>>{{Label1, DBEdit1},
                                                               {Label2, DBEdit2},
                                                               {Label4, DBEdit4},
                                                               {Label8, DBEdit3},
                                                               {Label3, Edit1}})
        label->setBuddy(field);
    for (QWidget *disabled : QList<QWidget *>{DBEdit1, DBEdit2, DBEdit4, DBEdit3})
        disabled->setEnabled(false);

    // Has no place on screen: it exists so that startConsultation can write the user's code into
    // Cod_med.
    DBEdit6 = new DBEdit(consultation, QStringLiteral("Cod_med"), GroupBox1);
    DBEdit6->setEnabled(false);
    DBEdit6->hide();
    // Also hidden; showPatientName reads the name found by its query from here and copies it to
    // Edit1.
    DBEdit5 = new DBEdit(Dm2->DataSource9, QStringLiteral("nome"), GroupBox1);
    DBEdit5->hide();
}

void TForm11::createTexts()
{
    Label6 = boldLabel(QStringLiteral("RECEITUÁRIO:"), this);
    anchor(Label6, QRect(8, 182, 210, 18), false, false, false);
    Button1 = new QPushButton(QStringLiteral("Uso INTERNO"), this);
    anchor(Button1, QRect(8, 204, 210, 28), false, false, false);
    Button2 = new QPushButton(QStringLiteral("Uso EXTERNO"), this);
    anchor(Button2, QRect(8, 236, 210, 28), false, false, false);

    // The prescription is stored in the column Prontuario. This memo takes the extra height of a
    // larger window, while the anamnesis below keeps its 108 pixels and moves down.
    DBMemo1 = new DBMemo(this);
    DBMemo1->bind(Dm2->DataSource8, QStringLiteral("Prontuario"));
    DBMemo1->setFont(tahoma(12, false));
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    anchor(DBMemo1, QRect(226, 182, 575, 210), true, true, false);

    Label5 = boldLabel(QStringLiteral("ANAMNESE:"), this);
    anchor(Label5, QRect(226, 398, 200, 18), false, false, true);
    DBMemo2 = new DBMemo(this);
    DBMemo2->bind(Dm2->DataSource8, QStringLiteral("Anamnese"));
    DBMemo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    anchor(DBMemo2, QRect(226, 418, 575, 108), false, false, true);
    Label6->setBuddy(DBMemo1);
    Label5->setBuddy(DBMemo2);
}

void TForm11::createExamList()
{
    Label7 = boldLabel(QStringLiteral("LISTAGEM DE EXAMES ANEXADOS:"), this);
    // Bold capitals need more than the grid's width: up to the memo's gap.
    anchor(Label7, QRect(8, 272, 216, 18), false, false, false);
    DBGridPronts = new DBGrid(Dm2->DataSource10, this);
    DBGridPronts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Exams are changed in the exam window only: a row deleted here would leave its file in "ex",
    // and an edited code would move the exam to another consultation.
    DBGridPronts->setReadOnly(true);
    DBGridPronts->setOnDblClick([this] { DBGridProntsDblClick(); });
    DBGridPronts->setAccessibleName(QStringLiteral("Listagem de exames anexados"));
    anchor(DBGridPronts, QRect(8, 292, 210, 200), false, true, false);
    Button3 = new QPushButton(QStringLiteral("Atualizar listagem de exames"), this);
    Button3->setEnabled(false);
    anchor(Button3, QRect(8, 498, 210, 28), false, false, true);
}

// Places a control and keeps its design rectangle for resizeEvent. The rectangle is in window
// coordinates, so the control must be a direct child of the window, and it must live as long as
// the window, since each resize uses it again.
void TForm11::anchor(QWidget *control, const QRect &design, bool stretchWidth, bool stretchHeight,
                     bool keepBottom)
{
    control->setGeometry(design);
    m_anchored.append({control, design, stretchWidth, stretchHeight, keepBottom});
}

// Each size is worked out from the design rectangle, not from the current one, so shrinking to
// nothing and growing again loses nothing. At 1000 by 700, dx is 191 and dy 147: the prescription
// memo grows from 575 by 210 to 766 by 357, and the anamnesis moves from 418 to 565. In a window
// smaller than the design the differences are negative, hence the limits at 0.
void TForm11::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int dx = width() - DesignSize.width();
    const int dy = height() - DesignSize.height();
    for (const Anchored &item : std::as_const(m_anchored)) {
        QRect place = item.design;
        if (item.stretchWidth)
            place.setWidth(std::max(0, place.width() + dx));
        if (item.stretchHeight)
            place.setHeight(std::max(0, place.height() + dy));
        if (item.keepBottom)
            place.moveTop(place.top() + dy);
        item.control->setGeometry(place);
    }
}

// QDialog answers Escape with reject, which goes to done and would drop the consultation without
// the question in mayEnd. The key is therefore swallowed; other keys keep their usual effect.
void TForm11::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm11::startConsultation()
{
    // Opening an open query does nothing; a query left closed by a failed start-up either opens
    // now or says why, instead of a save that silently writes nothing.
    Dm2->ADOConsulta->open();
    // The new record must be begun before the boxes are filled, as their values belong to it.
    DBNavigator1->btnClick(NavigateButton::Insert);
    // Taken once, so that date and time belong to the same moment even around midnight.
    const QDateTime now = currentDateTime();
    DBEdit2->setText(QString::number(m_patientCode));
    DBEdit4->setText(now.date().toString(QStringLiteral("dd/MM/yyyy")));
    DBEdit3->setText(now.time().toString(QStringLiteral("hh:mm")));
    DBEdit6->setText(QString::number(Session().CurrentUserCode));
}

// Opening the query fills the hidden DBEdit5, from which the name is taken, so open must come
// first. The code is an int and can stand in the SQL text without quotes.
void TForm11::showPatientName()
{
    Dataset *patient = Dm2->ADOConsultaPac;
    patient->sql().clear();
    patient->sql() << QStringLiteral("SELECT nome from Pacientes")
                   << QStringLiteral("where inscricao =") + QString::number(m_patientCode) +
                          QStringLiteral(";");
    patient->open();
    Edit1->setText(DBEdit5->text());
    CurrentPatient().CurrentPatientName = Edit1->text();
}

// An error from Post leaves this method before the carets are put back. readyToPrint lets it pass,
// so nothing prints, and mayEnd meets it through runGuarded.
void TForm11::ToolButton1Click()
{
    // With nothing changed since the last save there is nothing to write, and nothing to say.
    const DatasetState state = Dm2->ADOConsulta->state();
    if (state != DatasetState::Edit && state != DatasetState::Insert)
        return;
    // Saving reloads the memos from the stored record; the caret stays where the user typed.
    const int prescriptionCaret = DBMemo1->textCursor().position();
    const int anamnesisCaret = DBMemo2->textCursor().position();
    DBNavigator1->btnClick(NavigateButton::Post);
    placeCaret(DBMemo1, prescriptionCaret);
    placeCaret(DBMemo2, anamnesisCaret);
}

void TForm11::ToolButton2Click()
{
    Dm2->openPatientConsultations(CurrentPatient().CurrentPatientCode);
    if (Dm2->ADOQueryPronts->recordCount() == 0) {
        dialogs().message(
            QStringLiteral("Não há nenhum prontuário deste paciente cadastrado no sistema."));
        return;
    }
    showSingleWindow(SingleWindow::RecordsViewer);
}

// A new record has no Numero until it is saved, so 0 means not saved yet; it also stands for a
// field that cannot be found. The callers rely on no stored consultation having number 0.
int TForm11::savedNumber() const
{
    const Field *number = Dm2->DataSource8->field(QStringLiteral("Numero"));
    return number && !number->isNull() ? number->asInteger() : 0;
}

void TForm11::ToolButton3Click()
{
    if (savedNumber() == 0) {
        dialogs().warning(QStringLiteral(
            "Para anexar exames é necessário primeiro que a consulta esteja salva."));
        return;
    }
    // Exam code 0 names no listed exam, unlike the code passed by the double click. The window is
    // modal, so the list is refreshed only after it has closed.
    openExamWindow(savedNumber(), 0);
    Button3->setEnabled(true);
    refreshExamList();
}

void TForm11::Button3Click()
{
    refreshExamList();
}

void TForm11::refreshExamList()
{
    TDm2::openExamList(Dm2->ADOQueryListPronts, savedNumber(), CurrentPatient().CurrentPatientCode);
}

void TForm11::DBGridProntsDblClick()
{
    try {
        // Column index 1 must remain the exam's code. The try also covers openExamWindow, so an
        // Error raised there is reported with the same message.
        const int examCode = toInteger(DBGridPronts->columnField(1).asString());
        openExamWindow(savedNumber(), examCode);
    } catch (const Error &error) {
        dialogs().message(QStringLiteral("Nenhum para selecionar. Erro: ") + error.message());
    }
}

void TForm11::openExamWindow(int consultationNumber, int examCode)
{
    TForm14 window(this, consultationNumber, examCode);
    dialogs().showModal(&window);
}

void TForm11::Button1Click()
{
    insertHeading(QStringLiteral("Uso INT:"));
}

void TForm11::Button2Click()
{
    insertHeading(QStringLiteral("Uso EXT:"));
}

// Adds the heading at the end, wherever the caret was. "A" becomes "A", the heading on the next
// line, an empty line and a line with one space, where the caret is put so that typing goes on
// below the heading.
void TForm11::insertHeading(const QString &heading)
{
    // Changing the memo puts the record into editing, so the next save writes the heading also
    // after an earlier save.
    DBMemo1->setText(DBMemo1->text() + LineBreak + heading + LineBreak + LineBreak +
                     QStringLiteral(" "));
    QTextCursor caret = DBMemo1->textCursor();
    caret.movePosition(QTextCursor::End);
    DBMemo1->setTextCursor(caret);
    DBMemo1->ensureCursorVisible();
    DBMemo1->horizontalScrollBar()->setValue(DBMemo1->horizontalScrollBar()->maximum());
    DBMemo1->setFocus();
}

void TForm11::ToolButton4Click()
{
    if (readyToPrint())
        printPrescription(this, savedNumber());
}

void TForm11::printDocument(const QString &kind)
{
    if (readyToPrint())
        printClinicDocument(this, kind, savedNumber());
}

// The order counts: without a number there is no record to print, a pending change is saved next,
// and only then is professionalMaySign asked about that number.
bool TForm11::readyToPrint()
{
    if (savedNumber() == 0) {
        dialogs().warning(QStringLiteral(
            "Por favor salve primeiro a consulta para que a impressão possa ser realizada."));
        return false;
    }
    // What prints is what the screen shows: texts changed since the last save are saved first,
    // and a save that fails has said why and prints nothing.
    if (Dm2->DataSource8->hasUnsavedChanges())
        ToolButton1Click();
    return professionalMaySign(savedNumber());
}

void TForm11::ModelosClick()
{
    // Decided before the dialog opens and takes the focus. When neither memo has it, the
    // prescription is used.
    DBMemo *box = DBMemo2->hasFocus() ? DBMemo2 : DBMemo1;
    TTextModelsWindow window(this, Session().CurrentUserCode, box->text());
    if (dialogs().showModal(&window) != QDialog::Accepted)
        return;
    // Typed into the box at its caret, as if by hand: the record goes into editing.
    box->textCursor().insertText(
        QString(window.chosenText()).replace(LineBreak, QStringLiteral("\n")));
    box->setFocus();
}

// reject goes to done without passing closeEvent, so mayEnd has to be asked here.
void TForm11::ToolButton5Click()
{
    if (mayEnd(true))
        reject();
}

// The way out by the title bar. QDialog::closeEvent ends in reject and so in done, which does the
// clearing up; ignoring the event keeps the window open.
void TForm11::closeEvent(QCloseEvent *event)
{
    if (!mayEnd(false)) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Before the first save, the end button always asks, while closing by the title bar asks only if a
// memo holds a change. Once saved, it asks only about changes not yet written. False keeps the
// window open.
bool TForm11::mayEnd(bool endButton)
{
    if (savedNumber() == 0) {
        // The memos are asked rather than the dataset, because startConsultation has already
        // filled fields of the new record.
        const bool typed = DBMemo1->holdsChange() || DBMemo2->holdsChange();
        return (!endButton && !typed) || dialogs().question(QStringLiteral(
                                             "A consulta ainda não foi salva. Deseja sair agora?"));
    }
    DataSource *consultation = Dm2->DataSource8;
    // The save counts as done only when it raised no error and left no change behind. Nothing is
    // needed for leaving without saving, since done cancels the record anyway.
    return !consultation->hasUnsavedChanges() ||
           mayCloseAfterAskingToSave(
               [this, consultation] {
                   return runGuarded([this] { ToolButton1Click(); }) &&
                          !consultation->hasUnsavedChanges();
               },
               [] {});
}

// QDialog's accept and reject both end here, so the shared datasets are cleared whichever way the
// dialog finishes.
void TForm11::done(int result)
{
    discardConsultation();
    QDialog::done(result);
}

// Cancel drops an insert or edit still open; left in Dm2, it would meet the next consultation's
// insert. The freed heap is handed back last, when closing and releaseRows have given up the rows.
void TForm11::discardConsultation()
{
    DBNavigator1->btnClick(NavigateButton::Cancel);
    Dm2->ADOConsultaPac->close();
    Dm2->ADORelatConsulta->close();
    // What the consultation read of the clinic's consultations is not kept for the next one.
    Dm2->ADOConsulta->releaseRows();
    handBackFreedHeap();
}

} // namespace clinora
