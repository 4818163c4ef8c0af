#include "patient_picker.h"

#include "application_setup.h"
#include "consultation_window.h"
#include "data_module.h"
#include "data_source.h"
#include "dataset.h"
#include "db_grid.h"
#include "dialogs.h"
#include "errors.h"
#include "guarded.h"
#include "record_removal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace clinora {

TForm10::TForm10(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Consulta - Seleção de paciente para nova consulta:"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(tahoma(8));
    setFixedSize(831, 376);

    ADODataSet1 = new Dataset(Dm2->ADOConnection1, QStringLiteral("ADODataSet1"), this);
    // In the order the patients were registered, explicitly: without an order of its own the
    // query would read the patient lists' index, which holds these columns in name order.
    ADODataSet1->sql() << QStringLiteral(
        "select inscricao, nome, tel, plano from Pacientes order by inscricao");
    ADODataSet1->setUpdateTable(QStringLiteral("Pacientes"), QStringLiteral("inscricao"));
    // The patient list reads the same rows: while nothing is written, one copy serves both.
    ADODataSet1->setSharesRows(true);
    ADODataSet1->setOnFilterRecord(
        [this](const Dataset &dataset, int row) { return ADODataSet1FilterRecord(dataset, row); });
    DataSource1 = new DataSource(ADODataSet1, this);

    Label1 = new QLabel(
        QStringLiteral("Selecione um paciente com um duplo clique para iniciar uma nova consulta:"),
        this);
    Label1->setGeometry(8, 8, 815, 18);
    DBGrid1 = new DBGrid(DataSource1, this);
    DBGrid1->setGeometry(8, 28, 815, 280);
    DBGrid1->setOnDrawColumnCell([this](const GridCell &cell) { DBGrid1DrawColumnCell(cell); });
    DBGrid1->setOnDblClick([this] { DBGrid1DblClick(); });
    DBGrid1->setMayDeleteRow([this] {
        return mayRemovePatient(ADODataSet1->fieldByName(QStringLiteral("inscricao")).asInteger());
    });

    Label2 = new QLabel(QStringLiteral("PESQUISA:"), this);
    Label2->setFont(tahoma(12, true));
    Label2->setGeometry(8, 324, 104, 28);
    Edit1 = new QLineEdit(this);
    Edit1->setFont(tahoma(12, false));
    Edit1->setGeometry(116, 324, 400, 28);
    // What a screen reader says for the search and the list.
    Label2->setBuddy(Edit1);
    DBGrid1->setAccessibleName(QStringLiteral("Pacientes"));
    BitBtn1 = new QPushButton(QStringLiteral("Atualizar listagem"), this);
    BitBtn1->setGeometry(560, 324, 140, 30);
    BitBtn1->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Cancelar"), this);
    Button1->setGeometry(708, 324, 115, 30);
    Button1->setAutoDefault(false);
    DBGrid1->setSearchBox(Edit1);

    centreOnScreen(this);

    connectGuarded(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(Dm2, &TDm2::patientsChanged, this,
                   [this](int patientCode) { patientsChanged(patientCode); });
}

void TForm10::patientsChanged(int patientCode)
{
    // A hidden picker reads the register when it is shown; a row typed into its grid is saved
    // before the list is read again.
    if (!isVisible() || !DBGrid1->postEditedRow())
        return;
    const QString codeColumn = QStringLiteral("inscricao");
    const int current = ADODataSet1->active() && !ADODataSet1->isEmpty()
                            ? ADODataSet1->fieldByName(codeColumn).asInteger()
                            : 0;
    reopenList();
    const int key = ADODataSet1->fieldIndex(codeColumn);
    for (const int code : {patientCode, current}) {
        for (int row = 0; row < ADODataSet1->recordCount(); ++row) {
            if (ADODataSet1->rowValue(row, key).toInt() == code) {
                ADODataSet1->moveTo(row);
                return;
            }
        }
    }
}

void TForm10::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window restored from the task bar shows again without becoming visible anew.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

void TForm10::FormShow()
{
    reopenList();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TForm10::BitBtn1Click()
{
    if (DBGrid1->postEditedRow())
        reopenList();
}

void TForm10::reject()
{
    if (DBGrid1->postEditedRow())
        QDialog::reject();
}

void TForm10::reopenList()
{
    // The filter stays switched as it was, so an earlier search narrows the fresh list.
    ADODataSet1->close();
    ADODataSet1->open();
    // The first keystroke then searches at once, as in the patient list.
    m_search.prepare(*ADODataSet1, DBGrid1->font());
}

void TForm10::Edit1Change()
{
    // The text must be stored before refiltering, since the filter calls back into m_search for
    // each row it tests.
    m_search.setText(Edit1->text());
    m_search.refilter(*ADODataSet1);
}

bool TForm10::ADODataSet1FilterRecord(const Dataset &dataset, int row) const
{
    return m_search.rowPasses(dataset, row);
}

void TForm10::DBGrid1DrawColumnCell(const GridCell &cell) const
{
    m_search.drawCell(cell);
}

void TForm10::DBGrid1DblClick()
{
    if (!DBGrid1->postEditedRow())
        return;
    const int patientCode =
        toInteger(ADODataSet1->fieldByName(QStringLiteral("inscricao")).asString());
    TForm11 consultation(this, patientCode);
    dialogs().showModal(&consultation);
}

void TForm10::Button1Click()
{
    close();
}

} // namespace clinora
