#include "backup_window.h"

#include "application_setup.h"
#include "clock.h"
#include "connection.h"
#include "dialogs.h"
#include "folders.h"
#include "guarded.h"
#include "snapshot.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace clinora {

namespace {
QLabel *addLabel(QVBoxLayout *layout, const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

} // namespace

QString backupArchiveName(const QDateTime &moment)
{
    return QStringLiteral("medbackup_%1_%2.zip")
        .arg(moment.toString(QStringLiteral("ddMMyyyy")), moment.toString(QStringLiteral("HHmm")));
}

QString restoreProgramName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("restaura.exe");
#else
    return QStringLiteral("restaura");
#endif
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
                              QStringLiteral("Selecionar local de destino"));
    Edit1 = new QLineEdit;
    Edit1->setEnabled(false);
    BitBtn2 = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save"),
                                               style()->standardIcon(QStyle::SP_DialogSaveButton)),
                              QStringLiteral("Realizar Backup"));
    makeBold(BitBtn2);
    auto *chooseRow = new QHBoxLayout;
    chooseRow->addWidget(BitBtn1);
    chooseRow->addStretch();
    backupLayout->addLayout(chooseRow);
    backupLayout->addWidget(Edit1);
    auto *backupRow = new QHBoxLayout;
    backupRow->addStretch();
    backupRow->addWidget(BitBtn2);
    backupLayout->addLayout(backupRow);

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
    QPalette red = Label8->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label8->setPalette(red);
    Label7 = addLabel(restoreLayout, QStringLiteral("Recomendamos, ainda, que seja feito o backup "
                                                    "dos dados atuais antes do início deste "
                                                    "procedimento."));
    Button2 = new QPushButton(QStringLiteral("Iniciar restauração de dados"));
    auto *restoreRow = new QHBoxLayout;
    restoreRow->addStretch();
    restoreRow->addWidget(Button2);
    restoreLayout->addLayout(restoreRow);

    Button1 = new QPushButton(QStringLiteral("Fechar"), this);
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
}

void TForm25::BitBtn1Click()
{
    const QString folder =
        dialogs().chooseFolder(this, QStringLiteral("Selecione a pasta de destino do backup:"));
    if (folder.isEmpty()) {
        Edit1->clear();
        return;
    }
    m_destination = folder;
    Edit1->setText(folder);
}

void TForm25::BitBtn2Click()
{
    if (Edit1->text().isEmpty()) {
        dialogs().warning(QStringLiteral("Favor selecionar pasta de destino"));
        return;
    }
    const QString archive = joinPath(m_destination, backupArchiveName(currentDateTime()));
    // Another workstation may be writing: the archive gets a consistent copy taken by the
    // database engine, never the live file.
    const DatabaseSnapshot snapshot(databasePath(DataFolder()));
    ZipMaster1.setZipFileName(archive);
    ZipMaster1.FSpecArgs().append(snapshot.path());
    if (ZipMaster1.Add() == ZipOk)
        dialogs().information(QStringLiteral("Backup realizado com sucesso!"));
}

void TForm25::Button2Click()
{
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
