// Backup and restore of a generated database of about 200 MB, side by side with zip -9 and unzip
// on the same file. Usage: bench_backup [runs] [megabytes]

#include "backup_window.h"
#include "clock.h"
#include "data_folder_setup.h"
#include "folders.h"
#include "restore_window.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace clinora;

namespace {
// Shared by the helpers and main. Qt::endl flushes, so a line appears before the long step that
// follows it.
QTextStream out(stdout);

// text() draws from this list with repetition, so the generated notes repeat words and compress
// well. Accented words take more bytes than letters in UTF-8.
const QStringList Words = {
    QStringLiteral("paciente"),    QStringLiteral("refere"),
    QStringLiteral("dor"),         QStringLiteral("abdominal"),
    QStringLiteral("há"),          QStringLiteral("três"),
    QStringLiteral("dias"),        QStringLiteral("febre"),
    QStringLiteral("nega"),        QStringLiteral("vômitos"),
    QStringLiteral("pressão"),     QStringLiteral("arterial"),
    QStringLiteral("normal"),      QStringLiteral("ausculta"),
    QStringLiteral("pulmonar"),    QStringLiteral("sem"),
    QStringLiteral("alterações"),  QStringLiteral("uso"),
    QStringLiteral("contínuo"),    QStringLiteral("de"),
    QStringLiteral("losartana"),   QStringLiteral("50mg"),
    QStringLiteral("ao"),          QStringLiteral("dia"),
    QStringLiteral("tomar"),       QStringLiteral("comprimido"),
    QStringLiteral("a"),           QStringLiteral("cada"),
    QStringLiteral("8"),           QStringLiteral("horas"),
    QStringLiteral("por"),         QStringLiteral("7"),
    QStringLiteral("retorno"),     QStringLiteral("em"),
    QStringLiteral("30"),          QStringLiteral("exame"),
    QStringLiteral("hemograma"),   QStringLiteral("completo"),
    QStringLiteral("glicemia"),    QStringLiteral("jejum"),
    QStringLiteral("colesterol"),  QStringLiteral("total"),
    QStringLiteral("frações"),     QStringLiteral("queixa"),
    QStringLiteral("cefaleia"),    QStringLiteral("frontal"),
    QStringLiteral("intensa"),     QStringLiteral("tontura"),
    QStringLiteral("ocasional"),   QStringLiteral("histórico"),
    QStringLiteral("familiar"),    QStringLiteral("diabetes"),
    QStringLiteral("hipertensão"), QStringLiteral("orientado"),
    QStringLiteral("dieta"),       QStringLiteral("hipossódica"),
    QStringLiteral("atividade"),   QStringLiteral("física"),
    QStringLiteral("regular"),     QStringLiteral("tosse"),
    QStringLiteral("seca"),        QStringLiteral("noturna"),
    QStringLiteral("amoxicilina"), QStringLiteral("500mg"),
    QStringLiteral("dipirona"),    QStringLiteral("gotas"),
    QStringLiteral("se"),          QStringLiteral("necessário"),
    QStringLiteral("evolução"),    QStringLiteral("favorável"),
    QStringLiteral("melhora"),     QStringLiteral("parcial"),
    QStringLiteral("dos"),         QStringLiteral("sintomas"),
    QStringLiteral("encaminhado"), QStringLiteral("cardiologia"),
    QStringLiteral("avaliação"),   QStringLiteral("eletrocardiograma"),
};
const QStringList Names = {QStringLiteral("Ana"),      QStringLiteral("Bruno"),
                           QStringLiteral("Carla"),    QStringLiteral("Daniel"),
                           QStringLiteral("Eduarda"),  QStringLiteral("Felipe"),
                           QStringLiteral("Gabriela"), QStringLiteral("Heitor"),
                           QStringLiteral("Isabela"),  QStringLiteral("João")};
const QStringList Surnames = {QStringLiteral("Silva"),    QStringLiteral("Souza"),
                              QStringLiteral("Oliveira"), QStringLiteral("Santos"),
                              QStringLiteral("Pereira"),  QStringLiteral("Lima"),
                              QStringLiteral("Carvalho"), QStringLiteral("Ferreira")};

// Returns the given number of random words joined by spaces, as UTF-8. The generator is passed by
// reference, so each call continues the same sequence.
QByteArray text(QRandomGenerator &random, int words)
{
    QStringList chosen;
    for (int i = 0; i < words; ++i)
        chosen.append(Words[random.bounded(Words.size())]);
    return chosen.join(u' ').toUtf8();
}

void exec(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Parameter indexes start at 1 in SQLite. SQLITE_TRANSIENT makes SQLite copy the bytes at once,
// which is needed because callers pass temporaries that are gone before sqlite3_step runs.
void bindText(sqlite3_stmt *statement, int index, const QByteArray &value)
{
    sqlite3_bind_text(statement, index, value.constData(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
}

/// Fills the database with patients and consultations until it reaches the size asked for.
void generate(const QString &path, qint64 bytes)
{
    // Opened without SQLITE_OPEN_CREATE, so the database and its tables must exist already; main
    // calls createDataFolder first.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction around many inserts spares a write to disk for each row, which would
    // dominate the time to generate the data.
    exec(db, "BEGIN");
    sqlite3_stmt *patient = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Pacientes (nome, rua, bairro, cidade, cep, tel, cpf, mae, "
                       "nascimento) VALUES (?, ?, 'Centro', 'Recife', ?, ?, ?, ?, ?)",
                       -1, &patient, nullptr);
    sqlite3_stmt *consultation = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Consultas (Data, Cod_med, Cod_pac, Prontuario, Anamnese, "
                       "Hora, Valor) VALUES (?, 1, ?, ?, ?, '10:30:00', 150)",
                       -1, &consultation, nullptr);
    // The fixed seed gives the same sequence of random numbers each time, so results for the same
    // size can be compared.
    QRandomGenerator random(20160214);
    // One patient for every 2000 bytes asked for: 200 MB is 209715200 bytes and gives 104857
    // patients. The smallest size main allows, 1 MB, gives 524, so the draw of a patient below has
    // a range above zero.
    const int patients = static_cast<int>(bytes / 2000);
    for (int i = 1; i <= patients; ++i) {
        const QString name = Names[random.bounded(Names.size())] + u' ' +
                             Surnames[random.bounded(Surnames.size())] + u' ' +
                             Surnames[random.bounded(Surnames.size())];
        bindText(patient, 1, name.toUtf8());
        bindText(patient, 2, QStringLiteral("Rua %1, %2").arg(random.bounded(500)).arg(i).toUtf8());
        bindText(patient, 3, QByteArray::number(50000000 + random.bounded(999999)));
        bindText(patient, 4, QByteArray::number(81900000000LL + random.bounded(99999999)));
        // Adding the counter makes this value different for each patient and keeps it at eleven
        // digits: the first gets 10000000001.
        bindText(patient, 5, QByteArray::number(10000000000LL + i));
        bindText(
            patient, 6,
            (Names[random.bounded(Names.size())] + u' ' + Surnames[random.bounded(Surnames.size())])
                .toUtf8());
        bindText(patient, 7,
                 QDate(1940, 1, 1).addDays(random.bounded(25000)).toString(Qt::ISODate).toUtf8());
        sqlite3_step(patient);
        // A statement must be reset before it can be bound and run again; the bindings stay until
        // the next round overwrites them.
        sqlite3_reset(patient);
    }
    // The size is that of the file on disk, so rows still in SQLite's cache do not count and the
    // result can end up larger than asked. If the patients alone fill the file, no consultation is
    // added.
    for (int i = 0; QFileInfo(path).size() < bytes; ++i) {
        bindText(consultation, 1,
                 QDate(2010, 1, 1).addDays(random.bounded(5000)).toString(Qt::ISODate).toUtf8());
        // Draws from 1 to patients, the range the loop above counts through.
        sqlite3_bind_int(consultation, 2, 1 + random.bounded(patients));
        bindText(consultation, 3, text(random, 40 + random.bounded(60)));
        bindText(consultation, 4, text(random, 120 + random.bounded(200)));
        sqlite3_step(consultation);
        sqlite3_reset(consultation);
        // True at 19999, 39999 and so on, that is after each 20000 consultations. The commit
        // writes the rows out, and a new transaction opens at once for the next batch.
        if (i % 20000 == 19999) {
            exec(db, "COMMIT");
            exec(db, "BEGIN");
        }
    }
    exec(db, "COMMIT");
    // Both statements go before the connection, because sqlite3_close refuses to close one that
    // still has unfinalized statements.
    sqlite3_finalize(patient);
    sqlite3_finalize(consultation);
    sqlite3_close(db);
}

// Adds user and system time, whole seconds and microseconds. RUSAGE_SELF covers all threads of
// this process; RUSAGE_CHILDREN covers child processes that have ended and been waited for.
double cpuSeconds(int who)
{
    rusage usage;
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Both values are in seconds.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

// The CPU time includes the thread that writes the archive, so it can exceed the wall time. The
// work must not return before it is done; BitBtn2Click meets this by waiting for its worker.
Timing timeOurs(const std::function<void()> &work)
{
    const double cpu = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    work();
    return {static_cast<double>(wall.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_SELF) - cpu};
}

Timing timeTool(const QString &program, const QStringList &arguments)
{
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    QProcess process;
    process.start(program, arguments);
    // Waits without a time limit. The second CPU reading must come after this, since a child's
    // time is added only once it has been waited for.
    process.waitForFinished(-1);
    // A failure is printed, but the time is still returned and enters the median.
    if (process.exitCode() != 0)
        out << program << " failed: " << process.readAllStandardError() << Qt::endl;
    return {static_cast<double>(wall.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpu};
}

// Wall and CPU time are sorted separately, so the two results may come from different runs. With
// an even count the upper middle value is taken: of four, the third. The list must not be empty,
// which main ensures with at least one run.
Timing median(QList<Timing> timings)
{
    const auto middle = [&](auto member) {
        QList<double> values;
        for (const Timing &t : timings)
            values.append(t.*member);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {middle(&Timing::wall), middle(&Timing::cpu)};
}

// The ratios divide our time by the tool's, so above 1 means slower: 3 s against 2 s prints 1.50.
void report(const char *what, const Timing &ours, const Timing &tool, const char *toolName)
{
    out << Qt::fixed << qSetRealNumberPrecision(2) << what << ": Clinora " << ours.wall
        << " s (CPU " << ours.cpu << " s), " << toolName << " " << tool.wall << " s (CPU "
        << tool.cpu << " s); time ratio " << ours.wall / tool.wall << " (CPU "
        << ours.cpu / tool.cpu << ")" << Qt::endl;
}
} // namespace

// Generates the database once, then times backup, zip, restore and unzip in each round and prints
// medians. The windows' own click methods are called, so the measured path is the one a user
// takes.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which max() raises to 1; without an argument
    // there are 3 runs.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const qint64 megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
    ScriptedDialogs dialogs;
    // With the clock standing still, every backup gets the name "medbackup_14022016_0905.zip", so
    // the path in ours, worked out once, fits all runs.
    setClock([] { return QDateTime(QDate(2016, 2, 14), QTime(9, 5)); });

    QTemporaryDir work;
    const QString data = work.filePath(QStringLiteral("dados"));
    const QString destination = work.filePath(QStringLiteral("destino"));
    const QString unzipped = work.filePath(QStringLiteral("unzip"));
    QDir().mkpath(destination);
    QDir().mkpath(unzipped);
    createDataFolder(data);
    // BitBtn2Click takes its source from DataFolder(), so this must be set before the first
    // backup.
    setDataFolder(data);
    const QString database = joinPath(data, QStringLiteral("med.mdb"));
    out << "Generating a database of " << megabytes << " MB..." << Qt::endl;
    generate(database, megabytes * 1024 * 1024);
    out << "med.mdb: " << QFileInfo(database).size() << " bytes; " << runs << " runs each"
        << Qt::endl;

    TForm25 backup;
    // The answer must be queued before the click that asks for it. One choice serves all runs,
    // because the window keeps its destination.
    dialogs.answerFile(destination);
    backup.BitBtn1Click();
    const QString ours = joinPath(destination, backupArchiveName(currentDateTime()));
    const QString theirs = work.filePath(QStringLiteral("zip9.zip"));
    restore::TForm1 restoreWindow(data);
    restoreWindow.FormShow();

    QList<Timing> backups, zips, restores, unzips;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(ours);
        backups.append(timeOurs([&] { backup.BitBtn2Click(); }));
        // zip updates an archive that already exists, so the old one is removed to make each run
        // write a whole new file.
        QFile::remove(theirs);
        zips.append(timeTool(QStringLiteral("zip"), {QStringLiteral("-9"), QStringLiteral("-q"),
                                                     QStringLiteral("-j"), theirs, database}));
        // The archive is chosen outside the timed part, so the restore time covers Button2Click
        // alone.
        dialogs.answerFile(ours);
        restoreWindow.Button1Click();
        restores.append(timeOurs([&] { restoreWindow.Button2Click(); }));
        // Unpacks our archive, not zip's, so both sides of the comparison read the same input.
        // With -o it overwrites the files of the previous run without asking, which would
        // otherwise leave the endless wait hanging.
        unzips.append(timeTool(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"),
                                                         ours, QStringLiteral("-d"), unzipped}));
    }
    const QStringList problems =
        dialogs.texts(ScriptedDialogs::Kind::Error) + dialogs.texts(ScriptedDialogs::Kind::Message);
    if (!problems.isEmpty())
        out << "Problems reported: " << problems.join(QStringLiteral(" | ")) << Qt::endl;
    // Each count should equal the number of runs; a lower one means that some timings belong to
    // work that did not succeed.
    out << "Successful backups: "
        << dialogs.texts(ScriptedDialogs::Kind::Information)
               .count(QStringLiteral("Backup realizado com sucesso!"))
        << ", restores: "
        << dialogs.texts(ScriptedDialogs::Kind::Information)
               .count(QStringLiteral("Backup restaurado com sucesso!"))
        << Qt::endl;

    report("Backup (snapshot + deflate 9)", median(backups), median(zips), "zip -9");
    report("Restore (extract, check, put in place)", median(restores), median(unzips), "unzip");
    // Archives are removed only at the start of a round, so those of the last round are still here
    // to be measured.
    const qint64 ourSize = QFileInfo(ours).size();
    const qint64 theirSize = QFileInfo(theirs).size();
    out << "Archive size: Clinora " << ourSize << " bytes, zip -9 " << theirSize
        << " bytes; size ratio " << qSetRealNumberPrecision(4)
        << static_cast<double>(ourSize) / static_cast<double>(theirSize) << Qt::endl;
    return 0;
}
