/*
 * Lets the user pick one of two consultation reports, enter what it needs and preview it. Choosing
 * a radio button swaps the visible inputs; "Gerar" then checks those inputs, opens the matching
 * query in the data module, builds the report on it and shows the preview. The query must be
 * opened before the preview, because the functions that build these reports only wrap the shared
 * dataset. The radio button's id links all the steps: 0 is by date, 1 by professional.
 */
#include "consultation_report_window.h"

#include "application_setup.h"
#include "consultations_by_date_report.h"
#include "consultations_by_professional_report.h"
#include "data_module.h"
#include "data_module_reports.h"
#include "dataset.h"
#include "date_field.h"
#include "db_lookup_combo_box.h"
#include "dialogs.h"
#include "guarded.h"
#include "report_output.h"
#include "report_template.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace clinora {

namespace {
// Both fields start on the same fixed day, not on today's, so left untouched they form a valid
// range of one day.
DateField *dateEdit(QWidget *parent)
{
    return new DateField(QDate(2015, 8, 31), parent);
}

/// Whether a date field holds a date that exists; if not, says so, naming the field.
bool dateTyped(DateField *field, const QString &caption)
{
    if (field->date().isValid())
        return true;
    // Both values go into a single arg() call, so a "%1" or "%2" typed by the user is shown as
    // typed and not replaced.
    dialogs().warning(
        QStringLiteral("%1 inválida: \"%2\". Digite uma data que exista, no formato dd/mm/aaaa.")
            .arg(caption, field->text()));
    field->setFocus();
    return false;
}
} // namespace

TForm21::TForm21(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Relatório de Consultas"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(455, 380);

    RadioGroup1 = new QGroupBox(QStringLiteral("Selecione a organização do relatório:"), this);
    RadioGroup1->setGeometry(16, 16, 423, 88);
    RadioGroup1Items = new QButtonGroup(this);
    auto *items = new QVBoxLayout(RadioGroup1);
    const QStringList captions{QStringLiteral("Por Data"), QStringLiteral("Por Profissional")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *item = new QRadioButton(captions[i], RadioGroup1);
        // The id is the position in captions, and RadioGroup1Click() and Button2Click() depend on
        // it: reordering the captions would open the wrong report.
        RadioGroup1Items->addButton(item, i);
        items->addWidget(item);
    }

    Label1 = new QLabel(QStringLiteral("Profissional:"), this);
    Label1->setGeometry(16, 128, 200, 18);
    BuscaProf = new DBLookupComboBox(this);
    BuscaProf->setGeometry(16, 148, 423, 26);
    // The list displays medico, while keyValue() returns the cod that the query needs.
    BuscaProf->setListSource(Dm2->DataSource3, QStringLiteral("cod"), QStringLiteral("medico"));

    // These inputs occupy the same place as the professional's label and list, so only one set may
    // be visible at a time.
    Label2 = new QLabel(QStringLiteral("Data Inicial:"), this);
    Label2->setGeometry(16, 128, 150, 18);
    Data1 = dateEdit(this);
    Data1->setGeometry(16, 148, 150, 26);
    Label3 = new QLabel(QStringLiteral("Data Final:"), this);
    Label3->setGeometry(200, 128, 150, 18);
    Data2 = dateEdit(this);
    Data2->setGeometry(200, 148, 150, 26);
    // No radio button is checked at the start, so neither set of inputs is shown until the user
    // chooses.
    for (QWidget *hidden : QList<QWidget *>{Label1, BuscaProf, Label2, Data1, Label3, Data2})
        hidden->hide();

    Button2 = new QPushButton(QStringLiteral("Gerar"), this);
    Button2->setGeometry(263, 336, 84, 28);
    Button1 = new QPushButton(QStringLiteral("Fechar"), this);
    Button1->setGeometry(355, 336, 84, 28);

    centreOnScreen(this);

    // idClicked comes only from a user's click; checking a button from code would not swap the
    // inputs.
    connectGuarded(RadioGroup1Items, &QButtonGroup::idClicked, this,
                   [this] { RadioGroup1Click(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

int TForm21::itemIndex() const
{
    return RadioGroup1Items->checkedId();
}

void TForm21::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs at every showing, not just the first, because the window is reused and the user query
    // may have changed meanwhile.
    runGuarded([this] { FormShow(); });
}

void TForm21::FormShow()
{
    // The user editor narrows the shared user query to the user it edits; the list offers every
    // user again, unless a user is being edited or added right now.
    Dataset *users = Dm2->ADOEditUsuarios;
    if (users->state() == DatasetState::Edit || users->state() == DatasetState::Insert)
        return;
    // The text is a list of lines, so without clearing it the new select would be added after the
    // old one.
    users->sql().clear();
    users->sql() << QStringLiteral("select * from Usuarios");
    users->open();
}

void TForm21::RadioGroup1Click()
{
    const bool byDate = itemIndex() == 0;
    Label1->setVisible(!byDate);
    BuscaProf->setVisible(!byDate);
    Label2->setVisible(byDate);
    Label3->setVisible(byDate);
    Data1->setVisible(byDate);
    Data2->setVisible(byDate);
}

void TForm21::Button1Click()
{
    close();
}

void TForm21::Button2Click()
{
    switch (itemIndex()) {
    case 0:
        previewByDate();
        break;
    case 1:
        previewByProfessional();
        break;
    // With nothing chosen the id is -1 and the button does nothing.
    default:
        break;
    }
}

void TForm21::previewByDate()
{
    // The second field is checked only if the first is valid, so the user gets one warning at a
    // time.
    if (!dateTyped(Data1, QStringLiteral("Data Inicial")) ||
        !dateTyped(Data2, QStringLiteral("Data Final")))
        return;
    // Equal dates pass and give a single day; only a start later than the end is refused.
    if (Data1->date() > Data2->date()) {
        dialogs().warning(QStringLiteral("A data inicial não pode ser superior a data final"));
        return;
    }
    Dm2->openConsultationsByDate(Data1->date(), Data2->date());
    // The report is made a child of this window, which therefore owns it.
    previewReport(*newConsultationsByDateReport(this)->QuickRep1, this);
}

void TForm21::previewByProfessional()
{
    const QString professional = BuscaProf->keyValue();
    // An empty key would reach the query as no value at all.
    if (professional.isEmpty()) {
        dialogs().warning(QStringLiteral("Selecione um profissional."));
        return;
    }
    Dm2->openConsultationsByProfessional(professional);
    previewReport(*newConsultationsByProfessionalReport(this)->QuickRep1, this);
}

} // namespace clinora
