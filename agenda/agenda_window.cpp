/*
 * Draws the appointment book as a grid and turns clicks and keys on it into bookings, status
 * changes, consultations and prints. showDay sets m_day and calls refresh, which reads the
 * database into m_columns, m_blocked and m_appointments; fillGrid then works out m_first and
 * m_slotMinutes and paints the cells. The handlers translate the current cell back into a
 * professional, a date and a time through those same members, so the members and the grid must be
 * rebuilt together. Handlers that change appointments work on a copy of the selected one and
 * refresh afterwards instead of patching cells.
 */
#include "agenda_window.h"

#include "agenda_printing.h"
#include "appointment_status_colour.h"
#include "booking_window.h"
#include "brazilian_holidays.h"
#include "cancellation_window.h"
#include "clock.h"
#include "consultation_window.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "dialogs.h"
#include "field.h"
#include "guarded.h"
#include "patient_appointments_window.h"
#include "patient_editor.h"
#include "session.h"
#include "working_hours_window.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace clinora {

namespace {
// Holds the appointment's code on each cell an appointment is painted in. A cell without this data
// counts as having no appointment, whatever its text or colour.
constexpr int CodeRole = Qt::UserRole;
const QString TimeFormat = QStringLiteral("HH:mm");

// Qt numbers the days from Monday as 1 to Sunday as 7, and the remainder by 7 turns Sunday into 0
// while leaving the others alone, which is the numbering WorkingDay is compared in. No value means
// the professional does not work on that weekday.
std::optional<WorkingDay> workingDayOn(const QList<WorkingDay> &week, const QDate &day)
{
    for (const WorkingDay &working : week) {
        if (working.weekday == day.dayOfWeek() % 7)
            return working;
    }
    return std::nullopt;
}

// Takes its colours from the same function that paints the cells, so the two cannot drift apart.
// The grey for time outside the book is written out here and must be kept equal to the one in
// fillGrid.
QString legendText()
{
    QString html;
    for (const QString &status : appointmentStatuses()) {
        html += QStringLiteral("<span style=\"background-color:%1\">&nbsp;%2&nbsp;</span> ")
                    .arg(AgendaWindow::statusColour(status).name(), status);
    }
    return html + QStringLiteral("<span style=\"background-color:#d0d0d0\">&nbsp;fora do "
                                 "atendimento&nbsp;</span>");
}
} // namespace

QColor AgendaWindow::statusColour(const QString &status)
{
    return appointmentStatusColour(status);
}

AgendaWindow::AgendaWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Agenda"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    createControls();
    // The grid has the focus and would handle Enter, Delete and the page keys itself; the filter
    // lets the window see them first.
    Grade->installEventFilter(this);
    const auto move = [this](int days) { showDay(m_day.addDays(days)); };
    connectGuarded(BtnSemanaAnterior, &QPushButton::clicked, this, [move] { move(-7); });
    connectGuarded(BtnDiaAnterior, &QPushButton::clicked, this, [move] { move(-1); });
    connectGuarded(BtnProximoDia, &QPushButton::clicked, this, [move] { move(1); });
    connectGuarded(BtnProximaSemana, &QPushButton::clicked, this, [move] { move(7); });
    connectGuarded(BtnHoje, &QPushButton::clicked, this,
                   [this] { showDay(currentDateTime().date()); });
    // The comparison saves a second reading of the database when the editor reports the day that
    // is already shown.
    connectGuarded(Data, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        if (date != m_day)
            showDay(date);
    });
    connectGuarded(BtnMarcar, &QPushButton::clicked, this, [this] { BtnMarcarClick(); });
    connectGuarded(BtnConfirmar, &QPushButton::clicked, this,
                   [this] { changeStatus(AppointmentStatus::Confirmed); });
    connectGuarded(BtnChegou, &QPushButton::clicked, this,
                   [this] { changeStatus(AppointmentStatus::Arrived); });
    connectGuarded(BtnFaltou, &QPushButton::clicked, this,
                   [this] { changeStatus(AppointmentStatus::Missed); });
    connectGuarded(BtnDesmarcar, &QPushButton::clicked, this, [this] { BtnDesmarcarClick(); });
    connectGuarded(BtnAtender, &QPushButton::clicked, this, [this] { BtnAtenderClick(); });
    connectGuarded(BtnLivre, &QPushButton::clicked, this, [this] { BtnLivreClick(); });
    connectGuarded(BtnImprimir, &QPushButton::clicked, this, [this] { BtnImprimirClick(); });
    connectGuarded(BtnHorarios, &QPushButton::clicked, this, [this] { BtnHorariosClick(); });
    connectGuarded(BtnSemana, &QPushButton::clicked, this, [this] { BtnSemanaClick(); });
    connectGuarded(BtnCadastrar, &QPushButton::clicked, this, [this] { BtnCadastrarClick(); });
    connectGuarded(BtnHistorico, &QPushButton::clicked, this, [this] { BtnHistoricoClick(); });
    connectGuarded(BtnConfirmacoes, &QPushButton::clicked, this,
                   [this] { BtnConfirmacoesClick(); });
    connectGuarded(BtnFechar, &QPushButton::clicked, this, [this] { close(); });
    connectGuarded(Grade, &QTableWidget::cellDoubleClicked, this, [this] { GradeEnter(); });
}

void AgendaWindow::createControls()
{
    BtnSemanaAnterior = new QPushButton(QStringLiteral("<< Semana"), this);
    BtnDiaAnterior = new QPushButton(QStringLiteral("< Dia"), this);
    BtnHoje = new QPushButton(QStringLiteral("&Hoje"), this);
    BtnProximoDia = new QPushButton(QStringLiteral("Dia >"), this);
    BtnProximaSemana = new QPushButton(QStringLiteral("Semana >>"), this);
    Data = new QDateEdit(this);
    Data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    Data->setCalendarPopup(true);
    Dia = new QLabel(this);
    Dia->setFont(QFont(font().family(), font().pointSize() + 2, QFont::Bold));
    Grade = new QTableWidget(this);
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grade->setSelectionMode(QAbstractItemView::SingleSelection);
    Grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grade->verticalHeader()->setDefaultSectionSize(24);
    Legenda = new QLabel(legendText(), this);
    Legenda->setTextFormat(Qt::RichText);
    BtnMarcar = new QPushButton(QStringLiteral("&Marcar"), this);
    BtnConfirmar = new QPushButton(QStringLiteral("C&onfirmar"), this);
    BtnChegou = new QPushButton(QStringLiteral("Che&gou"), this);
    BtnFaltou = new QPushButton(QStringLiteral("F&altou"), this);
    BtnDesmarcar = new QPushButton(QStringLiteral("&Desmarcar"), this);
    BtnAtender = new QPushButton(QStringLiteral("A&tender"), this);
    BtnLivre = new QPushButton(QStringLiteral("&Próximo horário livre"), this);
    BtnImprimir = new QPushButton(QStringLiteral("&Imprimir dia"), this);
    BtnHorarios = new QPushButton(QStringLiteral("Ho&rários"), this);
    BtnSemana = new QPushButton(QStringLiteral("Semana do profissiona&l"), this);
    BtnCadastrar = new QPushButton(QStringLiteral("Cadastrar pa&ciente"), this);
    BtnHistorico = new QPushButton(QStringLiteral("Agendamentos do pacie&nte"), this);
    BtnSemana->setCheckable(true);
    BtnConfirmacoes = new QPushButton(QStringLiteral("A confirmar ama&nhã"), this);
    BtnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    // In a QDialog, Enter presses an auto-default button. With that turned off, Enter typed in the
    // date field does not set off one of the commands.
    for (QPushButton *button :
         {BtnSemanaAnterior, BtnDiaAnterior, BtnHoje, BtnProximoDia, BtnProximaSemana, BtnMarcar,
          BtnConfirmar, BtnChegou, BtnFaltou, BtnDesmarcar, BtnAtender, BtnLivre, BtnImprimir,
          BtnConfirmacoes, BtnHorarios, BtnSemana, BtnCadastrar, BtnHistorico, BtnFechar})
        button->setAutoDefault(false);

    auto *navigation = new QHBoxLayout;
    for (QWidget *widget :
         {static_cast<QWidget *>(BtnSemanaAnterior), static_cast<QWidget *>(BtnDiaAnterior),
          static_cast<QWidget *>(BtnHoje), static_cast<QWidget *>(BtnProximoDia),
          static_cast<QWidget *>(BtnProximaSemana), static_cast<QWidget *>(Data)})
        navigation->addWidget(widget);
    navigation->addWidget(BtnSemana);
    navigation->addSpacing(12);
    navigation->addWidget(Dia, 1);
    // The appointment's own commands above, the book's below.
    auto *actions = new QHBoxLayout;
    for (QPushButton *button : {BtnMarcar, BtnConfirmar, BtnChegou, BtnFaltou, BtnDesmarcar,
                                BtnAtender, BtnCadastrar, BtnHistorico})
        actions->addWidget(button);
    actions->addStretch();
    auto *book = new QHBoxLayout;
    for (QPushButton *button : {BtnLivre, BtnImprimir, BtnConfirmacoes, BtnHorarios})
        book->addWidget(button);
    book->addStretch();
    book->addWidget(BtnFechar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(navigation);
    layout->addWidget(Grade, 1);
    layout->addWidget(Legenda);
    layout->addLayout(actions);
    layout->addLayout(book);
    resize(980, 640);
}

void AgendaWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the user on the day being viewed instead of jumping back to
    // today.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

void AgendaWindow::FormShow()
{
    // Starting consultations is the administrators' (the professionals') alone.
    BtnAtender->setEnabled(Session().CurrentUserIsAdmin);
    BtnHorarios->setEnabled(Session().CurrentUserIsAdmin);
    showDay(currentDateTime().date());
    Grade->setFocus();
}

void AgendaWindow::showDay(const QDate &day)
{
    m_day = day;
    // Without the blocker, setDate would emit dateChanged while the day is still being changed
    // here. The single reading is the refresh below.
    const QSignalBlocker blocker(Data);
    Data->setDate(day);
    refresh();
}

void AgendaWindow::refresh()
{
    Connection &connection = *Dm2->ADOConnection1;
    m_professionals = professionals(connection);
    const auto weekOf = [&connection](int professional) {
        return workingHours(connection, professional);
    };
    m_columns.clear();
    m_appointments.clear();
    QList<Appointment> shown;
    // Searched again on each refresh because m_professionals has just been replaced. The iterator
    // stays usable further down only as long as that list is not modified in between.
    const auto chosen =
        std::find_if(m_professionals.begin(), m_professionals.end(),
                     [this](const Professional &each) { return each.code == m_weekProfessional; });
    if (BtnSemana->isChecked() && chosen != m_professionals.end()) {
        // The week as Brazilian calendars print it, from Sunday.
        const QDate sunday = m_day.addDays(-(m_day.dayOfWeek() % 7));
        const QList<WorkingDay> week = weekOf(chosen->code);
        for (int i = 0; i < 7; ++i)
            m_columns.append({*chosen, sunday.addDays(i), week});
        m_blocked = blockedPeriods(connection, sunday, sunday.addDays(6));
        shown = appointmentsBetween(connection, chosen->code, sunday, sunday.addDays(6));
    } else {
        // Also reached when the week was asked for but its professional is no longer listed.
        // Releasing the button here makes the later isChecked tests agree with the columns built,
        // and guarantees that chosen is valid wherever the button is still down. setChecked does
        // not emit clicked, so BtnSemanaClick does not run again.
        BtnSemana->setChecked(false);
        for (const Professional &professional : m_professionals)
            m_columns.append({professional, m_day, weekOf(professional.code)});
        m_blocked = blockedPeriods(connection, m_day, m_day);
        shown = appointmentsOfDay(connection, m_day);
    }
    // Cancelled appointments are left out, so their slots look free and can be booked again. The
    // map is keyed by code, which is what the cells store and what selectedAppointment looks up.
    for (const Appointment &appointment : shown) {
        if (appointment.status != AppointmentStatus::Cancelled)
            m_appointments.insert(appointment.code, appointment);
    }
    QString caption = QLocale(QLocale::Portuguese, QLocale::Brazil)
                          .toString(m_day, QStringLiteral("dddd, dd/MM/yyyy"));
    // Describes m_day only, even in the week view; inBook checks the holiday of each column's own
    // date.
    const Holiday holiday = holidayOn(m_day);
    if (!holiday.name.isEmpty())
        caption += QStringLiteral(" — ") + holiday.name +
                   (holiday.optional ? QStringLiteral(" (ponto facultativo)")
                                     : QStringLiteral(" (feriado)"));
    if (BtnSemana->isChecked())
        caption = QStringLiteral("Semana de %1 — %2").arg(chosen->name, caption);
    Dia->setText(caption);
    fillGrid();
}

// Counts from m_first in whole slots: with 08:00 and 20 minutes, row 4 is 09:20. The result is
// right only after fillGrid has set both members for the current columns.
QTime AgendaWindow::slotTime(int row) const
{
    return m_first.addSecs(row * m_slotMinutes * 60);
}

// True when the slot can be booked normally. A holiday that is not optional closes the whole day,
// then the slot must start within the working hours, and last it must not touch a blocked period.
// The end of the hours is excluded: with work until 18:00, the 17:30 row is in and the 18:00 row
// is out.
bool AgendaWindow::inBook(int column, int row) const
{
    const GridColumn &at = m_columns[column];
    const Holiday holiday = holidayOn(at.date);
    if (!holiday.name.isEmpty() && !holiday.optional)
        return false;
    const std::optional<WorkingDay> working = workingDayOn(at.week, at.date);
    const QTime start = slotTime(row);
    if (!working || start < working->start || start >= working->end)
        return false;
    return blockedReason(column, row).isNull();
}

// A null string means not blocked. A period without a reason returns an empty string that is not
// null, because inBook tells the two apart with isNull; returning the null reason as it is would
// make the blocked slot bookable.
QString AgendaWindow::blockedReason(int column, int row) const
{
    const GridColumn &at = m_columns[column];
    const QDateTime from(at.date, slotTime(row));
    const QDateTime to = from.addSecs(qint64(m_slotMinutes) * 60);
    // A period with professional 0 applies to every column. The strict comparisons let periods and
    // slots touch without overlapping: with half-hour slots, a block from 12:00 to 13:00 covers
    // the rows at 12:00 and 12:30 but neither 11:30 nor 13:00.
    for (const BlockedPeriod &period : m_blocked) {
        if ((period.professional == 0 || period.professional == at.professional.code) &&
            period.start < to && from < period.end)
            return period.reason.isNull() ? QStringLiteral("") : period.reason;
    }
    return {};
}

void AgendaWindow::fillGrid()
{
    // Read before the grid is cleared, so that the selection can be put back at the end. With no
    // current cell Qt gives -1, which becomes the first row or column.
    const int keptRow = std::max(Grade->currentRow(), 0);
    const int keptColumn = std::max(Grade->currentColumn(), 0);
    // The rows span every column's hours in the shortest slot among them.
    QTime first(8, 0);
    QTime last(18, 0);
    m_slotMinutes = 30;
    bool any = false;
    // The defaults above count only if no column has working hours; the first one that has them
    // replaces all three values and the rest widen the span or shorten the slot. Hours of 07:30 to
    // 12:00 in 20 minutes and 13:00 to 19:00 in 30 give 07:30 to 19:00 in 20.
    for (const GridColumn &column : m_columns) {
        const std::optional<WorkingDay> working = workingDayOn(column.week, column.date);
        if (!working)
            continue;
        first = any ? std::min(first, working->start) : working->start;
        last = any ? std::max(last, working->end) : working->end;
        m_slotMinutes = any ? std::min(m_slotMinutes, working->slotMinutes) : working->slotMinutes;
        any = true;
    }
    // Appointments outside the working hours, such as fit-ins, stretch the span so that they still
    // get rows.
    for (const Appointment &appointment : m_appointments) {
        first = std::min(first, appointment.start);
        last = std::max(last, appointment.end);
    }
    // Rounds down to the full hour, so 07:30 starts the grid at 07:00. This must be set before
    // slotTime, inBook or blockedReason is called below.
    m_first = QTime(first.hour(), 0);
    // Rounds up so that a last partial slot still has a row: 08:00 to 18:10 in half hours is 20.33
    // slots and gives 21 rows. At least one row is kept.
    const int rows =
        std::max(1, int((m_first.secsTo(last) + m_slotMinutes * 60 - 1) / (m_slotMinutes * 60)));
    Grade->clear();
    Grade->setColumnCount(int(m_columns.size()));
    Grade->setRowCount(rows);
    QStringList names;
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    for (const GridColumn &column : m_columns) {
        names << (BtnSemana->isChecked() ? brazil.toString(column.date, QStringLiteral("ddd dd/MM"))
                                         : column.professional.name);
    }
    Grade->setHorizontalHeaderLabels(names);
    QStringList times;
    for (int row = 0; row < rows; ++row)
        times << slotTime(row).toString(TimeFormat);
    Grade->setVerticalHeaderLabels(times);
    // Each cell gets a fresh item, which the table then owns, so the appointments below can rely
    // on Grade->item not being null. Out of hours the reason is null and the cell is simply grey;
    // when blocked it also shows the reason.
    for (int column = 0; column < Grade->columnCount(); ++column) {
        for (int row = 0; row < rows; ++row) {
            auto *item = new QTableWidgetItem;
            if (!inBook(column, row)) {
                item->setBackground(QColor(0xd0, 0xd0, 0xd0));
                item->setText(blockedReason(column, row));
            }
            Grade->setItem(row, column, item);
        }
    }
    // Runs in ascending order of code, not of time. An ordinary appointment writes over a fit-in
    // painted earlier, and a fit-in gives way to whatever is already there, so the ordinary one
    // holds the cell in either order.
    for (const Appointment &appointment : m_appointments) {
        const auto found =
            std::find_if(m_columns.begin(), m_columns.end(), [&](const GridColumn &each) {
                return each.professional.code == appointment.professional &&
                       each.date == appointment.date;
            });
        // An appointment whose professional has no column, for instance one no longer listed, is
        // not painted.
        if (found == m_columns.end())
            continue;
        const int column = int(found - m_columns.begin());
        // The start rounds down and the end rounds up, so each slot touched is filled. From 08:00
        // in half hours, 08:45 to 09:20 gives startRow 1 and endRow 3, which is excluded: the rows
        // 08:30 and 09:00. The max keeps one row for an appointment whose end is not after its
        // start.
        const int startRow = int(m_first.secsTo(appointment.start) / (m_slotMinutes * 60));
        const int endRow =
            std::max(startRow + 1, int((m_first.secsTo(appointment.end) + m_slotMinutes * 60 - 1) /
                                       (m_slotMinutes * 60)));
        for (int row = startRow; row < std::min(endRow, rows); ++row) {
            QTableWidgetItem *item = Grade->item(row, column);
            // A fit-in shares the slot: the appointment it was fitted beside stays first.
            if (item->data(CodeRole).isValid() && appointment.fitIn)
                continue;
            QString text = row == startRow ? QStringLiteral("%1 %2 — %3")
                                                 .arg(appointment.start.toString(TimeFormat),
                                                      appointment.name, appointment.status)
                                           : QStringLiteral("  ⋮ %1").arg(appointment.name);
            if (appointment.fitIn && row == startRow)
                text += QStringLiteral(" (encaixe)");
            if (appointment.status == AppointmentStatus::Arrived && appointment.arrival.isValid())
                text += QStringLiteral(" às %1").arg(appointment.arrival.toString(TimeFormat));
            item->setText(text);
            // All values go into a single arg call, which replaces the markers in one pass, so a
            // percent sign followed by a digit in a name or note stays as typed.
            item->setToolTip(QStringLiteral("%1\n%2 a %3\n%4 %5\n%6")
                                 .arg(appointment.name, appointment.start.toString(TimeFormat),
                                      appointment.end.toString(TimeFormat), appointment.telephone,
                                      appointment.plan, appointment.note));
            item->setBackground(statusColour(appointment.status));
            // From here on the cell counts as occupied, both for fit-ins later in this loop and
            // for selectedAppointment.
            item->setData(CodeRole, appointment.code);
        }
    }
    // The new grid may be smaller than the old one, so the kept position is limited to its last
    // row and column.
    if (Grade->columnCount() > 0)
        Grade->setCurrentCell(std::min(keptRow, rows - 1),
                              std::min(keptColumn, Grade->columnCount() - 1));
}

// Returns a copy, so handlers can go on using it after a modal window or a refresh has replaced
// m_appointments. The codes on the cells come from that same map, so the lookup finds them.
std::optional<Appointment> AgendaWindow::selectedAppointment() const
{
    const QTableWidgetItem *item = Grade->currentItem();
    if (!item || !item->data(CodeRole).isValid())
        return std::nullopt;
    return m_appointments.value(item->data(CodeRole).toInt());
}

bool AgendaWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true stops the grid from also acting on the key, which would otherwise move its
    // own selection on the page keys. Return is the main key and Enter the one on the keypad. The
    // page keys move by one day, or by seven with Ctrl.
    if (watched == Grade && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            runGuarded([this] { GradeEnter(); });
            return true;
        case Qt::Key_Delete:
            runGuarded([this] { BtnDesmarcarClick(); });
            return true;
        case Qt::Key_PageUp:
            runGuarded([this, key] {
                showDay(m_day.addDays(key->modifiers() & Qt::ControlModifier ? -7 : -1));
            });
            return true;
        case Qt::Key_PageDown:
            runGuarded([this, key] {
                showDay(m_day.addDays(key->modifiers() & Qt::ControlModifier ? 7 : 1));
            });
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AgendaWindow::GradeEnter()
{
    if (selectedAppointment()) {
        BtnAtenderClick();
        return;
    }
    BtnMarcarClick();
}

void AgendaWindow::BtnMarcarClick()
{
    const int column = Grade->currentColumn();
    const int row = Grade->currentRow();
    // There may be no current cell, or no columns at all, and m_columns must not be indexed then.
    if (column < 0 || row < 0 || column >= m_columns.size())
        return;
    if (selectedAppointment()) {
        dialogs().message(QStringLiteral("Este horário já está ocupado. Para marcar mais um "
                                         "paciente nele, marque um encaixe num horário livre "
                                         "ou fora da agenda."));
        return;
    }
    // The last argument is true when the slot lies outside the book: a holiday, out of hours or
    // blocked. The grid is read again however the window was closed.
    BookingWindow booking(this, m_columns[column].professional, m_columns[column].date,
                          slotTime(row), !inBook(column, row));
    dialogs().showModal(&booking);
    refresh();
}

void AgendaWindow::changeStatus(const QString &to)
{
    const std::optional<Appointment> selected = selectedAppointment();
    if (!selected)
        return;
    // Passes the status as last read along with the new one. A database error is shown as a
    // warning and the refresh still follows, so the grid ends up with what the database holds;
    // other exceptions leave this method.
    try {
        changeAppointmentStatus(*Dm2->ADOConnection1, selected->code, selected->status, to,
                                Session().CurrentUserCode);
    } catch (const DatabaseError &error) {
        dialogs().warning(error.message());
    }
    refresh();
}

void AgendaWindow::BtnDesmarcarClick()
{
    const std::optional<Appointment> selected = selectedAppointment();
    if (!selected)
        return;
    CancellationWindow cancellation(this);
    cancellation.setWindowTitle(QStringLiteral("Desmarcar %1 às %2")
                                    .arg(selected->name, selected->start.toString(TimeFormat)));
    // Closing the window without accepting it leaves the appointment alone. Once cancelled, the
    // appointment vanishes from the grid, since refresh leaves that status out.
    if (dialogs().showModal(&cancellation) != QDialog::Accepted)
        return;
    try {
        changeAppointmentStatus(*Dm2->ADOConnection1, selected->code, selected->status,
                                AppointmentStatus::Cancelled, Session().CurrentUserCode,
                                cancellation.reason());
    } catch (const DatabaseError &error) {
        dialogs().warning(error.message());
    }
    refresh();
}

void AgendaWindow::BtnAtenderClick()
{
    const std::optional<Appointment> selected = selectedAppointment();
    // The right is checked again because Enter and a double click arrive here through GradeEnter,
    // past the disabled button.
    if (!selected || !Session().CurrentUserIsAdmin)
        return;
    // A patient of 0 marks a booking made with only a typed name, and the consultation needs a
    // registered patient to open.
    if (selected->patient == 0) {
        dialogs().message(QStringLiteral("Cadastre o paciente antes de atendê-lo (Cadastrar "
                                         "paciente): este agendamento tem apenas o nome "
                                         "digitado."));
        return;
    }
    if (!holdsTime(selected->status) || selected->status == AppointmentStatus::Attended) {
        dialogs().message(QStringLiteral("Este agendamento está %1.").arg(selected->status));
        return;
    }
    Connection &connection = *Dm2->ADOConnection1;
    const int user = Session().CurrentUserCode;
    // The status changes before the consultation opens and nothing is caught here, so if the
    // change throws, the window is not shown.
    changeAppointmentStatus(connection, selected->code, selected->status,
                            AppointmentStatus::InService, user);
    TForm11 consultation(this, selected->patient);
    dialogs().showModal(&consultation);
    // The consultation's number tells whether it was saved. With a number, the consultation is
    // recorded against the appointment; an empty field puts back the status held in selected,
    // which was copied before the change to InService. The field must be read while the
    // consultation window still exists.
    const QString number = consultation.DBEdit1->text().trimmed();
    if (!number.isEmpty())
        recordConsultation(connection, selected->code, toInteger(number), user);
    else
        changeAppointmentStatus(connection, selected->code, AppointmentStatus::InService,
                                selected->status, user,
                                QStringLiteral("Consulta encerrada sem gravar"));
    refresh();
}

void AgendaWindow::BtnLivreClick()
{
    const int column = Grade->currentColumn();
    const int professional =
        column >= 0 && column < m_columns.size() ? m_columns[column].professional.code : 0;
    const QDateTime now = currentDateTime();
    // A later day is searched from its midnight. Today or a past day is searched from the present
    // moment, so the search does not start in time already gone.
    const QDateTime from = m_day > now.date() ? QDateTime(m_day, QTime(0, 0)) : now;
    const std::optional<FreeSlot> free = nextFreeSlot(*Dm2->ADOConnection1, professional, from);
    if (!free) {
        dialogs().message(QStringLiteral("Não há horário livre nos próximos doze meses."));
        return;
    }
    // Must come before the loop, because it rebuilds the columns, m_first and m_slotMinutes that
    // the loop uses. The row is the number of whole slots from the top: 10:30 in a grid from 08:00
    // in half hours is row 5.
    showDay(free->date);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].professional.code == free->professional && m_columns[i].date == free->date)
            Grade->setCurrentCell(int(m_first.secsTo(free->start) / (m_slotMinutes * 60)), i);
    }
    Grade->setFocus();
}

void AgendaWindow::BtnImprimirClick()
{
    // Without a current cell the first column is printed; the check below then covers a grid with
    // no columns.
    const int column = std::max(Grade->currentColumn(), 0);
    if (column >= m_columns.size())
        return;
    printDayList(this, *Dm2->ADOConnection1, m_columns[column].professional,
                 m_columns[column].date);
}

void AgendaWindow::BtnConfirmacoesClick()
{
    // Counts from today's date on the clock, not from the day shown in the window.
    printConfirmationList(this, *Dm2->ADOConnection1, currentDateTime().date().addDays(1));
}

void AgendaWindow::BtnHorariosClick()
{
    if (!Session().CurrentUserIsAdmin)
        return;
    // The window opens on the professional of the current column, or gets 0 when there is none.
    const int column = Grade->currentColumn();
    WorkingHoursWindow hours(
        this, column >= 0 && column < m_columns.size() ? m_columns[column].professional.code : 0);
    dialogs().showModal(&hours);
    refresh();
}

void AgendaWindow::BtnSemanaClick()
{
    // The cell is read first because refresh replaces the columns and may move the selection.
    const int column = Grade->currentColumn();
    const int row = Grade->currentRow();
    if (column >= 0 && column < m_columns.size()) {
        // A checkable button has already switched when clicked arrives, so checked means the week
        // is being entered. Entering keeps the column's professional and leaves m_day as it was;
        // leaving takes the day of the selected column and keeps m_weekProfessional, which the
        // loop below needs to find the column again in the day view.
        if (BtnSemana->isChecked()) {
            m_weekProfessional = m_columns[column].professional.code;
        } else {
            m_day = m_columns[column].date;
            const QSignalBlocker blocker(Data);
            Data->setDate(m_day);
        }
    }
    refresh();
    // The same professional and day stay selected in the other view.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].professional.code == m_weekProfessional && m_columns[i].date == m_day)
            Grade->setCurrentCell(row, i);
    }
    Grade->setFocus();
}

void AgendaWindow::BtnCadastrarClick()
{
    const std::optional<Appointment> selected = selectedAppointment();
    if (!selected)
        return;
    if (selected->patient != 0) {
        dialogs().message(QStringLiteral("O paciente deste agendamento já está cadastrado."));
        return;
    }
    // The editor starts the new patient with what was typed at the booking.
    TForm9 editor(this, 0);
    // Filled after the editor is constructed and before it is shown, so the user sees these values
    // and can still correct them.
    Dataset *patient = Dm2->ADOEditPacientes;
    patient->fieldByName(QStringLiteral("nome")).setAsString(selected->name);
    patient->fieldByName(QStringLiteral("tel")).setAsString(selected->telephone);
    patient->fieldByName(QStringLiteral("plano")).setAsString(selected->plan);
    dialogs().showModal(&editor);
    // A code still at 0 means no patient came out of the editor, and the appointment keeps only
    // its typed name.
    if (editor.PatientCode != 0)
        assignPatient(*Dm2->ADOConnection1, selected->code, editor.PatientCode,
                      Session().CurrentUserCode);
    refresh();
}

void AgendaWindow::BtnHistoricoClick()
{
    const std::optional<Appointment> selected = selectedAppointment();
    if (!selected)
        return;
    // The history is looked up by the patient's code, which a booking made by name alone does not
    // have.
    if (selected->patient == 0) {
        dialogs().message(QStringLiteral("O paciente deste agendamento ainda não está "
                                         "cadastrado."));
        return;
    }
    PatientAppointmentsWindow history(this, selected->patient, selected->name);
    dialogs().showModal(&history);
}

} // namespace clinora
