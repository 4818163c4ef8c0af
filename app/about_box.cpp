/*
 * Builds a small fixed-size dialog with three lines of text and a close button, laid out in a
 * grid. It is made once at start-up and shown by name, so closing it only has to hide it.
 */
#include "about_box.h"

#include "application_setup.h"
#include "guarded.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace clinora {

TForm24::TForm24(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sobre"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(411, 183);

    Label1 = new QLabel(QStringLiteral("Clinora v 1.0"), this);
    Label2 = new QLabel(QStringLiteral("© 2026 Tarvexsoft. Todos os direitos reservados."), this);
    Label3 = new QLabel(
        QStringLiteral("Uso licenciado para a clínica; cópia e distribuição proibidas."), this);
    for (QLabel *label : {Label1, Label2, Label3})
        label->setFont(tahoma(10));
    // The style's own close icon stands in where the icon theme has no window-close.
    BitBtn1 = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close"),
                                               style()->standardIcon(QStyle::SP_DialogCloseButton)),
                              QStringLiteral("Fechar"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(Label2, 1, 0, 1, 2);
    layout->addWidget(Label3, 2, 0, 1, 2);
    // Row 3 holds nothing and takes the spare height, which keeps the button at the bottom.
    layout->setRowStretch(3, 1);
    layout->addWidget(BitBtn1, 4, 1, Qt::AlignRight);
    centreOnScreen(this);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TForm24::BitBtn1Click()
{
    // Without WA_DeleteOnClose this hides the window, and the same object can be shown again.
    close();
}

} // namespace clinora
