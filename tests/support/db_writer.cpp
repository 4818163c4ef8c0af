// A second workstation for tests: writes to a data folder's database (or a med.mdb) from
// another process.
//   db_writer <folder|med.mdb> insert <name>   adds a patient and exits
//   db_writer <folder|med.mdb> hold <ms>       adds a patient inside a transaction held for <ms>
//   db_writer <folder|med.mdb> exec <statement> runs one statement and exits
//   db_writer <folder|med.mdb> lock <ms>       keeps everyone else out, readers too, for <ms>
// On a server, a lock on the tables stands for the file's lock on the whole database.

#include "connection.h"
#include "errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    QTextStream out(stdout);
    try {
        const bool folder = QFileInfo(args[1]).isDir();
        QSqlDatabase db =
            folder ? clinora::openConnection(clinora::databaseLocation(args[1]), "writer")
                   : clinora::openConnection(args[1], "writer");
        QSqlQuery query(db);
        if (args[2] == "exec") {
            if (!query.exec(args[3]))
                return 4;
            out << "done" << Qt::endl;
            return 0;
        }
        const bool server = clinora::onServer(db);
        if (args[2] == "lock") {
            if (!query.exec(server ? "BEGIN" : "BEGIN EXCLUSIVE"))
                return 3;
            if (server && !query.exec("LOCK TABLE Usuarios, Pacientes, Consultas, Exames, clinica "
                                      "IN ACCESS EXCLUSIVE MODE"))
                return 3;
            out << "locked" << Qt::endl;
            QThread::msleep(args[3].toULong());
            query.exec("ROLLBACK");
            out << "done" << Qt::endl;
            return 0;
        }
        const bool hold = args[2] == "hold";
        if (hold && !query.exec(server ? "BEGIN" : "BEGIN IMMEDIATE"))
            return 3;
        if (hold && server && !query.exec("LOCK TABLE Pacientes IN EXCLUSIVE MODE"))
            return 3;
        query.prepare("INSERT INTO Pacientes (nome) VALUES (?)");
        query.addBindValue(hold ? QString("Segurado") : args[3]);
        if (!query.exec())
            return 4;
        if (hold) {
            out << "locked" << Qt::endl;
            QThread::msleep(args[3].toULong());
            // Said before the lock goes, so that whoever waited for it has read this by then.
            out << "committing" << Qt::endl;
            if (!query.exec("COMMIT"))
                return 5;
        }
    } catch (const clinora::Error &error) {
        QTextStream(stderr) << error.message() << Qt::endl;
        return 1;
    }
    out << "done" << Qt::endl;
    return 0;
}
