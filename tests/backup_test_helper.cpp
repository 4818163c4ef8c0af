// A second process for the backup and restore tests:
//   backup_test_helper lock <data folder> [program [arguments]]
//                                              holds the data folder's lock shared, as a running
//                                              clinodesk does, until its standard input closes;
//                                              with a program, starts it (detached)
//                                              while holding the lock and prints its process id;
//   backup_test_helper write <med.mdb> <count>  commits <count> transactions, each a patient and
//                                              a consultation of that patient, printing the
//                                              patient's code after each commit, with a short
//                                              pause between commits.

#include "connection.h"
#include "data_folder_lock.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {
int holdLock(const QString &folder, const QStringList &program)
{
    clinora::DataFolderLock lock(folder);
    QTextStream out(stdout);
    out << (lock.tryLockShared() ? "locked" : "busy");
    qint64 pid = 0;
    if (!program.isEmpty() &&
        QProcess::startDetached(program.first(), program.mid(1), QString(), &pid))
        out << " " << pid;
    out << Qt::endl;
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

int write(const QString &database, int count)
{
    QSqlDatabase db = clinora::openConnection(database, QStringLiteral("writer"));
    QSqlQuery query(db);
    QTextStream out(stdout);
    const QString note = QString(4000, QLatin1Char('n'));
    for (int i = 0; i < count; ++i) {
        db.transaction();
        query.prepare(QStringLiteral("INSERT INTO Pacientes (nome) VALUES (:nome)"));
        query.bindValue(QStringLiteral(":nome"), QStringLiteral("Escritor %1").arg(i));
        if (!query.exec())
            return 2;
        const qlonglong patient = query.lastInsertId().toLongLong();
        query.prepare(QStringLiteral("INSERT INTO Consultas (Cod_pac, Anamnese) VALUES (:pac, "
                                     ":texto)"));
        query.bindValue(QStringLiteral(":pac"), patient);
        query.bindValue(QStringLiteral(":texto"), note);
        if (!query.exec() || !db.commit())
            return 3;
        out << patient << Qt::endl;
        // A workstation saves now and then, not without pause: a reader gets its turn between
        // commits, as it would in a clinic.
        QThread::msleep(2);
    }
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("lock"))
        return holdLock(args[2], args.mid(3));
    if (args.size() == 4 && args[1] == QLatin1String("write"))
        return write(args[2], args[3].toInt());
    return 1;
}
