#pragma once

#include "agenda.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimeEdit;

namespace clinora {

/// An administrator's settings of the book: each professional's week (the days attended, from
/// when to when, in slots of how many minutes) and the periods blocked for one professional or
/// for the whole clinic (lunch, holidays, leave). Shown modally from the agenda.
class WorkingHoursWindow : public QDialog {
    Q_OBJECT

public:
    WorkingHoursWindow(QWidget *owner, int professional);

    QComboBox *Profissional;
    QCheckBox *Atende[7];
    QTimeEdit *Inicio[7];
    QTimeEdit *Fim[7];
    QSpinBox *Intervalo[7];
    QPushButton *BtnGravar;

    QTableWidget *Bloqueios;
    QDateTimeEdit *BloqueioInicio;
    QDateTimeEdit *BloqueioFim;
    QLineEdit *BloqueioMotivo;
    QCheckBox *BloqueioClinica;
    QPushButton *BtnBloquear;
    QPushButton *BtnDesbloquear;
    QPushButton *BtnFechar;

    void ProfissionalChange();
    void BtnGravarClick();
    void BtnBloquearClick();
    void BtnDesbloquearClick();

private:
    void createControls();
    void showBlocks();
    int professional() const;

    QList<Professional> m_professionals;
};

} // namespace clinora
