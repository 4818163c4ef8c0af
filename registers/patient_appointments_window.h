#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace clinora {

/// A patient's appointments, past and future, the latest first, each with its professional,
/// kind, status and note; read only. Shown modally.
class PatientAppointmentsWindow : public QDialog {
    Q_OBJECT

public:
    PatientAppointmentsWindow(QWidget *owner, int patientCode, const QString &patientName);

    QLabel *Paciente;
    QTableWidget *Lista;
    QPushButton *BtnFechar;
};

} // namespace clinora
