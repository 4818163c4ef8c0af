#pragma once

#include "agenda.h"

#include <QDate>
#include <QDialog>
#include <QMap>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace clinora {

/// The clinic's appointment book: one day, a column per professional and the time slots down the
/// side, or one professional's week from Sunday, each appointment coloured by its status. Created
/// once and shown without being modal; closing hides it, and each showing reads the day again,
/// today first.
class AgendaWindow : public QDialog {
    Q_OBJECT

public:
    explicit AgendaWindow(QWidget *parent = nullptr);

    QPushButton *BtnSemanaAnterior;
    QPushButton *BtnDiaAnterior;
    QPushButton *BtnHoje;
    QPushButton *BtnProximoDia;
    QPushButton *BtnProximaSemana;
    QDateEdit *Data;
    QLabel *Dia;
    QTableWidget *Grade;
    QLabel *Legenda;
    QPushButton *BtnMarcar;
    QPushButton *BtnConfirmar;
    QPushButton *BtnChegou;
    QPushButton *BtnFaltou;
    QPushButton *BtnDesmarcar;
    QPushButton *BtnAtender;
    QPushButton *BtnLivre;
    QPushButton *BtnImprimir;
    QPushButton *BtnHorarios;
    QPushButton *BtnCadastrar;
    QPushButton *BtnHistorico;
    /// Switches between the day of every professional and the week of the selected one.
    QPushButton *BtnSemana;
    QPushButton *BtnConfirmacoes;
    QPushButton *BtnFechar;

    /// The day shown.
    QDate day() const { return m_day; }
    void showDay(const QDate &day);
    /// Reads the day shown again.
    void refresh();
    /// The appointment in the selected cell; none on a free slot.
    std::optional<Appointment> selectedAppointment() const;
    /// The colour of a status in the grid and the legend.
    static QColor statusColour(const QString &status);

    void FormShow();
    void BtnMarcarClick();
    void BtnDesmarcarClick();
    void BtnAtenderClick();
    void BtnLivreClick();
    /// The day's list of the selected column's professional.
    void BtnImprimirClick();
    /// The working hours and blocked periods, for administrators.
    void BtnHorariosClick();
    void BtnSemanaClick();
    /// Registers the patient of an appointment booked by name and telephone, and points the
    /// appointment at the new patient.
    void BtnCadastrarClick();
    /// The appointments, past and future, of the selected appointment's patient.
    void BtnHistoricoClick();
    /// The next day's appointments to confirm by telephone.
    void BtnConfirmacoesClick();
    /// Enter on the grid: books a free slot, or opens the consultation of the appointment.
    void GradeEnter();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void changeStatus(const QString &to);
    void fillGrid();
    QTime slotTime(int row) const;
    bool inBook(int column, int row) const;
    /// Why a slot outside the book is blocked; empty when it is simply out of hours.
    QString blockedReason(int column, int row) const;

    /// A column of the grid: a professional on a day, with that professional's week.
    struct GridColumn {
        Professional professional;
        QDate date;
        QList<WorkingDay> week;
    };

    QDate m_day;
    QList<Professional> m_professionals;
    QList<GridColumn> m_columns;
    int m_weekProfessional = 0;
    QList<BlockedPeriod> m_blocked;
    QMap<int, Appointment> m_appointments;
    QTime m_first;
    int m_slotMinutes = 30;
};

} // namespace clinora
