/*
 * Lets the user choose a folder, back the data up into it, or hand over to the separate restore
 * program. A backup runs as a BackupJob on a worker thread while a local event loop keeps the
 * windows answering. The worker touches no control: it posts its progress to the window's thread
 * and reads a cancel flag that the cancel button sets. Back on the window's thread, the outcome is
 * shown, and a success is recorded so that the last-backup line can be read again from the data
 * folder.
 */
#include "backup_window.h"

#include "application_setup.h"
#include "backup_job.h"
#include "clock.h"
#include "dialogs.h"
#include "errors.h"
#include "folders.h"
#include "guarded.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace clinora {

namespace {
// The label is made without a parent; the group box that holds the layout becomes its owner.
QLabel *addLabel(QVBoxLayout *layout, const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

/// A size as the clinic reads it: "11,8 MB".
QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}
} // namespace

// The name is built from day, month, year, hour and minute: 5 March 2024 at 14:07 gives
// medbackup_05032024_1407.zip. Two moments within one minute give the same name.
QString backupArchiveName(const QDateTime &moment)
{
    return QStringLiteral("medbackup_%1_%2.zip")
        .arg(moment.toString(QStringLiteral("ddMMyyyy")), moment.toString(QStringLiteral("HHmm")));
}

QString restoreProgramName()
{
    return executableName(QStringLiteral("restaura"));
}

TForm25::TForm25(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Backup e Restauração"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(570, 508);

    GroupBox1 = new QGroupBox(QStringLiteral("Backup"), this);
    auto *backupLayout = new QVBoxLayout(GroupBox1);
    Label1 =
        addLabel(backupLayout, QStringLiteral("Crie uma cópia de segurança de seus dados aqui."));
    Label4 = addLabel(backupLayout, QStringLiteral("Recomendamos que este procedimento seja "
                                                   "realizado de forma rotineira."));
    Label2 = addLabel(backupLayout, QStringLiteral("Selecione um local de destino para que o "
                                                   "sistema crie uma cópia dos dados"));
    Label3 = addLabel(backupLayout, QStringLiteral("(Recomendamos que o local seja em partição ou "
                                                   "unidade de disco distinta da atual)"));
    BitBtn1 = new QPushButton(QIcon::fromTheme(QStringLiteral("folder-open"),
                                               style()->standardIcon(QStyle::SP_DirOpenIcon)),
                              QStringLiteral("&Selecionar local de destino"));
    Edit1 = new QLineEdit;
    // Disabled so that nothing can be typed: the text comes from BitBtn1Click alone, and an empty
    // field means that no folder is chosen.
    Edit1->setEnabled(false);
    BitBtn2 = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save"),
                                               style()->standardIcon(QStyle::SP_DialogSaveButton)),
                              QStringLiteral("&Realizar Backup"));
    makeBold(BitBtn2);
    auto *chooseRow = new QHBoxLayout;
    chooseRow->addWidget(BitBtn1);
    chooseRow->addStretch();
    backupLayout->addLayout(chooseRow);
    backupLayout->addWidget(Edit1);
    // Left empty here and filled by showLastBackup each time the window is shown.
    Label9 = addLabel(backupLayout, QString());
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setTextVisible(true);
    Button3 = new QPushButton(QStringLiteral("&Cancelar"));
    auto *backupRow = new QHBoxLayout;
    backupRow->addWidget(ProgressBar1, 1);
    backupRow->addWidget(Button3);
    backupRow->addStretch();
    backupRow->addWidget(BitBtn2);
    backupLayout->addLayout(backupRow);
    // Keep their place while hidden, so nothing moves when a backup starts.
    for (QWidget *control :
         {static_cast<QWidget *>(ProgressBar1), static_cast<QWidget *>(Button3)}) {
        QSizePolicy keepPlace = control->sizePolicy();
        keepPlace.setRetainSizeWhenHidden(true);
        control->setSizePolicy(keepPlace);
        control->hide();
    }

    GroupBox2 = new QGroupBox(QStringLiteral("Restauração"), this);
    auto *restoreLayout = new QVBoxLayout(GroupBox2);
    Label5 = addLabel(restoreLayout, QStringLiteral("Para iniciar o procedimento de restauração de "
                                                    "dados clique no botão abaixo."));
    Label6 = addLabel(restoreLayout, QStringLiteral("O aplicativo será fechado e será aberto um "
                                                    "aplicativo externo que continuará o "
                                                    "processo."));
    makeBold(Label6);
    Label8 = addLabel(restoreLayout,
                      QStringLiteral("Salve seu trabalho antes de iniciar este procedimento."));
    makeBold(Label8);
    // Starts from the label's own palette so that just the text colour changes.
    QPalette red = Label8->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label8->setPalette(red);
    Label7 = addLabel(restoreLayout, QStringLiteral("Recomendamos, ainda, que seja feito o backup "
                                                    "dos dados atuais antes do início deste "
                                                    "procedimento."));
    Button2 = new QPushButton(QStringLiteral("&Iniciar restauração de dados"));
    auto *restoreRow = new QHBoxLayout;
    restoreRow->addStretch();
    restoreRow->addWidget(Button2);
    restoreLayout->addLayout(restoreRow);

    Button1 = new QPushButton(QStringLiteral("&Fechar"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addStretch();
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(Button1);
    layout->addLayout(closeRow);
    centreOnScreen(this);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TForm25::BitBtn1Click()
{
    const QString folder =
        dialogs().chooseFolder(this, QStringLiteral("Selecione a pasta de destino do backup:"));
    if (folder.isEmpty()) {
        // Cancelling the folder dialog also withdraws an earlier choice. m_destination keeps its
        // old value, but BitBtn2Click tests this field first, so the old folder is not used.
        Edit1->clear();
        return;
    }
    m_destination = folder;
    Edit1->setText(folder);
}

// Runs one backup from start to result. The job and the result flag are locals that the worker
// uses by reference, so this method must not return before the thread has ended.
void TForm25::BitBtn2Click()
{
    if (Edit1->text().isEmpty()) {
        dialogs().warning(QStringLiteral("Favor selecionar pasta de destino"));
        return;
    }
    const QString archive = joinPath(m_destination, backupArchiveName(currentDateTime()));
    BackupJob job(DataFolder(), archive);
    // This callback runs on the worker thread. Controls may be touched on the window's thread
    // only, so the progress is queued to it and the worker goes on without waiting.
    job.setOnProgress([this](qint64 written, qint64 total) {
        QMetaObject::invokeMethod(
            this, [this, written, total] { showProgress(written, total); }, Qt::QueuedConnection);
        // False tells the job to stop, so a cancel takes effect at the next progress call.
        return !m_cancelRequested.load();
    });
    // Cleared before the worker starts; a flag left from an earlier cancelled backup would stop
    // this one at its first progress call.
    m_cancelRequested = false;
    showBackupRunning(true);
    // Restores the controls on every way out, exceptions included. It runs at the end of the
    // method, so the buttons stay disabled while the result message is open.
    const auto endRunning = qScopeGuard([this] { showBackupRunning(false); });
    // The window and the others keep answering while the archive is written.
    bool written = false;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&job, &written] { written = job.run(); }));
    // Connected before the thread starts. The signal comes from the worker, so the quit is queued
    // to this thread and still ends the loop when the job finishes before exec() is reached.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The loop can also end through QCoreApplication::exit, as when the main window closes, with
    // the job still at work.
    if (worker->isRunning()) {
        // The program is ending: the backup is cancelled, leaving no archive.
        m_cancelRequested = true;
        // Blocks until the job has seen the flag and returned, because the thread still uses the
        // locals of this method.
        worker->wait();
    }
    // A cancel that comes after the last progress call has no effect: the archive is complete and
    // is recorded as a success.
    if (written)
        recordSuccess(archive, job.archiveSize());
    else if (job.cancelled())
        dialogs().message(QStringLiteral("Backup cancelado. Nenhum arquivo foi gravado."));
    else
        dialogs().error(job.errorText());
}

// A record that cannot be written does not turn the backup into a failure. Its error is held back,
// the success is announced first, and the warning follows.
void TForm25::recordSuccess(const QString &archive, qint64 size)
{
    QString unrecorded;
    try {
        recordBackup(DataFolder(), {currentDateTime(), archive, size});
    } catch (const Error &error) {
        unrecorded = error.message();
    }
    // Reads the record from the data folder again, so after a failed write the line still shows
    // what is stored there.
    showLastBackup();
    dialogs().information(QStringLiteral("Backup realizado com sucesso!"));
    // The backup itself is sound; only the reminder will not know of it.
    if (!unrecorded.isEmpty())
        dialogs().warning(unrecorded);
}

// The window is created once at start-up and shown again later, so the line is refreshed at each
// showing and not in the constructor.
void TForm25::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    showLastBackup();
}

void TForm25::showLastBackup()
{
    const std::optional<BackupRecord> last = lastBackup(DataFolder());
    Label9->setText(
        last ? QStringLiteral("Último backup: %1, em \"%2\" (%3).")
                   .arg(QLocale().toString(last->when, QStringLiteral("dd/MM/yyyy HH:mm")),
                        QDir::toNativeSeparators(last->archive), sizeText(last->size))
             : QStringLiteral("Nenhum backup foi feito até agora."));
}

void TForm25::Button3Click()
{
    // Just sets the flag; the controls change back when the worker has stopped and BitBtn2Click
    // ends.
    m_cancelRequested = true;
}

// Disabling these buttons matters because the local event loop still delivers clicks: a second
// backup or a restore could otherwise start while one is running.
void TForm25::showBackupRunning(bool running)
{
    for (QWidget *control : {static_cast<QWidget *>(BitBtn1), static_cast<QWidget *>(BitBtn2),
                             static_cast<QWidget *>(Button2)})
        control->setEnabled(!running);
    ProgressBar1->setVisible(running);
    Button3->setVisible(running);
    if (!running)
        return;
    // A range of 0 to 1 at value 0 draws an empty bar; a range of 0 to 0 would make Qt show a busy
    // indicator. The text below stays until the first progress with a known total.
    ProgressBar1->setMaximum(1);
    ProgressBar1->setValue(0);
    ProgressBar1->setFormat(QStringLiteral("Copiando o banco de dados..."));
}

void TForm25::showProgress(qint64 written, qint64 total)
{
    // A server's register is still being read: the archive's size is not known yet.
    if (total == 0)
        return;
    // In kilobytes, so that databases of gigabytes fit the bar.
    ProgressBar1->setMaximum(int(std::max<qint64>(total / 1024, 1)));
    // Same unit as the maximum: 1572864 bytes of 3145728 give 1536 of 3072, half the bar. A total
    // of 3 GB is 3221225472 bytes, too many for an int, but 3145728 in kilobytes. A total under
    // 1024 bytes is raised to a maximum of 1.
    ProgressBar1->setValue(int(written / 1024));
    ProgressBar1->setFormat(
        QStringLiteral("%1 de %2 gravados").arg(sizeText(written), sizeText(total)));
}

void TForm25::Button2Click()
{
    // The restore program is expected in the same folder as this one. The exit below takes effect
    // once this handler returns to the event loop, and the data folder lock held since start-up is
    // released as the program winds down.
    dialogs().startProgram(joinPath(ProgramFolder(), restoreProgramName()));
    // The program ends at once, started or not, so that the database is free to be replaced;
    // nothing is asked and unsaved edits are lost.
    QCoreApplication::exit(0);
}

void TForm25::Button1Click()
{
    close();
}

} // namespace clinora
