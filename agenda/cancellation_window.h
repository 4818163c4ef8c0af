#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace clinora {

/// Asks who cancels an appointment and why; shown modally before it is unbooked.
class CancellationWindow : public QDialog {
    Q_OBJECT

public:
    explicit CancellationWindow(QWidget *owner);

    QComboBox *Quem;
    QLineEdit *Motivo;
    QPushButton *BtnDesmarcar;
    QPushButton *BtnVoltar;

    /// "Pelo paciente: <reason>" or "Pela clínica: <reason>".
    QString reason() const;

private:
    void BtnDesmarcarClick();
};

} // namespace clinora
