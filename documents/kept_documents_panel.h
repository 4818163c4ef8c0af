#pragma once

#include "documents.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace clinora {

/// The documents printed for one consultation, newest last, each with its day, kind and
/// professional; "Imprimir novamente" (or a double-click) prints the chosen one again as it was
/// printed.
class KeptDocumentsPanel : public QWidget {
    Q_OBJECT

public:
    explicit KeptDocumentsPanel(QWidget *parent = nullptr);

    /// Lists the documents of that consultation; none for 0.
    void load(int consultation);
    /// Prints the chosen document again; does nothing when none is chosen.
    void printChosen();

    QLabel *LabelDocumentos;
    QListWidget *ListaDocumentos;
    QPushButton *BtnReimprimir;

private:
    QList<KeptDocument> m_documents;
};

} // namespace clinora
