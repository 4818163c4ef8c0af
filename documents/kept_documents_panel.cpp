/*
 * Lists the documents kept for a consultation and prints the chosen one again from its stored
 * content. load() fills m_documents and the visible list together, and printChosen() uses the
 * current row as an index into m_documents, so the two must keep the same order and length.
 */
#include "kept_documents_panel.h"

#include "data_module.h"
#include "document_print.h"
#include "guarded.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace clinora {

KeptDocumentsPanel::KeptDocumentsPanel(QWidget *parent)
    : QWidget(parent), LabelDocumentos(new QLabel(QStringLiteral("Documentos impressos:"), this)),
      ListaDocumentos(new QListWidget(this)),
      BtnReimprimir(new QPushButton(QStringLiteral("Imprimir novamente"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(LabelDocumentos);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    row->addWidget(ListaDocumentos, 1);
    row->addWidget(BtnReimprimir, 0, Qt::AlignTop);
    LabelDocumentos->setBuddy(ListaDocumentos);
    // In a dialog, push buttons become automatic defaults. Turning that off keeps Enter from
    // reprinting a document merely because this button has the focus.
    BtnReimprimir->setAutoDefault(false);
    // Nothing is chosen yet. From here on the row signal decides, and row -1, meaning no current
    // item, disables the button again.
    BtnReimprimir->setEnabled(false);
    connect(ListaDocumentos, &QListWidget::currentRowChanged, this,
            [this](int row) { BtnReimprimir->setEnabled(row >= 0); });
    connectGuarded(BtnReimprimir, &QPushButton::clicked, this, [this] { printChosen(); });
    connectGuarded(ListaDocumentos, &QListWidget::itemDoubleClicked, this,
                   [this] { printChosen(); });
}

void KeptDocumentsPanel::load(int consultation)
{
    // Emptied before the query, so that if it throws, no rows of the previous consultation stay on
    // show.
    ListaDocumentos->clear();
    m_documents =
        consultation > 0 ? keptDocuments(Dm2->ADOConnection1, consultation) : QList<KeptDocument>();
    for (const KeptDocument &document : m_documents) {
        ListaDocumentos->addItem(QStringLiteral("%1 — %2 — %3")
                                     .arg(document.date.toString(QStringLiteral("dd/MM/yyyy")),
                                          document.kind, document.professionalName));
    }
}

void KeptDocumentsPanel::printChosen()
{
    const int row = ListaDocumentos->currentRow();
    // The button is disabled without a choice, but this method is public and can be called
    // directly; currentRow() is -1 when no row is current.
    if (row < 0 || row >= m_documents.size())
        return;
    printKeptDocument(window(), m_documents.at(row).content);
}

} // namespace clinora
