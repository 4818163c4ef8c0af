/*
 * Reminds the user of an overdue backup, judging by the record that lastBackup reads.
 * remindOfBackupIfDue passes the data folder and the current time to backupReminderText, whose
 * empty result means that nothing is shown; otherwise the text goes into a new window. That window
 * makes no backup itself but can open the one that does.
 */
#include "backup_reminder.h"

#include "backup_job.h"
#include "clock.h"
#include "folders.h"
#include "guarded.h"
#include "single_windows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace clinora {

namespace {
constexpr int ReminderDays = 7;
}

BackupReminder::BackupReminder(const QString &text, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Backup"));
    setModal(false);
    // Deletion on closing also takes the reminder out of its parent's children, so
    // remindOfBackupIfDue can show a new one later.
    setAttribute(Qt::WA_DeleteOnClose);
    Label1 = new QLabel(text);
    Label1->setWordWrap(true);
    Button1 = new QPushButton(QStringLiteral("Fazer backup agora"));
    Button2 = new QPushButton(QStringLiteral("Fechar"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    setMinimumWidth(380);
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void BackupReminder::Button1Click()
{
    showSingleWindow(SingleWindow::Backup);
    close();
}

void BackupReminder::Button2Click()
{
    close();
}

QString backupReminderText(const QString &dataFolder, const QDateTime &now)
{
    // A record that cannot be opened or has no valid date also counts as no backup.
    const std::optional<BackupRecord> last = lastBackup(dataFolder);
    if (!last)
        return QStringLiteral("Nenhum backup dos dados foi feito até agora. Recomendamos fazer "
                              "um backup agora, em Ferramentas > Backup e Restauração.");
    // daysTo counts changes of date, not spans of 24 hours: from 1 March 23:00 to 8 March 01:00 is
    // 7, which stays silent, and 9 March gives 8, the first value that reminds.
    const qint64 days = last->when.daysTo(now);
    if (days <= ReminderDays)
        return {};
    return QStringLiteral("O último backup dos dados foi feito em %1, há %2 dias. Recomendamos "
                          "fazer um backup agora, em Ferramentas > Backup e Restauração.")
        .arg(QLocale().toString(last->when, QStringLiteral("dd/MM/yyyy HH:mm")))
        .arg(days);
}

void remindOfBackupIfDue(QWidget *parent)
{
    const QString text = backupReminderText(DataFolder(), currentDateTime());
    // One is enough, however often the administrator logs in again.
    if (text.isEmpty() || (parent && parent->findChild<BackupReminder *>()))
        return;
    auto *reminder = new BackupReminder(text, parent);
    reminder->setWindowFlag(Qt::Window);
    reminder->show();
}

} // namespace clinora
