// A second workstation for the appointment book's tests: books, from another process, the same
// slots that the test books.
//   agenda_booker <folder> <professional> <yyyy-MM-dd> <count>
// Says "pronto" once connected, waits for a line, then tries the day's first <count> slots of
// 30 minutes from 08:00, and answers with one character a slot: 1 booked, 0 refused as taken.
// Any other failure is told as "erro <message>".

#include "agenda.h"
#include "connection.h"
#include "database_location.h"
#include "errors.h"

#include <QCoreApplication>
#include <QTextStream>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    QTextStream out(stdout);
    try {
        clinora::Connection connection(QStringLiteral("booker"));
        connection.setLocation(clinora::databaseLocation(args[1]));
        connection.connect();
        out << "pronto" << Qt::endl;
        std::string line;
        std::getline(std::cin, line);
        clinora::Appointment appointment;
        appointment.professional = args[2].toInt();
        appointment.date = QDate::fromString(args[3], Qt::ISODate);
        appointment.name = QStringLiteral("Outra estação");
        QString results;
        for (int slot = 0; slot < args[4].toInt(); ++slot) {
            appointment.start = QTime(8, 0).addSecs(slot * 30 * 60);
            try {
                clinora::bookAppointment(connection, appointment, 1);
                results += u'1';
            } catch (const clinora::AppointmentOverlap &) {
                results += u'0';
            }
        }
        out << results << Qt::endl;
    } catch (const clinora::Error &error) {
        out << "erro " << error.message() << Qt::endl;
        return 1;
    }
    return 0;
}
