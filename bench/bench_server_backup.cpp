// Backup and restore of a register kept on a PostgreSQL server: a generated register of about
// the size asked for (consultations and exam files, half each), backed up into an archive and
// restored from it into the same server. Each scenario runs in a child process of its own, so
// that its peak memory is its own: the first run, then the warm ones (min / median / max).
// Usage: CLINORA_BENCH_SERVER="host=... user=... dbname=postgres" bench_server_backup [runs] [MB]

#include "archive.h"
#include "backup_job.h"
#include "bench_support.h"
#include "connection.h"
#include "data_folder_restore.h"
#include "database_location.h"
#include "folders.h"
#include "server_restore.h"
#include "server_setup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace clinora;

namespace {
QTextStream out(stdout);
const QString BenchDatabase = QStringLiteral("clinora_bench_backup");

void run(const QString &server, const QString &statement)
{
    const QString name = QStringLiteral("bench");
    {
        QSqlQuery query(openServer(server, name));
        if (!query.exec(statement))
            qFatal("%s", qPrintable(query.lastError().text()));
    }
    closeConnection(name);
}

/// A fresh database holding the register: consultations of about 1 KB of text, and exam files
/// of 1 MB, each half of the size asked for.
void generate(const QString &maintenance, const QString &folder, int megabytes)
{
    run(maintenance, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(BenchDatabase));
    run(maintenance, QStringLiteral("CREATE DATABASE %1").arg(BenchDatabase));
    const QString server = withDatabase(maintenance, BenchDatabase);
    createServerDataFolder(folder, server);
    const int consultations = megabytes * 512;
    const int files = megabytes / 2;
    run(server, QStringLiteral("INSERT INTO Pacientes (nome, cidade, nascimento) SELECT "
                               "'Paciente ' || n, 'Recife', '1960-01-01' FROM "
                               "generate_series(1, %1) AS n")
                    .arg(consultations / 10));
    run(server, QStringLiteral("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Prontuario, Hora, "
                               "Valor) SELECT DATE '2010-01-01' + n % 5000, 1, n % %1 + 1, "
                               "repeat('paciente refere dor ' || n || ' ', 40), '10:30', 150 "
                               "FROM generate_series(1, %2) AS n")
                    .arg(consultations / 10)
                    .arg(consultations));
    run(server, QStringLiteral("INSERT INTO Exames (nome, arquivo, cod_paciente) SELECT 'exame', "
                               "n || '.pdf', n FROM generate_series(1, %1) AS n")
                    .arg(files));
    run(server, QStringLiteral("INSERT INTO arquivos_exames SELECT n || '.pdf', "
                               "decode(repeat(md5(n::text), 32768), 'hex') FROM "
                               "generate_series(1, %1) AS n")
                    .arg(files));
}

void backUp(const QString &folder, const QString &archive)
{
    QFile::remove(archive);
    BackupJob job(folder, archive);
    if (!job.run())
        qFatal("%s", qPrintable(job.errorText()));
}

void restoreArchive(const QString &folder, const QString &archive)
{
    restore::ServerRestore server(databaseLocation(folder).server);
    restore::DataFolderRestore restore(folder);
    ZipArchive zip;
    zip.setShowErrors(false);
    zip.setZipFileName(archive);
    zip.FSpecArgs().append(QStringLiteral("*.*"));
    zip.setExtrOverWrite(true);
    if (!restore.stage(zip))
        qFatal("the archive could not be extracted");
    restore.check();
    server.load(restore.stagedDatabase(), restore.stagedExamFiles(),
                joinPath(folder, QStringLiteral("med.old")));
}

/// One scenario in this process: its runs, their times, and the process's peak memory.
void measure(const QString &scenario, const QString &folder, const QString &archive, int runs)
{
    std::vector<double> warm;
    double first = 0;
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (scenario == u"backup")
            backUp(folder, archive);
        else
            restoreArchive(folder, archive);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (i == 0)
            first = seconds;
        else
            warm.push_back(seconds);
    }
    out << scenario << ": first " << QString::number(first, 'f', 2) << " s, warm "
        << bench::spread(warm, 2) << " s, peak memory " << bench::statusKb("VmHWM") / 1024 << " MB"
        << Qt::endl;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString maintenance = qEnvironmentVariable("CLINORA_BENCH_SERVER");
    if (maintenance.isEmpty()) {
        out << "CLINORA_BENCH_SERVER names no server" << Qt::endl;
        return 2;
    }
    const QStringList args = app.arguments();
    if (args.size() > 1 && (args[1] == u"backup" || args[1] == u"restore")) {
        measure(args[1], args[2], args[3], args[4].toInt());
        return 0;
    }
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;
    const int megabytes = args.size() > 2 ? std::max(2, args[2].toInt()) : 200;
    QTemporaryDir folder;
    generate(maintenance, folder.path(), megabytes);
    const QString archive = joinPath(folder.path(), QStringLiteral("backup.zip"));
    out << "register of about " << megabytes << " MB; " << runs << " warm runs each" << Qt::endl;
    bench::runEachInAChild({QStringLiteral("backup")},
                           {folder.path(), archive, QString::number(runs)});
    out << "archive: " << QFileInfo(archive).size() / (qint64(1) << 20) << " MB" << Qt::endl;
    bench::runEachInAChild({QStringLiteral("restore")},
                           {folder.path(), archive, QString::number(runs)});
    run(maintenance, QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(BenchDatabase));
    return 0;
}
