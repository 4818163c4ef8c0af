#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace clinora {

/// A date typed as dd/mm/aaaa, with a calendar pop-up beside it. What is typed stays as typed:
/// an impossible date is not quietly turned into another one, it simply has no date(), so that
/// the window can refuse it by name.
class DateField : public QWidget {
    Q_OBJECT

public:
    explicit DateField(const QDate &date, QWidget *parent = nullptr);

    /// The date typed; an invalid date when the text is not a date that exists.
    QDate date() const;
    void setDate(const QDate &date);
    QString text() const;

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *calendarButton() const { return m_button; }
    /// The calendar pop-up, shown by the button (or Alt+Down) on the date typed.
    QCalendarWidget *calendar() const { return m_calendar; }
    void showCalendar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void calendarChosen(const QDate &date);

    QLineEdit *m_edit;
    QToolButton *m_button;
    QWidget *m_popup;
    QCalendarWidget *m_calendar;
};

} // namespace clinora
