/*
 * Edits two separate things in one dialog: the weekly hours of the professional chosen in the
 * combo box, and the list of blocked periods. Choosing a professional reloads the seven day rows
 * from the database, and saving sends the ticked rows back as one list. Blocks are added and
 * removed one at a time, and the table is read again after each change. Each half is written by
 * its own buttons, so closing the dialog saves nothing.
 */
#include "working_hours_window.h"

#include "clock.h"
#include "data_module.h"
#include "dialogs.h"
#include "guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace clinora {

namespace {
// The index is the weekday number used throughout: 0 is Sunday and 6 is Saturday, as in
// WorkingDay::weekday. QDate::dayOfWeek counts differently, with Monday as 1 and Sunday as 7.
const char16_t *const Weekdays[7] = {u"Domingo",      u"Segunda-feira", u"Terça-feira",
                                     u"Quarta-feira", u"Quinta-feira",  u"Sexta-feira",
                                     u"Sábado"};
// Shared by the block editors and the table, so a period reads the same in both.
const QString MomentFormat = QStringLiteral("dd/MM/yyyy HH:mm");
// How many days after today showBlocks asks for; a block starting later than that is outside the
// range requested.
constexpr int BlocksAhead = 365;
} // namespace

// The combo box is filled before its signal is connected, so adding items and selecting one does
// not read the hours each time; the direct call to ProfissionalChange then loads them once. If no
// code equals the one passed in, the first professional stays selected.
WorkingHoursWindow::WorkingHoursWindow(QWidget *owner, int professional) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Horários de atendimento"));
    m_professionals = professionals(*Dm2->ADOConnection1);
    createControls();
    for (int i = 0; i < m_professionals.size(); ++i) {
        // The code travels as the item's data, so professional() can read it without going back to
        // the list.
        Profissional->addItem(m_professionals[i].name, m_professionals[i].code);
        if (m_professionals[i].code == professional)
            Profissional->setCurrentIndex(i);
    }
    ProfissionalChange();
    showBlocks();
    connectGuarded(Profissional, &QComboBox::currentIndexChanged, this,
                   [this] { ProfissionalChange(); });
    connectGuarded(BtnGravar, &QPushButton::clicked, this, [this] { BtnGravarClick(); });
    connectGuarded(BtnBloquear, &QPushButton::clicked, this, [this] { BtnBloquearClick(); });
    connectGuarded(BtnDesbloquear, &QPushButton::clicked, this, [this] { BtnDesbloquearClick(); });
    connectGuarded(BtnFechar, &QPushButton::clicked, this, [this] { accept(); });
}

void WorkingHoursWindow::createControls()
{
    Profissional = new QComboBox(this);
    auto *week = new QGroupBox(QStringLiteral("Semana de atendimento"), this);
    auto *grid = new QGridLayout(week);
    grid->addWidget(new QLabel(QStringLiteral("Início"), week), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Fim"), week), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Minutos por horário"), week), 0, 3);
    for (int day = 0; day < 7; ++day) {
        Atende[day] = new QCheckBox(QString::fromUtf16(Weekdays[day]), week);
        Inicio[day] = new QTimeEdit(week);
        Fim[day] = new QTimeEdit(week);
        for (QTimeEdit *edit : {Inicio[day], Fim[day]})
            edit->setDisplayFormat(QStringLiteral("HH:mm"));
        Intervalo[day] = new QSpinBox(week);
        // The step of 5 applies to the arrows; a typed 17 is accepted, while values outside 5 to
        // 240 are not.
        Intervalo[day]->setRange(5, 240);
        Intervalo[day]->setSingleStep(5);
        // Row 0 holds the headings, so a day sits one row below its index: Sunday in row 1,
        // Saturday in row 7. The save button therefore goes in row 8.
        grid->addWidget(Atende[day], day + 1, 0);
        grid->addWidget(Inicio[day], day + 1, 1);
        grid->addWidget(Fim[day], day + 1, 2);
        grid->addWidget(Intervalo[day], day + 1, 3);
    }
    BtnGravar = new QPushButton(QStringLiteral("&Gravar horários"), week);
    grid->addWidget(BtnGravar, 8, 3);

    auto *blocks = new QGroupBox(QStringLiteral("Bloqueios (almoço, feriados, férias)"), this);
    // The four columns must keep the order in which showBlocks lists its texts.
    Bloqueios = new QTableWidget(0, 4, blocks);
    Bloqueios->setHorizontalHeaderLabels({QStringLiteral("Início"), QStringLiteral("Fim"),
                                          QStringLiteral("Profissional"),
                                          QStringLiteral("Motivo")});
    Bloqueios->horizontalHeader()->setStretchLastSection(true);
    // No handler writes an edited cell back, so the table is for reading and selecting.
    Bloqueios->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Bloqueios->setSelectionBehavior(QAbstractItemView::SelectRows);
    BloqueioInicio = new QDateTimeEdit(blocks);
    BloqueioFim = new QDateTimeEdit(blocks);
    for (QDateTimeEdit *edit : {BloqueioInicio, BloqueioFim}) {
        edit->setDisplayFormat(MomentFormat);
        edit->setCalendarPopup(true);
    }
    const QDate today = currentDateTime().date();
    BloqueioInicio->setDateTime(QDateTime(today, QTime(12, 0)));
    BloqueioFim->setDateTime(QDateTime(today, QTime(13, 0)));
    BloqueioMotivo = new QLineEdit(blocks);
    BloqueioMotivo->setMaxLength(100);
    BloqueioClinica = new QCheckBox(QStringLiteral("A clínica toda"), blocks);
    BtnBloquear = new QPushButton(QStringLiteral("&Bloquear"), blocks);
    BtnDesbloquear = new QPushButton(QStringLiteral("&Desbloquear"), blocks);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("De:"), BloqueioInicio);
    form->addRow(QStringLiteral("Até:"), BloqueioFim);
    form->addRow(QStringLiteral("Motivo:"), BloqueioMotivo);
    form->addRow(BloqueioClinica);
    auto *blockButtons = new QHBoxLayout;
    blockButtons->addWidget(BtnBloquear);
    blockButtons->addWidget(BtnDesbloquear);
    blockButtons->addStretch();
    form->addRow(blockButtons);
    auto *blocksLayout = new QVBoxLayout(blocks);
    blocksLayout->addWidget(Bloqueios);
    blocksLayout->addLayout(form);

    BtnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    // Buttons in a dialog are auto-default, so without this Enter in the reason field would press
    // one of them.
    for (QPushButton *button : {BtnGravar, BtnBloquear, BtnDesbloquear, BtnFechar})
        button->setAutoDefault(false);
    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("Profissional:"), Profissional);
    auto *columns = new QHBoxLayout;
    columns->addWidget(week);
    columns->addWidget(blocks, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BtnFechar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(columns);
    layout->addLayout(bottom);
    resize(980, 420);
}

// With nothing selected the data is an invalid QVariant and toInt gives 0, which
// ProfissionalChange and BtnGravarClick take as no professional.
int WorkingHoursWindow::professional() const
{
    return Profissional->currentData().toInt();
}

// Resets the whole week before loading, because a day that is not attended has no entry to
// overwrite its row. Going from someone who works on Tuesdays to someone who works only on Mondays
// leaves Tuesday unticked, at 08:00 to 18:00 and 30 minutes, instead of showing the previous
// person's times.
void WorkingHoursWindow::ProfissionalChange()
{
    for (int day = 0; day < 7; ++day) {
        Atende[day]->setChecked(false);
        Inicio[day]->setTime(QTime(8, 0));
        Fim[day]->setTime(QTime(18, 0));
        Intervalo[day]->setValue(30);
    }
    if (professional() == 0)
        return;
    // The weekday is used directly as an array index, so it must lie between 0 and 6. Should two
    // entries share a weekday, the later one is what the row shows.
    for (const WorkingDay &day : workingHours(*Dm2->ADOConnection1, professional())) {
        Atende[day.weekday]->setChecked(true);
        Inicio[day.weekday]->setTime(day.start);
        Fim[day.weekday]->setTime(day.end);
        Intervalo[day.weekday]->setValue(day.slotMinutes);
    }
}

// Only ticked days are sent: with Monday and Wednesday ticked the list has two entries, weekdays 1
// and 3, and times left in the other rows are dropped.
void WorkingHoursWindow::BtnGravarClick()
{
    if (professional() == 0)
        return;
    QList<WorkingDay> week;
    for (int day = 0; day < 7; ++day) {
        if (Atende[day]->isChecked())
            week.append({day, Inicio[day]->time(), Fim[day]->time(), Intervalo[day]->value()});
    }
    // An empty list is refused before the database is touched, so a professional's week cannot be
    // emptied from this window.
    if (week.isEmpty()) {
        dialogs().warning(QStringLiteral("Marque ao menos um dia de atendimento."));
        return;
    }
    // A refusal shows its message and returns, so the rows keep what was entered and the success
    // message is not reached.
    try {
        setWorkingHours(*Dm2->ADOConnection1, professional(), week);
    } catch (const DatabaseError &error) {
        dialogs().warning(error.message());
        return;
    }
    dialogs().information(QStringLiteral("Horários gravados."));
}

// Rebuilds the table from the database, so it also shows blocks added elsewhere since the last
// reading.
void WorkingHoursWindow::showBlocks()
{
    const QDate today = currentDateTime().date();
    const QList<BlockedPeriod> periods =
        blockedPeriods(*Dm2->ADOConnection1, today, today.addDays(BlocksAhead));
    Bloqueios->setRowCount(int(periods.size()));
    for (int row = 0; row < periods.size(); ++row) {
        const BlockedPeriod &period = periods[row];
        // The text for the whole clinic stands unless a listed professional has the period's code;
        // BtnBloquearClick passes 0 for a block of the whole clinic.
        QString who = QStringLiteral("A clínica toda");
        for (const Professional &each : m_professionals) {
            if (each.code == period.professional)
                who = each.name;
        }
        const QStringList texts{period.start.toString(MomentFormat),
                                period.end.toString(MomentFormat), who, period.reason};
        for (int column = 0; column < texts.size(); ++column) {
            // The table owns its items, and setItem deletes the one it replaces, so item pointers
            // from before a reload must not be kept.
            auto *item = new QTableWidgetItem(texts[column]);
            // Every cell of the row carries the block's code, because the current item may be in
            // any column when BtnDesbloquearClick reads it.
            item->setData(Qt::UserRole, period.code);
            Bloqueios->setItem(row, column, item);
        }
    }
    Bloqueios->resizeColumnsToContents();
}

void WorkingHoursWindow::BtnBloquearClick()
{
    if (BloqueioMotivo->text().trimmed().isEmpty()) {
        dialogs().warning(QStringLiteral("Informe o motivo do bloqueio."));
        return;
    }
    // A professional of 0 marks a block for the whole clinic; otherwise it goes to the person
    // selected at the top of the dialog.
    const int who = BloqueioClinica->isChecked() ? 0 : professional();
    try {
        // The values are matched to the fields of the struct by position, so their order must
        // follow its declaration.
        addBlockedPeriod(*Dm2->ADOConnection1,
                         {0, who, BloqueioInicio->dateTime(), BloqueioFim->dateTime(),
                          BloqueioMotivo->text().trimmed()});
    } catch (const DatabaseError &error) {
        dialogs().warning(error.message());
        return;
    }
    // Only the reason is cleared; the times and the clinic box stay for a similar block. A second
    // click straight away is stopped by the check for an empty reason.
    BloqueioMotivo->clear();
    showBlocks();
}

// Does nothing when no cell is current. The code is read from the item before showBlocks runs,
// since the reload deletes that item.
void WorkingHoursWindow::BtnDesbloquearClick()
{
    const QTableWidgetItem *item = Bloqueios->currentItem();
    if (!item)
        return;
    if (!dialogs().question(QStringLiteral("Remover o bloqueio selecionado?")))
        return;
    removeBlockedPeriod(*Dm2->ADOConnection1, item->data(Qt::UserRole).toInt());
    showBlocks();
}

} // namespace clinora
