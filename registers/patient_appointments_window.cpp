/*
 * Shows one patient's appointments in a coloured, read-only table. The constructor does all the
 * work: it builds the controls, reads the professionals and the appointments through the shared
 * connection, and fills one row per appointment. The table is a snapshot taken at that moment and
 * is not refreshed while the window is open.
 */
#include "patient_appointments_window.h"

#include "agenda.h"
#include "appointment_status_colour.h"
#include "data_module.h"
#include "guarded.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace clinora {

PatientAppointmentsWindow::PatientAppointmentsWindow(QWidget *owner, int patientCode,
                                                     const QString &patientName)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Agendamentos do paciente"));
    Paciente = new QLabel(patientName, this);
    Paciente->setFont(QFont(font().family(), font().pointSize() + 2, QFont::Bold));
    // The order of these seven columns must match the order of the texts list built for each row
    // below.
    Lista = new QTableWidget(0, 7, this);
    Lista->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Hora"),
                                      QStringLiteral("Profissional"), QStringLiteral("Tipo"),
                                      QStringLiteral("Plano"), QStringLiteral("Situação"),
                                      QStringLiteral("Observação")});
    Lista->horizontalHeader()->setStretchLastSection(true);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    BtnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnFechar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Paciente);
    layout->addWidget(Lista, 1);
    layout->addLayout(buttons);
    resize(820, 420);
    connectGuarded(BtnFechar, &QPushButton::clicked, this, [this] { accept(); });

    Connection &connection = *Dm2->ADOConnection1;
    // Appointments carry a professional's code, so the names are collected once for lookup. A code
    // that is not in the list yields an empty cell.
    QHash<int, QString> names;
    for (const Professional &professional : professionals(connection))
        names.insert(professional.code, professional.name);
    const QList<Appointment> appointments = patientAppointments(connection, patientCode);
    // The rows must exist before setItem is called, as QTableWidget ignores items placed outside
    // its size.
    Lista->setRowCount(int(appointments.size()));
    for (int row = 0; row < appointments.size(); ++row) {
        const Appointment &appointment = appointments[row];
        // A copy for display: " (encaixe)" is appended to it for a fit-in, while
        // appointment.status stays as stored for choosing the colour.
        QString status = appointment.status;
        if (appointment.fitIn)
            status += QStringLiteral(" (encaixe)");
        const QStringList texts{appointment.date.toString(QStringLiteral("dd/MM/yyyy")),
                                appointment.start.toString(QStringLiteral("HH:mm")),
                                names.value(appointment.professional),
                                appointment.kind,
                                appointment.plan,
                                status,
                                appointment.note};
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            // Uses the stored status, since the text with the suffix would match no known status
            // and get the default colour.
            item->setBackground(appointmentStatusColour(appointment.status));
            // The table takes ownership of the item, so nothing here deletes it.
            Lista->setItem(row, column, item);
        }
    }
    // Done after the filling, because the widths are measured from the cells' contents.
    Lista->resizeColumnsToContents();
}

} // namespace clinora
