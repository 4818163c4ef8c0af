/*
 * Asks which side called off an appointment and demands a reason, which reason() offers together
 * as one text; nothing is stored here.
 */
#include "cancellation_window.h"

#include "dialogs.h"
#include "guarded.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace clinora {

CancellationWindow::CancellationWindow(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Desmarcar agendamento"));
    Quem = new QComboBox(this);
    Quem->addItems({QStringLiteral("Pelo paciente"), QStringLiteral("Pela clínica")});
    Motivo = new QLineEdit(this);
    Motivo->setMaxLength(200);
    BtnDesmarcar = new QPushButton(QStringLiteral("&Desmarcar"), this);
    BtnVoltar = new QPushButton(QStringLiteral("&Voltar"), this);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Desmarcado:"), Quem);
    form->addRow(QStringLiteral("Motivo:"), Motivo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnDesmarcar);
    buttons->addWidget(BtnVoltar);
    form->addRow(buttons);
    connectGuarded(BtnDesmarcar, &QPushButton::clicked, this, [this] { BtnDesmarcarClick(); });
    connectGuarded(BtnVoltar, &QPushButton::clicked, this, [this] { reject(); });
}

// With the first choice and " viagem " typed, this gives "Pelo paciente: viagem". The item texts
// are part of the result, so rewording them changes what callers receive.
QString CancellationWindow::reason() const
{
    return Quem->currentText() + QStringLiteral(": ") + Motivo->text().trimmed();
}

// A reason of blanks counts as empty, the same trimming as in reason(), so an accepted dialog has
// text after the colon.
void CancellationWindow::BtnDesmarcarClick()
{
    if (Motivo->text().trimmed().isEmpty()) {
        dialogs().warning(QStringLiteral("Informe o motivo do desmarcado."));
        Motivo->setFocus();
        return;
    }
    accept();
}

} // namespace clinora
