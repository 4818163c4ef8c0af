#include "patient_list_window.h"

#include "application_setup.h"
#include "data_module.h"
#include "data_source.h"
#include "dataset.h"
#include "db_grid.h"
#include "dialogs.h"
#include "errors.h"
#include "guarded.h"
#include "patient_editor.h"
#include "record_removal.h"
#include "wait_cursor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QShowEvent>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <memory>

namespace clinora {

namespace {
/// The search box's style: the box's panel (its background and frame) is drawn once per look and
/// copied. The style strokes the frame's smoothed rounded corners on every drawing, a tenth of
/// what a keystroke costs, and every keystroke draws the box again. The copy is made on the
/// window's background, so it is used only where that is a plain colour.
class SearchBoxStyle : public QProxyStyle {
public:
    explicit SearchBoxStyle(const QString &key) : QProxyStyle(key) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        const QColor beneath = widget ? plainBackgroundBeneath(*widget) : QColor();
        if (element != PE_PanelLineEdit || !frame || !beneath.isValid() ||
            painter->transform().type() > QTransform::TxTranslate) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const Look look{option->rect.size(), widget->devicePixelRatio(), option->state,
                        option->direction,   option->palette.cacheKey(), beneath.rgba(),
                        frame->lineWidth,    frame->midLineWidth,        frame->features,
                        frame->frameShape};
        if (!(look == m_look) || m_panel.isNull()) {
            m_look = look;
            m_panel = drawPanel(*frame, *widget, beneath);
        }
        painter->drawPixmap(option->rect.topLeft(), m_panel);
    }

private:
    /// All that the panel's drawing depends on.
    struct Look {
        QSize size;
        qreal ratio = 0;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;
        QRgb beneath = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        QStyleOptionFrame::FrameFeatures features;
        QFrame::Shape shape = QFrame::NoFrame;

        bool operator==(const Look &other) const = default;
    };

    /// The colour the window fills the box's place with before the box draws itself; invalid
    /// where the window's background is not a plain opaque colour.
    static QColor plainBackgroundBeneath(const QWidget &widget)
    {
        const QWidget *window = widget.parentWidget();
        if (!window || !window->isWindow() || widget.autoFillBackground())
            return {};
        const QBrush brush = window->palette().brush(window->backgroundRole());
        if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255)
            return {};
        return brush.color();
    }

    QPixmap drawPanel(const QStyleOptionFrame &frame, const QWidget &widget,
                      const QColor &beneath) const
    {
        const qreal ratio = widget.devicePixelRatio();
        QPixmap panel(frame.rect.size() * ratio);
        panel.setDevicePixelRatio(ratio);
        panel.fill(beneath);
        QPainter painter(&panel);
        // As a painter on the box starts.
        painter.setPen(widget.palette().color(widget.foregroundRole()));
        painter.setBackground(widget.palette().brush(widget.backgroundRole()));
        painter.setFont(widget.font());
        QStyleOptionFrame atOrigin = frame;
        atOrigin.rect.moveTopLeft(QPoint(0, 0));
        QProxyStyle::drawPrimitive(PE_PanelLineEdit, &atOrigin, &painter, &widget);
        return panel;
    }

    mutable Look m_look;
    mutable QPixmap m_panel;
};
} // namespace

TForm8::TForm8(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Pacientes"));
    // Resizable and maximisable: a larger window shows more rows and more of long names.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(tahoma(8, false));
    setSizeGripEnabled(true);
    setMinimumSize(560, 300);
    resize(799, 427);

    ADODataSet1 = new Dataset(Dm2->ADOConnection1, QStringLiteral("ADODataSet1"), this);
    ADODataSet1->sql() << QStringLiteral("select inscricao, nome, tel, plano from Pacientes")
                       << QStringLiteral(" order by nome_ordem, nome, inscricao");
    ADODataSet1->setUpdateTable(QStringLiteral("Pacientes"), QStringLiteral("inscricao"));
    // The patient picker reads the same rows: while nothing is written, one copy serves both.
    ADODataSet1->setSharesRows(true);
    ADODataSet1->setOnFilterRecord(
        [this](const Dataset &dataset, int row) { return ADODataSet1FilterRecord(dataset, row); });
    DataSource1 = new DataSource(ADODataSet1, this);
    createControls();

    centreOnScreen(this);

    DBGrid1->setOnDrawColumnCell([this](const GridCell &cell) { DBGrid1DrawColumnCell(cell); });
    DBGrid1->setCoversCell([this](const QString &text) { return m_search.matches(text); });
    DBGrid1->setOnDblClick([this] { DBGrid1DblClick(); });
    DBGrid1->setSearchBox(Edit1);
    DBGrid1->setMayDeleteRow([this] {
        return mayRemovePatient(ADODataSet1->fieldByName(QStringLiteral("inscricao")).asInteger());
    });
    connectGuarded(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm8::createControls()
{
    Label2 = new QLabel(
        QStringLiteral("Selecione um paciente para edição dos dados com um duplo clique no "
                       "registro que deseja modificar."),
        this);
    DBGrid1 = new DBGrid(DataSource1, this);
    Label1 = new QLabel(QStringLiteral("PESQUISA:"), this);
    Label1->setFont(tahoma(8, true));
    Edit1 = new QLineEdit(this);
    Edit1->setFont(tahoma(8, true));
    // What a screen reader says for the search and the list.
    Label1->setBuddy(Edit1);
    DBGrid1->setAccessibleName(QStringLiteral("Pacientes"));
    // Only over the application's own style: the box must look as the others do.
    auto *searchBoxStyle = new SearchBoxStyle(QApplication::style()->name());
    searchBoxStyle->setParent(Edit1);
    if (searchBoxStyle->baseStyle()->name() == QApplication::style()->name())
        Edit1->setStyle(searchBoxStyle);
    BitBtn1 = new QPushButton(QStringLiteral("&Adicionar paciente"), this);
    BitBtn2 = new QPushButton(QStringLiteral("&Editar dados do paciente"), this);
    BitBtn2->hide();
    Button2 = new QPushButton(QStringLiteral("Atualizar"), this);
    Button1 = new QPushButton(QStringLiteral("&Fechar"), this);
    for (QPushButton *button : {BitBtn1, BitBtn2, Button2, Button1})
        button->setAutoDefault(false);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label1);
    bottom->addWidget(Edit1, 1);
    bottom->addSpacing(16);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(Button2);
    bottom->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);
}

void TForm8::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring the minimised window is not a new showing: the list stays as it is.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

void TForm8::FormShow()
{
    reopenLists();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TForm8::Button2Click()
{
    if (DBGrid1->postEditedRow())
        reopenLists();
}

void TForm8::reject()
{
    if (DBGrid1->postEditedRow())
        QDialog::reject();
}

void TForm8::reopenLists()
{
    // Nothing here reads the shared query's rows: it is reopened on the register as it is now,
    // and reads its rows only if something asks for them.
    Dm2->ADOQuery4->close();
    Dm2->ADOQuery4->openLazily();
    // The dataset keeps its filtering across the reopening: a search typed before still narrows
    // the fresh list. Reading a large register takes seconds: the busy cursor says so.
    const WaitCursor wait;
    ADODataSet1->close();
    ADODataSet1->open();
    m_search.prepare(*ADODataSet1, DBGrid1->font());
}

void TForm8::Edit1Change()
{
    // The text has to be stored before refiltering, since the rows are tested against it.
    m_search.setText(Edit1->text());
    m_search.refilter(*ADODataSet1);
}

bool TForm8::ADODataSet1FilterRecord(const Dataset &dataset, int row) const
{
    // Answers for one row at a time; true keeps the row in the list.
    return m_search.rowPasses(dataset, row);
}

void TForm8::DBGrid1DrawColumnCell(const GridCell &cell) const
{
    // The same m_search that filters the rows draws them, so the cells follow the text currently
    // searched for.
    m_search.drawCell(cell);
}

// The code is read as text and then converted because openEditor takes 0 as a request for a new
// patient, and an empty list must not lead there.
void TForm8::DBGrid1DblClick()
{
    // On an empty list the code is empty text, which is refused before any editor opens.
    openEditor(toInteger(ADODataSet1->fieldByName(QStringLiteral("inscricao")).asString()));
}

void TForm8::BitBtn1Click()
{
    openEditor(0);
}

void TForm8::BitBtn2Click()
{
    DBGrid1DblClick();
}

void TForm8::Button1Click()
{
    close();
}

void TForm8::openEditor(int patientCode)
{
    // The editor reads the patient from the register: a row typed into the grid goes there
    // first.
    if (!DBGrid1->postEditedRow())
        return;
    const auto editor = std::make_unique<TForm9>(this, patientCode);
    dialogs().showModal(editor.get());
    if (!editor->changedRegister())
        return;
    // The list shows the register as it is now, the patient just saved the current one.
    const int current = editor->PatientCode != 0 ? editor->PatientCode : currentPatientCode();
    reopenLists();
    showPatient(current);
}

int TForm8::currentPatientCode() const
{
    return ADODataSet1->isEmpty()
               ? 0
               : ADODataSet1->fieldByName(QStringLiteral("inscricao")).asInteger();
}

void TForm8::showPatient(int patientCode)
{
    const int key = ADODataSet1->fieldIndex(QStringLiteral("inscricao"));
    for (int row = 0; row < ADODataSet1->recordCount(); ++row) {
        if (ADODataSet1->rowValue(row, key).toInt() == patientCode) {
            ADODataSet1->moveTo(row);
            return;
        }
    }
}

} // namespace clinora
