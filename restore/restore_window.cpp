/*
 * Builds the restore window and runs a restore from its buttons. On first show it settles which
 * data folder is used and finishes or undoes a restore that was cut short there. Choosing a file
 * only puts its path into Edit1; the restore button hands that path to ZipMaster1, takes the
 * locks, stages and checks the archive, and then either loads the staged files into a server or
 * commits them to the data folder. Refusals travel as thrown errors, so the handlers run through
 * the guarded helpers.
 */
#include "restore_window.h"

#include "application_setup.h"
#include "data_folder_lock.h"
#include "data_folder_restore.h"
#include "database_location.h"
#include "dialogs.h"
#include "errors.h"
#include "file_permissions.h"
#include "folders.h"
#include "guarded.h"
#include "server_restore.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <memory>

namespace clinora::restore {

TForm1::TForm1(const QString &dataFolder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_dataFolder(dataFolder)
{
    setWindowTitle(QStringLiteral("Clinora - Restauração do Sistema"));
    setFixedSize(504, 329);

    Label1 = new QLabel(QStringLiteral("Bem vindo(a) a restauração do sistema Clinora"));
    makeBold(Label1);
    Label3 = new QLabel(QStringLiteral("PASSO 1:"));
    Label2 = new QLabel(QStringLiteral("Selecione um arquivo de backup para restaurar."));
    Edit1 = new QLineEdit;
    // Disabled so that the path can't be typed: it comes from the file dialog in Button1Click,
    // already absolute.
    Edit1->setEnabled(false);
    Button1 = new QPushButton(QStringLiteral("Selecionar"));
    Label4 = new QLabel(QStringLiteral("PASSO 2:"));
    Label5 = new QLabel(QStringLiteral("Clique em RESTAURAR para concluir o processo."));
    Button2 = new QPushButton(QStringLiteral("RESTAURAR"));
    makeBold(Button2);
    Label6 = new QLabel(QStringLiteral("RESTAURANDO... AGUARDE..."));
    makeBold(Label6);
    QPalette red = Label6->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label6->setPalette(red);
    // Keeps its place while hidden, so nothing moves when it appears.
    QSizePolicy keepPlace = Label6->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    Label6->setSizePolicy(keepPlace);
    Label6->hide();
    Label7 = new QLabel(QStringLiteral("Atenção: todos os registros atuais serão substituídos "
                                       "pelo registro em backup."));
    Label7->setWordWrap(true);
    Button3 = new QPushButton(QStringLiteral("Fechar"));

    // The widgets above are created without a parent; adding them to this layout makes the window
    // their owner.
    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 3);
    layout->setRowMinimumHeight(1, 12);
    layout->addWidget(Label3, 2, 0);
    layout->addWidget(Label2, 2, 1, 1, 2);
    layout->addWidget(Edit1, 3, 1);
    layout->addWidget(Button1, 3, 2);
    layout->setRowMinimumHeight(4, 12);
    layout->addWidget(Label4, 5, 0);
    layout->addWidget(Label5, 5, 1, 1, 2);
    layout->addWidget(Button2, 6, 1, Qt::AlignLeft);
    layout->addWidget(Label6, 7, 1, 1, 2);
    layout->setRowStretch(8, 1);
    layout->addWidget(Label7, 9, 0, 1, 3);
    layout->addWidget(Button3, 10, 2);
    layout->setColumnStretch(1, 1);

    centreOnScreen(this);

    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt may send a show event more than once. The flag is set before FormShow runs, so a second
    // event can't start it again, even while its message box is open or after it failed.
    if (m_shown)
        return;
    m_shown = true;
    runGuarded([this] { FormShow(); });
}

void TForm1::FormShow()
{
    setDataFolder(m_dataFolder.isEmpty() ? defaultDataFolder() : m_dataFolder);
    useDataFolderPermissions(DataFolder());
    // Runs before the user can start a new restore. An empty text means that nothing was pending
    // or that another program holds the folder's lock, so nothing is shown.
    const QString finished = finishInterruptedRestore(DataFolder());
    if (!finished.isEmpty())
        dialogs().information(finished);
}

void TForm1::Button1Click()
{
    const QString file = dialogs().openFile(this, QStringLiteral("Arquivos ZIP (*.zip)"));
    if (file.isEmpty()) {
        dialogs().message(QStringLiteral("Favor selecionar o arquivo de backup!"));
        return;
    }
    Edit1->setText(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

namespace {
/// Why the data folder's lock cannot be taken exclusively: a second restore holds it so, a
/// running clinodesk holds it shared.
Error lockRefusal(DataFolderLock &lock)
{
    // A shared lock can be had beside other shared holders but not beside an exclusive one, so
    // this attempt tells the two cases apart.
    if (!lock.tryLockShared())
        return Error(QStringLiteral("Outra restauração de dados já está em andamento nesta pasta "
                                    "de dados. Aguarde o término dela. Nada foi alterado."));
    // The shared lock was only a probe; it is given back at once.
    lock.unlock();
    return Error(QStringLiteral("O banco de dados está em uso: o Clinora está aberto nesta ou em "
                                "outra estação. Feche-o em todas as estações e clique em "
                                "RESTAURAR novamente. Nada foi alterado."));
}

// With withoutFile at 0 the count is left out; 1 takes the singular text, and 3 gives "3 exames
// sem arquivo no backup."
QString successText(int withoutFile, const QString &note)
{
    QString text = QStringLiteral("Backup restaurado com sucesso!");
    if (withoutFile == 1)
        text += QStringLiteral("\n\n1 exame sem arquivo no backup.");
    else if (withoutFile > 1)
        text += QStringLiteral("\n\n%1 exames sem arquivo no backup.").arg(withoutFile);
    if (!note.isEmpty())
        text += QStringLiteral("\n\n") + note;
    return text;
}
} // namespace

void TForm1::Button2Click()
{
    Label6->show();
    // Paints the label now: the work below keeps this thread busy, so a queued paint would come
    // too late.
    repaint();
    // Covers the early return and every throw below.
    const auto hideLabel = qScopeGuard([this] { Label6->hide(); });

    ZipMaster1.setZipFileName(Edit1->text());
    if (ZipMaster1.Count() == 0) {
        dialogs().message(
            QStringLiteral("Error - nenhum arquivo de backup encontrado no arquivo zip"));
        return;
    }
    // Every running clinodesk holds the server's lock shared, and the data folder's too: a
    // register in use is never replaced.
    std::unique_ptr<ServerRestore> server;
    if (worksOnServer(DataFolder()))
        server = std::make_unique<ServerRestore>(databaseLocation(DataFolder()).server);
    // Declared before the restore object and so released after it: commit() and the staging
    // clean-up both need the lock held.
    DataFolderLock lock(DataFolder());
    if (!lock.tryLockExclusive())
        throw lockRefusal(lock);
    QString success;
    {
        // Its staging folder is gone before any box opens: a restore refused leaves nothing.
        DataFolderRestore restore(DataFolder());
        ZipMaster1.setShowErrors(false);
        const bool staged = restore.stage(ZipMaster1);
        ZipMaster1.setShowErrors(true);
        if (!staged)
            throw Error(ZipMaster1.lastError() + QStringLiteral(" Nada foi alterado."));
        restore.check();
        // Counted before commit(), which moves the staged database and exam folder out of staging.
        const int withoutFile = restore.examRowsWithoutFile();
        QString note;
        // No plan is written on the server path, so the destructor of restore removes the staged
        // files once they are loaded.
        if (server)
            server->load(restore.stagedDatabase(), restore.stagedExamFiles(),
                         joinPath(DataFolder(), QStringLiteral("med.old")));
        else
            note = restore.commit();
        success = successText(withoutFile, note);
    }
    // Hidden here because the guard acts only on return, after the success box has closed.
    Label6->hide();
    dialogs().information(success);
}

void TForm1::Button3Click()
{
    close();
}

} // namespace clinora::restore
