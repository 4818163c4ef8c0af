/*
 * Joins a line edit, a button and a calendar pop-up into one control whose date is held nowhere
 * but in the typed text. date() parses that text afresh at each call, setDate() overwrites it, and
 * the calendar reads it on opening and writes the chosen day back.
 */
#include "date_field.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace clinora {

namespace {
const QString Format = QStringLiteral("dd/MM/yyyy");
} // namespace

DateField::DateField(const QDate &date, QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this)),
      m_popup(new QWidget(this, Qt::Popup)), m_calendar(new QCalendarWidget(m_popup))
{
    // Digits and slashes only, as many as a date holds; whether the date exists is decided when
    // it is used, so that typing is never interrupted.
    m_edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9/]{0,10}")), m_edit));
    m_edit->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    // Keys go to the line edit, which holds the focus, so Alt+Down has to be caught there by
    // eventFilter().
    m_edit->installEventFilter(this);
    m_button->setText(QStringLiteral("▾"));
    m_button->setToolTip(QStringLiteral("Calendário"));
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);

    m_calendar->setGridVisible(true);
    auto *popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(m_calendar);

    connect(m_button, &QToolButton::clicked, this, &DateField::showCalendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateField::calendarChosen);
    // Enter or a double-click also chooses; a repeated call for one double-click only sets the
    // same date again.
    connect(m_calendar, &QCalendarWidget::activated, this, &DateField::calendarChosen);
    setFocusProxy(m_edit);
    setDate(date);
}

// 5/3/2024 is read as 5 March by the second format; 31/02/2024 fits neither and gives the invalid
// date.
QDate DateField::date() const
{
    // Day and month may be typed with one digit; the year always has four.
    for (const QString &format : {Format, QStringLiteral("d/M/yyyy")}) {
        const QDate typed = QDate::fromString(m_edit->text().trimmed(), format);
        if (typed.isValid())
            return typed;
    }
    return {};
}

void DateField::setDate(const QDate &date)
{
    // An invalid date formats as an empty string, so setting one clears the field.
    m_edit->setText(date.toString(Format));
}

QString DateField::text() const
{
    return m_edit->text();
}

void DateField::showCalendar()
{
    const QDate typed = date();
    if (typed.isValid())
        m_calendar->setSelectedDate(typed);
    m_popup->adjustSize();
    // The pop-up is a window of its own and needs screen coordinates: here, the field's bottom
    // left corner.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_calendar->setFocus();
}

void DateField::calendarChosen(const QDate &date)
{
    setDate(date);
    m_popup->hide();
    m_edit->setFocus();
    m_edit->selectAll();
}

bool DateField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Alt must be the only modifier; returning true keeps the key from the line edit.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) {
            showCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace clinora
