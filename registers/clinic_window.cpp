/*
 * Lets the user edit the clinic's details and choose its logo, which are stored in two places. The
 * details are fields bound to the shared clinic data source and are posted through a hidden
 * navigator, while the logo is just a path kept in logo.cfg. Each new showing reloads the path;
 * picking a picture changes the window alone until Salvar writes it. m_logoChosen links the two
 * parts, so that a new logo can be saved without any detail having been typed.
 */
#include "clinic_window.h"

#include "application_setup.h"
#include "config_file.h"
#include "data_module.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_navigator.h"
#include "dialogs.h"
#include "folders.h"
#include "guarded.h"
#include "picture.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace clinora {

namespace {
QString logoConfigPath()
{
    return joinPath(DataFolder(), QStringLiteral("logo.cfg"));
}
} // namespace

// Dm2 and its DataSource13 must exist before the window is built, because the fields and the
// navigator are bound to it here.
TForm16::TForm16(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Clínica"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(tahoma(8));
    setFixedSize(598, 476);

    Label10 = new QLabel(QStringLiteral("Insira os dados do estabelecimento:"), this);
    makeBold(Label10);

    // Each layout belongs to the window as soon as it is made: a bound field that cannot read its
    // record throws, and a layout the window does not hold yet would never be deleted.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label10);
    auto *fields = new QGridLayout;
    layout->addLayout(fields);
    // Creates a field bound to one column, with its label in grid column "at" and the field
    // starting one to the right. Bairro at 0 takes columns 0 and 1, and Cidade at 2 takes 2 and 3
    // of the same row; a span of 3 stretches a field over columns 1 to 3.
    auto addField = [&](QLabel *&label, const QString &caption, DBEdit *&edit,
                        const QString &column, int row, int at, int span) {
        edit = new DBEdit(Dm2->DataSource13, column, this);
        label = new QLabel(caption, this);
        label->setBuddy(edit);
        fields->addWidget(label, row, at);
        fields->addWidget(edit, row, at + 1, 1, span);
    };
    addField(Label1, QStringLiteral("Clínica:"), DBEdit2, QStringLiteral("nome"), 0, 0, 3);
    addField(Label2, QStringLiteral("Endereço:"), DBEdit9, QStringLiteral("endereco"), 1, 0, 3);
    addField(Label3, QStringLiteral("Complemento:"), DBEdit5, QStringLiteral("complemento"), 2, 0,
             3);
    addField(Label4, QStringLiteral("Bairro:"), DBEdit7, QStringLiteral("bairro"), 3, 0, 1);
    addField(Label5, QStringLiteral("Cidade:"), DBEdit8, QStringLiteral("cidade"), 3, 2, 1);
    addField(Label6, QStringLiteral("CEP:"), DBEdit4, QStringLiteral("cep"), 4, 0, 1);
    addField(Label7, QStringLiteral("Telefone:"), DBEdit3, QStringLiteral("telefone"), 4, 2, 1);
    addField(Label8, QStringLiteral("CPF / CNPJ:"), DBEdit6, QStringLiteral("documento"), 5, 0, 3);
    // Columns 1 and 3 hold the fields, so they share the spare width and the labels keep their
    // natural size.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    Label9 = new QLabel(QStringLiteral("Logotipo:"), this);
    Image1 = new QLabel(this);
    Image1->setFixedSize(153, 122);
    Image1->setScaledContents(true);
    BitBtn3 = new QPushButton(QIcon::fromTheme(QStringLiteral("folder-open"),
                                               style()->standardIcon(QStyle::SP_DirOpenIcon)),
                              QString(), this);
    BitBtn3->setToolTip(QStringLiteral("Clique para selecionar o logotipo"));
    // The starting text is a placeholder that showLogo replaces when the window is first shown.
    Edit1 = new QLineEdit(QStringLiteral("Edit1"), this);
    layout->addWidget(Label9);
    auto *logoRow = new QHBoxLayout;
    layout->addLayout(logoRow);
    logoRow->addWidget(Image1);
    logoRow->addWidget(BitBtn3, 0, Qt::AlignBottom);
    logoRow->addStretch();
    layout->addWidget(Edit1);
    layout->addStretch();

    BitBtn1 = new QPushButton(QStringLiteral("&Salvar"), this);
    BitBtn2 = new QPushButton(QStringLiteral("&Fechar"), this);
    // Stays hidden: the window's own buttons call its btnClick to edit and post the record.
    DBNavigator1 =
        new DBNavigator(Dm2->DataSource13, {NavigateButton::Edit, NavigateButton::Post}, this);
    DBNavigator1->hide();
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addWidget(DBNavigator1);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    centreOnScreen(this);

    // Enter in a field must not press a button of the window.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    connectGuarded(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

void TForm16::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring the minimised window is not a new showing: a logo chosen and not yet saved stays.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

// Starts each showing from what logo.cfg holds, dropping a logo that was picked earlier but not
// saved.
void TForm16::FormShow()
{
    m_logoChosen = false;
    showLogo(readConfigLine(logoConfigPath()));
}

void TForm16::BitBtn3Click()
{
    // Edit is requested before the dialog opens, so it applies even when the user then cancels the
    // choice of picture.
    DBNavigator1->btnClick(NavigateButton::Edit);
    const QString picked = dialogs().openPicture(this);
    // A cancelled dialog keeps the path shown: an empty one would be saved over the logo.
    if (!picked.isEmpty()) {
        showLogo(picked);
        m_logoChosen = true;
    }
}

// Saves the details, then the logo. While a record is being edited it is posted; with just a new
// logo the post is skipped, as it would complain that there is nothing to save; with neither, the
// post is made so that the user gets that message.
void TForm16::BitBtn1Click()
{
    const DatasetState state = Dm2->ADOClinica->state();
    const bool editing = state == DatasetState::Edit || state == DatasetState::Insert;
    // With nothing typed and no logo picked, the post says that there is nothing to save.
    if (editing || !m_logoChosen)
        DBNavigator1->btnClick(NavigateButton::Post);
    // Comes after the post, so an exception there leaves logo.cfg as it was and m_logoChosen still
    // set for another attempt.
    writeConfigLine(logoConfigPath(), Edit1->text());
    m_logoChosen = false;
}

void TForm16::BitBtn2Click()
{
    close();
}

// Changes picture and path together, because BitBtn1Click saves the text of Edit1 and not the
// picture.
void TForm16::showLogo(const QString &path)
{
    Image1->setPixmap(QPixmap::fromImage(loadPicture(path)));
    Edit1->setText(path);
}

} // namespace clinora
