/*
 * Lets a professional pick, save and remove reusable texts. m_models is the copy read from the
 * database, with list row i showing m_models[i]; load() rebuilds both after each save or removal,
 * and showChosen() brings the preview, name and buttons into line with the row. Inserting stores
 * the text in m_chosen and accepts the dialog, and closing rejects it. Saving takes the text
 * handed to the constructor, not the preview.
 */
#include "text_models_window.h"

#include "application_setup.h"
#include "data_module.h"
#include "dialogs.h"
#include "guarded.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace clinora {

namespace {
constexpr int NameLength = 50;
}

TTextModelsWindow::TTextModelsWindow(QWidget *owner, int professional, const QString &boxText)
    : QDialog(owner), ListaModelos(new QListWidget(this)), TextoModelo(new QPlainTextEdit(this)),
      EditNome(new QLineEdit(this)), BtnInserir(new QPushButton(QStringLiteral("&Inserir"), this)),
      BtnSalvar(new QPushButton(QStringLiteral("&Salvar o texto do quadro como modelo"), this)),
      BtnRemover(new QPushButton(QStringLiteral("&Remover"), this)),
      BtnFechar(new QPushButton(QStringLiteral("&Fechar"), this)), m_professional(professional),
      m_boxText(boxText)
{
    setWindowTitle(QStringLiteral("Modelos"));
    setFont(tahoma(8));
    resize(560, 380);
    // The preview only displays a stored model; typing in it would have no effect on what is saved
    // or inserted.
    TextoModelo->setReadOnly(true);
    EditNome->setMaxLength(NameLength);
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    layout->addLayout(lists, 1);
    lists->addWidget(ListaModelos, 1);
    lists->addWidget(TextoModelo, 2);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    form->addRow(QStringLiteral("Nome do modelo:"), EditNome);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    for (QPushButton *button : {BtnInserir, BtnSalvar, BtnRemover}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(BtnFechar);
    // Enter in the name field therefore inserts the chosen model and does not save one; saving
    // takes a press of its own button.
    BtnInserir->setDefault(true);
    connect(ListaModelos, &QListWidget::currentRowChanged, this, &TTextModelsWindow::showChosen);
    connectGuarded(ListaModelos, &QListWidget::itemDoubleClicked, this,
                   [this] { BtnInserirClick(); });
    connectGuarded(BtnInserir, &QPushButton::clicked, this, [this] { BtnInserirClick(); });
    connectGuarded(BtnSalvar, &QPushButton::clicked, this, [this] { BtnSalvarClick(); });
    connectGuarded(BtnRemover, &QPushButton::clicked, this, [this] { BtnRemoverClick(); });
    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the connections and the setup of the widgets, since it selects the first model
    // and so fills in the preview and name.
    load();
    centreOnScreen(this);
}

void TTextModelsWindow::load()
{
    m_models = textModels(Dm2->ADOConnection1, m_professional);
    ListaModelos->clear();
    for (const TextModel &model : m_models)
        ListaModelos->addItem(model.name);
    ListaModelos->setCurrentRow(m_models.isEmpty() ? -1 : 0);
    // The row signal fires only when the current row changes. With no models it can stay at -1,
    // and this direct call is what then clears the preview and disables the buttons.
    showChosen(ListaModelos->currentRow());
}

void TTextModelsWindow::showChosen(int row)
{
    const bool chosen = row >= 0 && row < m_models.size();
    TextoModelo->setPlainText(chosen ? m_models.at(row).text : QString());
    // With no row chosen the name is left alone, so a name already typed for a first model is not
    // wiped.
    if (chosen)
        EditNome->setText(m_models.at(row).name);
    BtnInserir->setEnabled(chosen);
    BtnRemover->setEnabled(chosen);
}

void TTextModelsWindow::BtnInserirClick()
{
    const int row = ListaModelos->currentRow();
    if (row < 0 || row >= m_models.size())
        return;
    // The only place that sets m_chosen, so chosenText() stays empty when the window is closed any
    // other way.
    m_chosen = m_models.at(row).text;
    accept();
}

void TTextModelsWindow::BtnSalvarClick()
{
    // A copy is needed: load() below selects the first model and overwrites EditNome, while the
    // name is still wanted to find the saved one.
    const QString name = EditNome->text().trimmed();
    if (name.isEmpty()) {
        dialogs().message(QStringLiteral("Informe o nome do modelo."));
        return;
    }
    if (m_boxText.trimmed().isEmpty()) {
        dialogs().message(
            QStringLiteral("O quadro está vazio: não há texto para salvar como modelo."));
        return;
    }
    saveTextModel(Dm2->ADOConnection1, m_professional, name, m_boxText);
    load();
    // load() has left the first row selected, so the saved model is looked up and selected
    // instead. MatchFixedString ignores case: "Dor" is found by "dor". With several matches, the
    // first is taken.
    const QList<QListWidgetItem *> saved = ListaModelos->findItems(name, Qt::MatchFixedString);
    if (!saved.isEmpty())
        ListaModelos->setCurrentItem(saved.first());
}

void TTextModelsWindow::BtnRemoverClick()
{
    const int row = ListaModelos->currentRow();
    // The row is tested first, so the user is asked to confirm only when there is a model to
    // remove.
    if (row < 0 || row >= m_models.size() || !dialogs().confirmDelete())
        return;
    removeTextModel(Dm2->ADOConnection1, m_professional, m_models.at(row).code);
    // Reading the list again keeps rows and m_models in step; the selection goes back to the first
    // model, or to none when the last was removed.
    load();
}

} // namespace clinora
