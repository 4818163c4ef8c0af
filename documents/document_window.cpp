/*
 * A modal form that shows only the fields of one kind of document and turns them into its text.
 * The constructor picks the fields by kind, problem() checks them when the user prints, and
 * documentText() reads them for the caller once the dialog is accepted. These three steps branch
 * on the same kind, and whatever is neither certificate nor attendance is treated as an exam
 * request. Nothing is copied out of the widgets, so the text must be asked for while the window
 * still exists.
 */
#include "document_window.h"

#include "application_setup.h"
#include "dialogs.h"
#include "document_content.h"
#include "document_texts.h"
#include "guarded.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace clinora {

namespace {
// An attendance whose end is not known yet lasts this long.
constexpr int DefaultAttendanceSecs = 30 * 60;
constexpr int LongestTimeOffDays = 365;
constexpr int HoursOfADay = 24;
constexpr int CidLength = 10;

QDateEdit *dateEdit(const QDate &date, QWidget *parent)
{
    auto *edit = new QDateEdit(date, parent);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

QTimeEdit *timeEdit(const QTime &time, QWidget *parent)
{
    auto *edit = new QTimeEdit(time, parent);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}
} // namespace

// Only the chosen kind's widgets are created; the pointers of the other kinds stay null. Code that
// reads a field must therefore test m_kind first, as problem() and documentText() do. A new kind
// needs its own branch in all three places, or it falls into the exam request.
TDocumentWindow::TDocumentWindow(QWidget *owner, const QString &kind, const QString &patient,
                                 const QDate &date, const QTime &time, const QDateTime &now)
    : QDialog(owner), m_kind(kind), m_patient(patient)
{
    setWindowTitle(kind);
    setFont(tahoma(8));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    if (kind == CertificateKind)
        createCertificate(form, date);
    else if (kind == AttendanceKind)
        createAttendance(form, date, time, now);
    else
        createExamRequest(form);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    BtnImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    BtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    // Enter prints from the single-line fields, subject to the same check as a click. In the exam
    // list, Enter starts a new line instead.
    BtnImprimir->setDefault(true);
    buttons->addWidget(BtnImprimir);
    buttons->addWidget(BtnCancelar);
    connectGuarded(BtnImprimir, &QPushButton::clicked, this, [this] { BtnImprimirClick(); });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    centreOnScreen(this);
}

void TDocumentWindow::createCertificate(QFormLayout *form, const QDate &date)
{
    SpinDias = new QSpinBox(this);
    SpinDias->setRange(0, LongestTimeOffDays);
    // One day against the 0 that a spin box starts with for hours: the form opens in a state that
    // problem() accepts.
    SpinDias->setValue(1);
    SpinHoras = new QSpinBox(this);
    SpinHoras->setRange(0, HoursOfADay);
    DataInicio = dateEdit(date, this);
    EditCID = new QLineEdit(this);
    EditCID->setMaxLength(CidLength);
    CheckAutoriza = new QCheckBox(QStringLiteral("O paciente autoriza informar o CID-10"), this);
    form->addRow(QStringLiteral("Dias de afastamento:"), SpinDias);
    form->addRow(QStringLiteral("Ou horas, no mesmo dia:"), SpinHoras);
    form->addRow(QStringLiteral("A partir de:"), DataInicio);
    form->addRow(QStringLiteral("CID-10:"), EditCID);
    form->addRow(QString(), CheckAutoriza);
}

void TDocumentWindow::createAttendance(QFormLayout *form, const QDate &date, const QTime &time,
                                       const QDateTime &now)
{
    DataComparecimento = dateEdit(date, this);
    HoraInicio = timeEdit(time, this);
    // Filled in on the consultation's day, it ended now; otherwise the usual length is taken.
    const QTime end =
        now.date() == date && now.time() > time ? now.time() : time.addSecs(DefaultAttendanceSecs);
    // For a consultation at 14:00, filling this in at 14:50 the same day gives 14:50; filling it
    // in on another day gives 14:30. The time must be later than the start even on the same day,
    // so a consultation set for later today also takes the 30 minutes.
    HoraFim = timeEdit(end, this);
    form->addRow(QStringLiteral("Data:"), DataComparecimento);
    form->addRow(QStringLiteral("Das:"), HoraInicio);
    form->addRow(QStringLiteral("Às:"), HoraFim);
}

void TDocumentWindow::createExamRequest(QFormLayout *form)
{
    ListaExames = new QPlainTextEdit(this);
    // Without this, Tab would type a tab character into the list instead of moving on to the
    // clinical indication.
    ListaExames->setTabChangesFocus(true);
    EditIndicacao = new QLineEdit(this);
    form->addRow(QStringLiteral("Exames (um por linha):"), ListaExames);
    form->addRow(QStringLiteral("Indicação clínica (opcional):"), EditIndicacao);
}

QString TDocumentWindow::problem() const
{
    if (m_kind == CertificateKind) {
        // Equal answers mean both are filled in or neither is. 0 days with 0 hours is refused
        // (false and false), as is 2 days with 3 hours (true and true); 2 days with 0 hours
        // passes.
        if ((SpinDias->value() > 0) == (SpinHoras->value() > 0))
            return QStringLiteral("Informe os dias de afastamento ou as horas, no mesmo dia (um "
                                  "dos dois).");
        // The reverse case is let through: with a code typed but the box unticked,
        // certificateText() leaves the code out.
        if (CheckAutoriza->isChecked() && EditCID->text().trimmed().isEmpty())
            return QStringLiteral("Informe o CID-10 que o paciente autorizou, ou desmarque a "
                                  "autorização.");
    } else if (m_kind == AttendanceKind) {
        // Equal times are refused too, so an attendance cannot have zero length.
        if (HoraFim->time() <= HoraInicio->time())
            return QStringLiteral("A hora de saída deve ser depois da hora de chegada.");
    } else if (ListaExames->toPlainText().trimmed().isEmpty()) {
        return QStringLiteral("Informe ao menos um exame.");
    }
    return {};
}

void TDocumentWindow::BtnImprimirClick()
{
    const QString text = problem();
    // Returning without accept() keeps the window open with everything still filled in, so the
    // user can correct it and print again.
    if (!text.isEmpty()) {
        dialogs().message(text);
        return;
    }
    accept();
}

QString TDocumentWindow::documentText() const
{
    if (m_kind == CertificateKind) {
        // problem() has let through exactly one of the two amounts, so testing the days is enough
        // to tell which. The other is passed as 0.
        const bool days = SpinDias->value() > 0;
        return certificateText(
            m_patient,
            {days ? SpinDias->value() : 0, days ? 0 : SpinHoras->value(), DataInicio->date()},
            EditCID->text(), CheckAutoriza->isChecked());
    }
    if (m_kind == AttendanceKind)
        return attendanceText(m_patient, DataComparecimento->date(), HoraInicio->time(),
                              HoraFim->time());
    // The plain text of the editor separates its lines with a line feed, so each line becomes one
    // exam. Blank lines may be passed on, since examRequestText() skips them.
    return examRequestText(ListaExames->toPlainText().split(u'\n'), EditIndicacao->text());
}

} // namespace clinora
