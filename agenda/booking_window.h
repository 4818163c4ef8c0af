#pragma once

#include "agenda.h"
#include "patient_search.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace clinora {

class DBGrid;
class DataSource;
class Dataset;
struct GridCell;

/// Books one appointment into a slot of the agenda: the patient found with the patient list's
/// search, or a name and telephone typed for someone who phones for the first time. Shown
/// modally; a refusal (the time taken meanwhile) is told and keeps what was typed.
class BookingWindow : public QDialog {
    Q_OBJECT

public:
    /// The slot: a professional, a day and a time; fitIn when it lies outside the book's times.
    BookingWindow(QWidget *owner, const Professional &professional, const QDate &date,
                  const QTime &start, bool fitIn);

    Dataset *ADOPacientes;
    DataSource *DataSource1;

    QLabel *Horario;
    QLineEdit *Pesquisa;
    DBGrid *GridPacientes;
    QLineEdit *Nome;
    QLineEdit *Telefone;
    QComboBox *Tipo;
    QSpinBox *Horarios;
    QLineEdit *Plano;
    QPlainTextEdit *Observacao;
    QCheckBox *Encaixe;
    QPushButton *BtnMarcar;
    QPushButton *BtnCancelar;

    /// The code of the appointment booked; 0 until then.
    int bookedCode() const { return m_booked; }

    void PesquisaChange();
    void BtnMarcarClick();

private:
    void createControls();
    void GridPacientesDrawColumnCell(const GridCell &cell) const;
    void patientPicked();

    Professional m_professional;
    QDate m_date;
    QTime m_start;
    int m_patient = 0;
    int m_booked = 0;
    PatientSearch m_search;
};

} // namespace clinora
