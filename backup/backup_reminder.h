#pragma once

#include <QDateTime>
#include <QDialog>

class QLabel;
class QPushButton;

namespace clinora {

/// Tells an administrator that the data have not been backed up for a while, with a button to
/// the backup window. Not modal: work goes on while it is open.
class BackupReminder : public QDialog {
    Q_OBJECT

public:
    BackupReminder(const QString &text, QWidget *parent = nullptr);

    QLabel *Label1;
    QPushButton *Button1;
    QPushButton *Button2;

    /// Shows the backup window and closes the reminder.
    void Button1Click();
    void Button2Click();
};

/// What the reminder says when the last backup recorded in the data folder is more than seven
/// days older than now, or none was ever made; an empty text when no reminder is due.
QString backupReminderText(const QString &dataFolder, const QDateTime &now);

/// Shows the reminder, owned by the parent and deleted when closed, when one is due and the
/// parent does not show one already.
void remindOfBackupIfDue(QWidget *parent);

} // namespace clinora
