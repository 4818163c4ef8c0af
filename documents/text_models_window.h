#pragma once

#include "text_models.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace clinora {

/// "Modelos": the texts a professional keeps to insert into a consultation's boxes. Lists them
/// with the chosen one's text; "Inserir" closes the window with it chosen; the box's own text
/// can be kept as a model under a name, and a model removed. Shown modally by the consultation
/// window (Ctrl+M).
class TTextModelsWindow : public QDialog {
    Q_OBJECT

public:
    /// The models of that professional (a user's code); boxText is what the box holds now, to
    /// keep as a model.
    TTextModelsWindow(QWidget *owner, int professional, const QString &boxText);

    /// The chosen model's text, once the window was closed by "Inserir".
    QString chosenText() const { return m_chosen; }

    void BtnInserirClick();
    void BtnSalvarClick();
    void BtnRemoverClick();

    QListWidget *ListaModelos;
    QPlainTextEdit *TextoModelo;
    QLineEdit *EditNome;
    QPushButton *BtnInserir;
    QPushButton *BtnSalvar;
    QPushButton *BtnRemover;
    QPushButton *BtnFechar;

private:
    void load();
    void showChosen(int row);

    int m_professional;
    QString m_boxText;
    QList<TextModel> m_models;
    QString m_chosen;
};

} // namespace clinora
