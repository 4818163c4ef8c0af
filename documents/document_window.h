#pragma once

#include <QDate>
#include <QDialog>
#include <QTime>

class QCheckBox;
class QDateEdit;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace clinora {

/// Where a certificate, an attendance statement or an exam request is filled in before it
/// prints: the days or hours off and the CID-10 of a certificate, the date and times of an
/// attendance, the exams of a request. Shown modally by the consultation window's print
/// command; "Imprimir" accepts it when what was filled in makes a document.
class TDocumentWindow : public QDialog {
    Q_OBJECT

public:
    /// For a document of that kind for the patient, of a consultation held on that date at
    /// that time; now is when it is filled in.
    TDocumentWindow(QWidget *owner, const QString &kind, const QString &patient, const QDate &date,
                    const QTime &time, const QDateTime &now);

    /// The document's text as filled in.
    QString documentText() const;

    void BtnImprimirClick();

    // Certificate
    QSpinBox *SpinDias = nullptr;
    QSpinBox *SpinHoras = nullptr;
    QDateEdit *DataInicio = nullptr;
    QLineEdit *EditCID = nullptr;
    QCheckBox *CheckAutoriza = nullptr;
    // Attendance statement
    QDateEdit *DataComparecimento = nullptr;
    QTimeEdit *HoraInicio = nullptr;
    QTimeEdit *HoraFim = nullptr;
    // Exam request
    QPlainTextEdit *ListaExames = nullptr;
    QLineEdit *EditIndicacao = nullptr;

    QPushButton *BtnImprimir;
    QPushButton *BtnCancelar;

private:
    void createCertificate(QFormLayout *form, const QDate &date);
    void createAttendance(QFormLayout *form, const QDate &date, const QTime &time,
                          const QDateTime &now);
    void createExamRequest(QFormLayout *form);
    /// What keeps the document from printing, said to the user; empty when nothing does.
    QString problem() const;

    QString m_kind;
    QString m_patient;
};

} // namespace clinora
