/*
 * Books one appointment into a slot whose professional, date and time are fixed when the dialog is
 * built. Typing in the search box refilters the patient dataset and copies its current row into
 * the editable fields; a double click in the grid copies the row too. On booking, the name field
 * is compared with the current row to decide whether the appointment carries a patient's number or
 * a typed name and telephone. The dialog is accepted after bookAppointment has returned, so a
 * refused booking leaves it open with the fields untouched.
 */
#include "booking_window.h"

#include "data_module.h"
#include "data_source.h"
#include "dataset.h"
#include "db_grid.h"
#include "dialogs.h"
#include "guarded.h"
#include "session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace clinora {

// The order matters: the grid is built on DataSource1, which needs the dataset, and the callbacks
// need the controls that createControls makes.
BookingWindow::BookingWindow(QWidget *owner, const Professional &professional, const QDate &date,
                             const QTime &start, bool fitIn)
    : QDialog(owner), m_professional(professional), m_date(date), m_start(start)
{
    setWindowTitle(QStringLiteral("Marcar agendamento"));
    ADOPacientes = new Dataset(Dm2->ADOConnection1, QStringLiteral("ADOPacientes"), this);
    ADOPacientes->sql() << QStringLiteral("select inscricao, nome, tel, plano from Pacientes")
                        << QStringLiteral(" order by nome_ordem, nome, inscricao");
    // The filter reads m_search at the moment it runs, so a new search text has no effect on the
    // rows until refilter is called.
    ADOPacientes->setOnFilterRecord(
        [this](const Dataset &dataset, int row) { return m_search.rowPasses(dataset, row); });
    DataSource1 = new DataSource(ADOPacientes, this);
    createControls();
    // fitIn only sets the starting state; what is booked follows the box as the user leaves it.
    Encaixe->setChecked(fitIn);
    GridPacientes->setOnDrawColumnCell(
        [this](const GridCell &cell) { GridPacientesDrawColumnCell(cell); });
    GridPacientes->setCoversCell([this](const QString &text) { return m_search.matches(text); });
    GridPacientes->setOnDblClick([this] { patientPicked(); });
    connectGuarded(Pesquisa, &QLineEdit::textChanged, this, [this] { PesquisaChange(); });
    connectGuarded(BtnMarcar, &QPushButton::clicked, this, [this] { BtnMarcarClick(); });
    connectGuarded(BtnCancelar, &QPushButton::clicked, this, [this] { reject(); });
    // Opening picks nobody: m_patient stays 0 and the fields stay empty until a search or a double
    // click picks a row.
    ADOPacientes->open();
    Pesquisa->setFocus();
}

void BookingWindow::createControls()
{
    // The three-argument arg fills all the markers in one pass, so a "%2" inside a professional's
    // name is not replaced in turn.
    Horario =
        new QLabel(QStringLiteral("%1 — %2 às %3")
                       .arg(m_professional.name, m_date.toString(QStringLiteral("dd/MM/yyyy")),
                            m_start.toString(QStringLiteral("HH:mm"))),
                   this);
    Pesquisa = new QLineEdit(this);
    GridPacientes = new DBGrid(DataSource1, this);
    GridPacientes->setMinimumHeight(160);
    Nome = new QLineEdit(this);
    Nome->setMaxLength(100);
    Telefone = new QLineEdit(this);
    Telefone->setMaxLength(30);
    Tipo = new QComboBox(this);
    Tipo->addItems(appointmentKinds());
    // How many slots the appointment takes. The minimum of 1 is also the starting value, so an
    // untouched box books one slot.
    Horarios = new QSpinBox(this);
    Horarios->setRange(1, 16);
    Plano = new QLineEdit(this);
    Plano->setMaxLength(50);
    Observacao = new QPlainTextEdit(this);
    Observacao->setMaximumHeight(60);
    Encaixe = new QCheckBox(QStringLiteral("Encaixe (fora dos horários da agenda)"), this);
    BtnMarcar = new QPushButton(QStringLiteral("&Marcar"), this);
    BtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Horário:"), Horario);
    form->addRow(QStringLiteral("Pesquisa:"), Pesquisa);
    form->addRow(GridPacientes);
    form->addRow(QStringLiteral("Nome:"), Nome);
    form->addRow(QStringLiteral("Telefone:"), Telefone);
    form->addRow(QStringLiteral("Tipo:"), Tipo);
    form->addRow(QStringLiteral("Horários:"), Horarios);
    form->addRow(QStringLiteral("Plano:"), Plano);
    form->addRow(QStringLiteral("Observação:"), Observacao);
    form->addRow(Encaixe);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnMarcar);
    buttons->addWidget(BtnCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(520, 560);
}

// The text must reach m_search before refilter, which would otherwise apply the previous one. A
// row is picked on its own only while there is search text and a row is left; clearing the box
// brings no new patient into the fields.
void BookingWindow::PesquisaChange()
{
    m_search.setText(Pesquisa->text());
    m_search.refilter(*ADOPacientes);
    if (ADOPacientes->recordCount() > 0 && !m_search.isEmpty())
        patientPicked();
}

void BookingWindow::GridPacientesDrawColumnCell(const GridCell &cell) const
{
    m_search.drawCell(cell);
}

// Copies the current row into the fields, replacing whatever was typed there. The check for no
// rows serves the double click, which comes here without one of its own.
void BookingWindow::patientPicked()
{
    if (ADOPacientes->recordCount() == 0)
        return;
    m_patient = ADOPacientes->fieldByName(QStringLiteral("inscricao")).asInteger();
    Nome->setText(ADOPacientes->fieldByName(QStringLiteral("nome")).asString());
    Telefone->setText(ADOPacientes->fieldByName(QStringLiteral("tel")).asString());
    Plano->setText(ADOPacientes->fieldByName(QStringLiteral("plano")).asString());
}

void BookingWindow::BtnMarcarClick()
{
    Appointment appointment;
    appointment.professional = m_professional.code;
    // A name typed over the one picked is someone else, not yet registered.
    const bool picked =
        m_patient != 0 &&
        Nome->text() == ADOPacientes->fieldByName(QStringLiteral("nome")).asString();
    // With patient 42 picked and the name unchanged, patient is 42 and name and telephone stay
    // empty. With the name edited, patient is 0 and the typed name and telephone go along. The
    // plan is taken from its field in both cases.
    appointment.patient = picked ? m_patient : 0;
    appointment.name = picked ? QString() : Nome->text();
    appointment.telephone = picked ? QString() : Telefone->text();
    appointment.date = m_date;
    appointment.start = m_start;
    appointment.slotCount = Horarios->value();
    appointment.kind = Tipo->currentText();
    appointment.plan = Plano->text().trimmed();
    appointment.note = Observacao->toPlainText().trimmed();
    appointment.fitIn = Encaixe->isChecked();
    try {
        // When this throws, m_booked keeps its value of 0 and accept is not reached. DatabaseError
        // alone is handled here; any other exception leaves the method.
        m_booked = bookAppointment(*Dm2->ADOConnection1, appointment, Session().CurrentUserCode);
    } catch (const DatabaseError &error) {
        // What was typed stays, to book another time or as an encaixe.
        dialogs().warning(error.message());
        return;
    }
    accept();
}

} // namespace clinora
