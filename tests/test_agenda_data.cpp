/*
 * Exercises the appointment book on a database: holidays, booking and overlap, status changes,
 * working hours, the search for a free slot, and the carrying of the book between files and
 * servers. Each test starts on a fresh data folder with two professionals, the administrator (user
 * 1) and Dra. Ana, and with the clock held at 07:45 on Monday, 4 January 2027. Bookings mostly go
 * through small helpers that build a request and turn a refusal into text. Results are read back
 * through the book's own functions and also by direct SQL, so what is stored is checked as well as
 * what is reported.
 */
#include "agenda.h"
#include "agenda_schema.h"
#include "brazilian_holidays.h"
#include "clock.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "errors.h"
#include "server_setup.h"
#include "server_snapshot.h"
#include "snapshot.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "test_server.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace clinora;

namespace {
// A Monday.
const QDate Monday(2027, 1, 4);

// Leaves the end unset: the booking works it out from slotCount and the professional's slot
// length. With slots of 30 minutes, 09:00 and two slots end at 10:00.
Appointment at(int professional, const QDate &date, const QTime &start, int slotCount = 1,
               bool fitIn = false)
{
    Appointment appointment;
    appointment.professional = professional;
    appointment.date = date;
    appointment.start = start;
    appointment.slotCount = slotCount;
    appointment.fitIn = fitIn;
    appointment.name = QStringLiteral("Maria Antônia");
    appointment.telephone = QStringLiteral("(11) 3333-4444");
    appointment.kind = QStringLiteral("consulta");
    return appointment;
}

// Books as user 1 and gives the outcome as text to compare: empty when booked, "ocupado" for an
// overlap, the message for another database error. It is no dry run: an empty answer means the row
// is now in the book and counts in what the test does next.
QString refusal(Connection &connection, const Appointment &appointment)
{
    try {
        bookAppointment(connection, appointment, 1);
    } catch (const AppointmentOverlap &) {
        return QStringLiteral("ocupado");
    } catch (const DatabaseError &error) {
        return error.message();
    }
    return {};
}
} // namespace

/// The appointment book's operations on the database, on the file and on a server.
class TestAgendaData : public QObject {
    Q_OBJECT

    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<Connection> m_connection;
    // The code the database gave Dra. Ana, read back by init.
    int m_ana = 0;

    Connection &connection() { return *m_connection; }

    // Opens the connection the book's functions use, apart from the folder's own that exec and
    // scalar go through. Connecting also creates the book's tables where they are missing, which
    // anOlderDatabaseGetsTheBook relies on when it calls this a second time.
    void connectAgain()
    {
        m_connection = std::make_unique<Connection>(QStringLiteral("agenda-test"));
        m_connection->setLocation(m_folder->location());
        m_connection->connect();
    }

private slots:
    void init()
    {
        m_globals.emplace();
        // Held still so that the moments written to the history can be compared exactly.
        setClock([] { return QDateTime(Monday, QTime(7, 45)); });
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->exec("INSERT INTO Usuarios (nome, nivel, medico) VALUES ('ana', 2, 'Dra. Ana')");
        m_ana = m_folder->scalar("SELECT cod FROM Usuarios WHERE nome = 'ana'").toInt();
        connectAgain();
    }
    void cleanup()
    {
        // The connection goes before the folder that holds its database.
        m_connection.reset();
        m_folder.reset();
        m_globals.reset();
    }

    // Good Friday is two days before Easter and Corpus Christi sixty days after it: 28/03/2027
    // gives 26/03 and 27/05. The row for 2038 has Easter on 25 April, the latest date it can fall
    // on.
    void easterAndTheHolidaysItMoves_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("easter");
        QTest::addColumn<QDate>("goodFriday");
        QTest::addColumn<QDate>("corpusChristi");
        QTest::newRow("2000") << 2000 << QDate(2000, 4, 23) << QDate(2000, 4, 21)
                              << QDate(2000, 6, 22);
        QTest::newRow("2019") << 2019 << QDate(2019, 4, 21) << QDate(2019, 4, 19)
                              << QDate(2019, 6, 20);
        QTest::newRow("2024") << 2024 << QDate(2024, 3, 31) << QDate(2024, 3, 29)
                              << QDate(2024, 5, 30);
        QTest::newRow("2027") << 2027 << QDate(2027, 3, 28) << QDate(2027, 3, 26)
                              << QDate(2027, 5, 27);
        QTest::newRow("2038") << 2038 << QDate(2038, 4, 25) << QDate(2038, 4, 23)
                              << QDate(2038, 6, 24);
    }
    void easterAndTheHolidaysItMoves()
    {
        QFETCH(int, year);
        QFETCH(QDate, easter);
        QFETCH(QDate, goodFriday);
        QFETCH(QDate, corpusChristi);
        QCOMPARE(easterSunday(year), easter);
        // Only the end is compared because a day with two holidays has both names: in 2000 Good
        // Friday fell on 21 April, and the name starts with "Tiradentes / ".
        QVERIFY(holidayOn(goodFriday).name.endsWith("Paixão de Cristo"));
        QVERIFY(!holidayOn(goodFriday).optional);
        QCOMPARE(holidayOn(corpusChristi).name, "Corpus Christi");
        QVERIFY(holidayOn(corpusChristi).optional);
        // Carnival is the Tuesday 47 days before Easter, so 28/03/2027 gives 09/02/2027.
        QCOMPARE(holidayOn(easter.addDays(-47)).name, "Carnaval");
        QVERIFY(holidayOn(easter.addDays(-1)).name.isEmpty());
    }

    void fixedHolidays()
    {
        QStringList days;
        // Optional days, such as Carnaval and Corpus Christi, are left out. Comparing the whole
        // list also fixes its order by date and shows that Good Friday takes its place among the
        // fixed days.
        for (const Holiday &holiday : brazilianHolidays(2027)) {
            if (!holiday.optional)
                days << holiday.date.toString("dd/MM ") + holiday.name;
        }
        QCOMPARE(days, QStringList(
                           {"01/01 Confraternização Universal", "26/03 Paixão de Cristo",
                            "21/04 Tiradentes", "01/05 Dia do Trabalho",
                            "07/09 Independência do Brasil", "12/10 Nossa Senhora Aparecida",
                            "02/11 Finados", "15/11 Proclamação da República",
                            "20/11 Dia Nacional de Zumbi e da Consciência Negra", "25/12 Natal"}));
        QCOMPARE(holidayOn(QDate(2000, 4, 21)).name, "Tiradentes / Paixão de Cristo");
        // A national holiday only from 2024 on.
        QVERIFY(holidayOn(QDate(2023, 11, 20)).name.isEmpty());
    }

    void professionalsAreTheUsersWithAProfessionalName()
    {
        // An empty medico marks a user who sees no patients, so the receptionist must be missing
        // from the list below.
        m_folder->exec("INSERT INTO Usuarios (nome, nivel, medico) VALUES ('recepcao', 2, '')");
        QStringList names;
        for (const Professional &each : professionals(connection()))
            names << each.name;
        QCOMPARE(names, QStringList({"Administrador", "Dra. Ana"}));
    }

    void bookingKeepsTheRowAndItsFirstStatus()
    {
        const int code = bookAppointment(connection(), at(m_ana, Monday, QTime(9, 0), 2), 1);
        const std::optional<Appointment> booked = appointment(connection(), code);
        QVERIFY(booked);
        QCOMPARE(booked->name, "Maria Antônia");
        QCOMPARE(booked->telephone, "(11) 3333-4444");
        QCOMPARE(booked->start, QTime(9, 0));
        QCOMPARE(booked->end, QTime(10, 0));
        QCOMPARE(booked->status, AppointmentStatus::Scheduled);
        // Read as stored: the date in ISO form and the times as HH:mm. The tests that insert rows
        // by hand write the same form.
        QCOMPARE(m_folder->scalar(QString("SELECT data || ' ' || hora || '-' || hora_fim FROM "
                                          "Agendamentos WHERE cod = %1")
                                      .arg(code)),
                 "2027-01-04 09:00-10:00");
        // Booking writes the first history entry itself, under the user passed to it, here 1, and
        // with the time of the held clock.
        const QList<StatusChange> history = statusHistory(connection(), code);
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].to, AppointmentStatus::Scheduled);
        QCOMPARE(history[0].userName, "admin");
        QCOMPARE(history[0].moment, QDateTime(Monday, QTime(7, 45)));
    }

    // In the professional column 0 means Dra. Ana and 1 the administrator. Qt calls this function
    // before init, when Ana's code has not been read yet, so the test translates the column.
    // Periods include their start and not their end: 08:30-09:00 and 10:00-10:30 only touch
    // 09:00-10:00 and are accepted, while four slots from 08:30 run to 10:30 and cover it.
    void overlapIsRefusedByTheDatabase_data()
    {
        QTest::addColumn<int>("professional");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<bool>("fitIn");
        QTest::addColumn<QString>("expected");
        // Against 09:00-10:00 of Dra. Ana.
        QTest::newRow("same time") << 0 << QTime(9, 0) << 1 << false << "ocupado";
        QTest::newRow("starts inside") << 0 << QTime(9, 30) << 2 << false << "ocupado";
        QTest::newRow("covers it") << 0 << QTime(8, 30) << 4 << false << "ocupado";
        QTest::newRow("ends as it starts") << 0 << QTime(8, 30) << 1 << false << "";
        QTest::newRow("starts as it ends") << 0 << QTime(10, 0) << 1 << false << "";
        QTest::newRow("fit-in") << 0 << QTime(9, 0) << 1 << true << "";
        QTest::newRow("other professional") << 1 << QTime(9, 0) << 1 << false << "";
    }
    void overlapIsRefusedByTheDatabase()
    {
        QFETCH(int, professional);
        QFETCH(QTime, start);
        QFETCH(int, slotCount);
        QFETCH(bool, fitIn);
        QFETCH(QString, expected);
        bookAppointment(connection(), at(m_ana, Monday, QTime(9, 0), 2), 1);
        const int who = professional == 0 ? m_ana : 1;
        QCOMPARE(refusal(connection(), at(who, Monday, start, slotCount, fitIn)), expected);
        // A refused booking must leave nothing behind, neither the appointment nor a history
        // entry, so both tables still hold only the first one. An accepted booking adds one row to
        // each.
        const QString count = expected.isEmpty() ? "2" : "1";
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Agendamentos"), count);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Agendamentos_historico"), count);
    }

    void overlapIsRefusedWrittenByHand()
    {
        // Not only the program's operations: any writer meets the rule.
        m_folder->exec(QString("INSERT INTO Agendamentos (cod_med, nome, data, hora, hora_fim) "
                               "VALUES (%1, 'A', '2027-01-04', '09:00', '09:30')")
                           .arg(m_ana));
        // A query of its own, since the statement is expected to fail and its error is looked at:
        // 09:15-09:45 cuts into 09:00-09:30, and the database must answer with the overlap text.
        QSqlQuery query(m_folder->database());
        QVERIFY(!query.exec(QString("INSERT INTO Agendamentos (cod_med, nome, data, hora, "
                                    "hora_fim) VALUES (%1, 'B', '2027-01-04', '09:15', '09:45')")
                                .arg(m_ana)));
        QVERIFY2(query.lastError().text().contains(agendaOverlapText()),
                 qPrintable(query.lastError().text()));
        // Moving an appointment onto another is refused as well.
        m_folder->exec(QString("INSERT INTO Agendamentos (cod_med, nome, data, hora, hora_fim) "
                               "VALUES (%1, 'C', '2027-01-04', '10:00', '10:30')")
                           .arg(m_ana));
        QVERIFY(!query.exec("UPDATE Agendamentos SET hora = '09:00', hora_fim = '09:30' WHERE "
                            "nome = 'C'"));
    }

    void aCancelledAppointmentFreesItsTime()
    {
        const int code = bookAppointment(connection(), at(m_ana, Monday, QTime(9, 0)), 1);
        changeAppointmentStatus(connection(), code, AppointmentStatus::Scheduled,
                                AppointmentStatus::Cancelled, 1, "Pelo paciente: viagem");
        // An empty refusal means this second booking was made, so the day now holds two
        // appointments at 09:00, one of them cancelled.
        QCOMPARE(refusal(connection(), at(m_ana, Monday, QTime(9, 0))), QString());
        // Nothing is deleted: the cancelled one stays, with its reason.
        QCOMPARE(appointmentsOfDay(connection(), Monday).size(), 2);
        QCOMPARE(statusHistory(connection(), code).last().reason, "Pelo paciente: viagem");
    }

    // Dra. Ana keeps the default week here, Monday to Friday from 08:00 to 18:00 in slots of 30
    // minutes. So 07:30 starts too early, and 17:45 would run to 18:15. A national holiday closes
    // the book, while an optional one such as Carnaval does not.
    void outsideTheBookNeedsAFitIn_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QString>("expected");
        const QString fitIn = " Para marcar assim mesmo, marque-o como encaixe.";
        const QString outside = "O horário está fora do horário de atendimento do profissional.";
        QTest::newRow("before hours") << Monday << QTime(7, 30) << outside + fitIn;
        QTest::newRow("past the end") << Monday << QTime(17, 45) << outside + fitIn;
        QTest::newRow("Sunday") << Monday.addDays(-1) << QTime(9, 0) << outside + fitIn;
        QTest::newRow("blocked") << Monday << QTime(12, 30)
                                 << "O horário está bloqueado na agenda (Almoço)." + fitIn;
        QTest::newRow("Good Friday") << QDate(2027, 3, 26) << QTime(9, 0)
                                     << "26/03/2027 é feriado (Paixão de Cristo)." + fitIn;
        QTest::newRow("Carnaval is optional") << QDate(2027, 2, 9) << QTime(9, 0) << "";
    }
    void outsideTheBookNeedsAFitIn()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, start);
        QFETCH(QString, expected);
        // Added for each row, though only the one at 12:30 on Monday meets it.
        addBlockedPeriod(connection(), {0, m_ana, QDateTime(Monday, QTime(12, 0)),
                                        QDateTime(Monday, QTime(13, 0)), "Almoço"});
        QCOMPARE(refusal(connection(), at(m_ana, date, start)), expected);
        // A fit-in passes each of these limits. In the Carnaval row it also shares 09:00 with the
        // appointment the line above has just booked.
        QCOMPARE(refusal(connection(), at(m_ana, date, start, 1, true)), QString());
    }

    // The status before the new one is what the caller last saw. A change is made only while the
    // database still holds that status, so two workstations cannot overwrite each other's changes
    // unnoticed.
    void statusChangesKeepWhoWhenAndWhy()
    {
        const int code = bookAppointment(connection(), at(m_ana, Monday, QTime(9, 0)), 1);
        // Moved on from 07:45 so that the arrival time can be told from the time of booking.
        setClock([] { return QDateTime(Monday, QTime(8, 52)); });
        changeAppointmentStatus(connection(), code, AppointmentStatus::Scheduled,
                                AppointmentStatus::Arrived, m_ana);
        QCOMPARE(appointment(connection(), code)->arrival, QTime(8, 52));
        const QList<StatusChange> history = statusHistory(connection(), code);
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[1].from, AppointmentStatus::Scheduled);
        QCOMPARE(history[1].to, AppointmentStatus::Arrived);
        QCOMPARE(history[1].userName, "ana");
        // Another workstation read it before the arrival: its change is refused.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, changeAppointmentStatus(connection(), code, AppointmentStatus::Scheduled,
                                                   AppointmentStatus::Confirmed, 1));
        QCOMPARE(appointment(connection(), code)->status, AppointmentStatus::Arrived);
        // A cancellation says why.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, changeAppointmentStatus(connection(), code, AppointmentStatus::Arrived,
                                                   AppointmentStatus::Cancelled, 1, " "));
        // Still the booking and the arrival: neither refused change left an entry. The reason
        // given above was a single space, which counts as none.
        QCOMPARE(statusHistory(connection(), code).size(), 2);
    }

    void theConsultationClosesTheAppointment()
    {
        const int code = bookAppointment(connection(), at(m_ana, Monday, QTime(9, 0)), 1);
        m_folder->exec("INSERT INTO Pacientes (nome, tel) VALUES ('Maria Antônia', '3333')");
        // The database numbers the patient, so the highest number is that of the row just
        // inserted.
        const int patient = m_folder->scalar("SELECT max(inscricao) FROM Pacientes").toInt();
        assignPatient(connection(), code, patient, 1);
        changeAppointmentStatus(connection(), code, AppointmentStatus::Scheduled,
                                AppointmentStatus::InService, m_ana);
        // This both stores the consultation's number and moves the appointment from in service to
        // attended, with no separate status change. The refusal at the end shows that an attended
        // appointment can no longer be marked as missed.
        recordConsultation(connection(), code, 77, m_ana);
        const Appointment done = *appointment(connection(), code);
        QCOMPARE(done.patient, patient);
        QCOMPARE(done.consultation, 77);
        QCOMPARE(done.status, AppointmentStatus::Attended);
        QCOMPARE(patientAppointments(connection(), patient).size(), 1);
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, changeAppointmentStatus(connection(), code, AppointmentStatus::Attended,
                                                   AppointmentStatus::Missed, 1));
    }

    void aPatientsAppointmentsLatestFirst()
    {
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('José')");
        const int patient = m_folder->scalar("SELECT max(inscricao) FROM Pacientes").toInt();
        // Booked out of order, a week before, a week after and then the day itself, so that the
        // order read back must come from the query and not from the order of insertion.
        for (const QDate &date : {Monday.addDays(-7), Monday.addDays(7), Monday}) {
            Appointment booked = at(m_ana, date, QTime(9, 0));
            booked.patient = patient;
            // With a patient linked and no name typed, the name read back has to come from the
            // patient's record.
            booked.name.clear();
            bookAppointment(connection(), booked, 1);
        }
        // Linked to no patient, so it must not appear in the patient's list.
        bookAppointment(connection(), at(m_ana, Monday, QTime(10, 0)), 1);
        QList<QDate> dates;
        for (const Appointment &each : patientAppointments(connection(), patient)) {
            dates << each.date;
            QCOMPARE(each.name, "José");
        }
        QCOMPARE(dates, QList<QDate>({Monday.addDays(7), Monday, Monday.addDays(-7)}));
    }

    // Ana's week is cut down to two slots on Monday, 08:00 and 08:30, and three of 20 minutes on
    // Wednesday from 14:00. Each step then takes away what the search found before, so the answer
    // moves from Monday to Wednesday and on to the Monday after.
    void nextFreeSlotSkipsWhatIsTaken()
    {
        setWorkingHours(connection(), m_ana,
                        {{1, QTime(8, 0), QTime(9, 0), 30}, {3, QTime(14, 0), QTime(15, 0), 20}});
        bookAppointment(connection(), at(m_ana, Monday, QTime(8, 0)), 1);
        bookAppointment(connection(), at(m_ana, Monday, QTime(8, 30), 1, true), 1);
        std::optional<FreeSlot> free =
            nextFreeSlot(connection(), m_ana, QDateTime(Monday, QTime(7, 0)));
        QVERIFY(free);
        // The fit-in holds no slot.
        QCOMPARE(free->start, QTime(8, 30));
        bookAppointment(connection(), at(m_ana, Monday, QTime(8, 30)), 1);
        // Asks for two slots in a row. Monday has none left, so the search goes on to Wednesday,
        // where 14:00-14:40 is free.
        free = nextFreeSlot(connection(), m_ana, QDateTime(Monday, QTime(7, 0)), 2);
        QCOMPARE(free->date, Monday.addDays(2));
        QCOMPARE(free->start, QTime(14, 0));
        // Professional 0 in a blocked period stands for everyone. This one runs from midnight to
        // midnight over the whole Wednesday, so the next opening is Monday, 11 January, at 08:00.
        addBlockedPeriod(connection(), {0, 0, QDateTime(Monday.addDays(2), QTime(0, 0)),
                                        QDateTime(Monday.addDays(3), QTime(0, 0)), "Férias"});
        free = nextFreeSlot(connection(), m_ana, QDateTime(Monday, QTime(7, 0)));
        QCOMPARE(free->date, Monday.addDays(7));
        QCOMPARE(free->start, QTime(8, 0));
        // Of any professional: the administrator's default week is free this morning.
        free = nextFreeSlot(connection(), 0, QDateTime(Monday, QTime(10, 10)));
        // Ana's Monday ended at 09:00, so the administrator is the one found. A search from 10:10
        // starts at the next slot boundary, 10:30, and not at the minute asked for.
        QCOMPARE(free->professional, 1);
        QCOMPARE(free->start, QTime(10, 30));
    }

    void workingHoursDefaultAndReplace()
    {
        // No hours have been set for Ana yet, so this is the default week of five days, from
        // Monday (weekday 1).
        QList<WorkingDay> week = workingHours(connection(), m_ana);
        QCOMPARE(week.size(), 5);
        QCOMPARE(week[0].weekday, 1);
        QCOMPARE(week[0].start, QTime(8, 0));
        QCOMPARE(week[0].end, QTime(18, 0));
        QCOMPARE(week[0].slotMinutes, 30);
        // Setting the hours replaces the whole week: one Saturday entry leaves one day and not
        // six.
        setWorkingHours(connection(), m_ana, {{6, QTime(8, 0), QTime(12, 0), 15}});
        week = workingHours(connection(), m_ana);
        QCOMPARE(week.size(), 1);
        QCOMPARE(week[0].slotMinutes, 15);
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            setWorkingHours(connection(), m_ana, {{2, QTime(12, 0), QTime(8, 0), 30}}));
        // The refused week, ending before it starts, must leave the earlier one whole, Saturday
        // included.
        QCOMPARE(workingHours(connection(), m_ana).size(), 1);
    }

    void anOlderDatabaseGetsTheBook()
    {
        bookAppointment(connection(), at(m_ana, Monday, QTime(9, 0)), 1);
        // Closed first, so that the book's connection is not open while its tables are dropped.
        m_connection.reset();
        // As an earlier version left it: the register alone.
        for (const QString &table : agendaTables())
            m_folder->exec("DROP TABLE " + table);
        // Dropping a table in PostgreSQL takes its triggers along but leaves the function they
        // call, so the function is dropped by itself.
        if (m_folder->onServer())
            m_folder->exec("DROP FUNCTION clinora_agenda_conflito()");
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Usuarios"), "2");
        connectAgain();
        QCOMPARE(appointmentsOfDay(connection(), Monday).size(), 0);
        bookAppointment(connection(), at(m_ana, Monday, QTime(9, 0)), 1);
        // The overlap rule has to come back with the tables, and the count below shows that the
        // users were left alone.
        QCOMPARE(refusal(connection(), at(m_ana, Monday, QTime(9, 0))), "ocupado");
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Usuarios"), "2");
    }

    void theBookTravelsWithTheRegister()
    {
        const int code = bookAppointment(connection(), at(m_ana, Monday, QTime(9, 0)), 1);
        changeAppointmentStatus(connection(), code, AppointmentStatus::Scheduled,
                                AppointmentStatus::Confirmed, 1);
        const QTemporaryDir copies;
        const QString copy = copies.filePath("med.mdb");
        const QString old = copies.filePath("antigo.mdb");
        // Either way the register ends up in one database file, so the checks that follow are the
        // same for both.
        if (m_folder->onServer())
            QVERIFY(copyServerRegister(m_folder->location().server, copy, {}, {}));
        else
            copyDatabase(m_folder->file("med.mdb"), copy);
        checkClinoraDatabaseFile(copy);
        // An archive made before the book: the register alone still passes the check.
        copyDatabase(copy, old);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "agenda-old");
            db.setDatabaseName(old);
            QVERIFY(db.open());
            QSqlQuery query(db);
            for (const QString &table : agendaTables())
                QVERIFY2(query.exec("DROP TABLE " + table), qPrintable(query.lastError().text()));
        }
        // The block above ends db and query first, as Qt requires before a connection is removed.
        QSqlDatabase::removeDatabase("agenda-old");
        checkClinoraDatabaseFile(old);
        if (!m_folder->onServer())
            return;
        // Into the server again, from the copy and from the earlier version's archive.
        QSqlDatabase server = m_folder->database();
        loadRegisterIntoServer(server, old, {});
        // Loading replaces what the server held: the appointment booked at the start is gone,
        // since the older archive brings no book, while the two users are there again.
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Agendamentos"), "0");
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Usuarios"), "2");
        loadRegisterIntoServer(server, copy, {});
        QCOMPARE(m_folder->scalar("SELECT situacao FROM Agendamentos"), "confirmado");
        // One entry for the booking and one for the confirmation: the history travels along with
        // the appointments.
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Agendamentos_historico"), "2");
        QCOMPARE(refusal(connection(), at(m_ana, Monday, QTime(9, 0))), "ocupado");
        // The numbering goes on past the rows brought back.
        QVERIFY(bookAppointment(connection(), at(m_ana, Monday, QTime(10, 0)), 1) > code);
    }

    // Builds a data folder with one appointment, imports it into an empty server database and
    // compares the book there. For the earlier version the book's tables are dropped from the
    // source before the import.
    void aFoldersRegisterImportedIntoAServer_data()
    {
        QTest::addColumn<bool>("earlierVersion");
        QTest::newRow("with the book") << false;
        QTest::newRow("of an earlier version") << true;
    }
    void aFoldersRegisterImportedIntoAServer()
    {
        QFETCH(bool, earlierVersion);
        if (testServer().isEmpty())
            QSKIP("a server's import");
        const QTemporaryDir source;
        createDataFolder(source.path());
        {
            // The block closes the source's connection before importDataFolder reads the folder.
            Connection file(QStringLiteral("agenda-import-source"));
            file.setLocation({databasePath(source.path()), {}});
            file.connect();
            Appointment booked = at(1, Monday, QTime(9, 0));
            bookAppointment(file, booked, 1);
            if (earlierVersion) {
                QSqlQuery query(file.database());
                for (const QString &table : agendaTables())
                    QVERIFY(query.exec("DROP TABLE " + table));
            }
        }
        const TestServerDatabase server;
        const QTemporaryDir target;
        importDataFolder(source.path(), target.path(), server.connection());
        Connection imported(QStringLiteral("agenda-import-target"));
        imported.setLocation({{}, server.connection()});
        imported.connect();
        QCOMPARE(appointmentsOfDay(imported, Monday).size(), earlierVersion ? 0 : 1);
        // The rule and the numbering hold on the server as on the file.
        QCOMPARE(refusal(imported, at(1, Monday, QTime(9, 0))), earlierVersion ? "" : "ocupado");
        // With the book brought over, both attempts meet the imported appointment. From an earlier
        // version the book arrives empty, so the first attempt books 09:00 and only this second
        // one is refused.
        QCOMPARE(refusal(imported, at(1, Monday, QTime(9, 0))), "ocupado");
        // Numbered past the rows brought over (a refused insert spends a number on a server).
        QVERIFY(bookAppointment(imported, at(1, Monday, QTime(10, 0)), 1) > 1);
    }

    // Races a second process for the same 16 slots, 08:00 to 16:00, well inside the default hours.
    // Each side notes a 1 for a slot it got and a 0 for one it lost, and the two strings must
    // differ at each position: equal digits would mean a slot booked twice or by nobody.
    void twoWorkstationsNeverBookOneSlotTwice()
    {
        constexpr int Slots = 16;
        QProcess other;
        // The other process's error output goes to the test's own, so only its answers are read
        // from standard output.
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(AGENDA_BOOKER, {m_folder->path(), QString::number(m_ana),
                                    Monday.toString(Qt::ISODate), QString::number(Slots)});
        QVERIFY(other.waitForReadyRead(30000));
        QCOMPARE(QString::fromUtf8(other.readLine()).trimmed(), "pronto");
        // Sent only after the other process has said it is ready, so that its start-up time does
        // not give this side a head start.
        other.write("ir\n");
        QString mine;
        for (int slot = 0; slot < Slots; ++slot) {
            const QString refused =
                refusal(connection(), at(m_ana, Monday, QTime(8, 0).addSecs(slot * 30 * 60)));
            // Only an overlap may refuse a slot; another error, such as a locked database, fails
            // the test instead of counting as a lost slot.
            QVERIFY2(refused.isEmpty() || refused == "ocupado", qPrintable(refused));
            mine += refused.isEmpty() ? u'1' : u'0';
        }
        QVERIFY(other.waitForFinished(60000));
        // The "pronto" line was read before, so what is left is the line of digits.
        const QString theirs = QString::fromUtf8(other.readAllStandardOutput()).trimmed();
        QCOMPARE(theirs.size(), Slots);
        for (int slot = 0; slot < Slots; ++slot)
            QVERIFY2(mine[slot] != theirs[slot], qPrintable(mine + " / " + theirs));
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Agendamentos"), QString::number(Slots));
    }
};

// Runs without a graphical application object, as no window is opened here.
QTEST_GUILESS_MAIN(TestAgendaData)
#include "test_agenda_data.moc"
