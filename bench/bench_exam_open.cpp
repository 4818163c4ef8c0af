// The time to open the exam window on an existing exam until its content is shown: a 50-page PDF
// report and a 12-megapixel JPEG photograph, both generated here, kept in the data folder's "ex"
// or, given a PostgreSQL cluster, on the server (read from it at each opening).
//
// Usage: bench_exam_open [runs [server]]
//   server: a libpq connection string of a cluster's maintenance database, for instance
//   "host=/tmp/pg-bench user=clinora dbname=postgres" after scripts/pg-cluster.sh start
//   /tmp/pg-bench; a database of its own is made there and dropped at the end.
//   Each kind runs in a process of its own, so that each peak memory is its own.
//   bench_exam_open pdf|jpeg [runs [server]] runs one kind.

#include "bench_support.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "data_module.h"
#include "exam_window.h"
#include "folders.h"
#include "scripted_dialogs.h"
#include "server_setup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUuid>
#include <vector>

using namespace clinora;

namespace {

constexpr int PdfPages = 50;
constexpr QSize PhotoSize(4000, 3000);

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void line(const QString &what, double value, const QString &unit)
{
    out() << "  " << what.leftJustified(40, u'.') << ' ' << QString::number(value, 'f', 1) << ' '
          << unit << Qt::endl;
}

/// A laboratory report of many pages: a heading, lines of results and a table frame on each.
void writeReport(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    QFont heading(QStringLiteral("DejaVu Sans"), 16, QFont::Bold);
    QFont body(QStringLiteral("DejaVu Sans"), 10);
    for (int page = 1; page <= PdfPages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.setFont(heading);
        painter.drawText(QPointF(150, 250),
                         QStringLiteral("Laudo laboratorial - página %1").arg(page));
        painter.setFont(body);
        painter.drawRect(QRectF(150, 400, 2180, 2900));
        for (int row = 0; row < 60; ++row) {
            const qreal y = 470 + row * 47;
            painter.drawText(QPointF(180, y), QStringLiteral("Exame %1.%2").arg(page).arg(row + 1));
            painter.drawText(QPointF(1200, y),
                             QStringLiteral("%1 mg/dL").arg(70 + (page * row) % 60));
            painter.drawText(QPointF(1800, y), QStringLiteral("ref. 70 - 99"));
        }
    }
}

/// A photograph-like picture: a gradient with scattered discs, saved as a JPEG of quality 90.
void writePhoto(const QString &path)
{
    QImage image(PhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, PhotoSize.width(), PhotoSize.height());
    gradient.setColorAt(0, QColor(30, 30, 40));
    gradient.setColorAt(1, QColor(220, 210, 190));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(42);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int disc = 0; disc < 3000; ++disc) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xff000000));
        painter.setPen(Qt::NoPen);
        const int radius = 5 + random.bounded(60);
        painter.drawEllipse(
            QPoint(random.bounded(PhotoSize.width()), random.bounded(PhotoSize.height())), radius,
            radius);
    }
    painter.end();
    image.save(path, "JPEG", 90);
}

/// Runs statements on a connection string's database.
void runOn(const QString &server, const QStringList &statements)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        db.setConnectOptions(server);
        if (!db.open())
            qFatal("cannot reach the server: %s", qPrintable(db.lastError().text()));
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            if (!query.exec(statement))
                qFatal("%s", qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
}

/// The patient, the consultation and the exam row naming the file, and on a server the file's
/// bytes kept there under its bare name, as an attachment leaves them.
int seedExam(const QString &file)
{
    int code = 0;
    QSqlDatabase db = openConnection(databaseLocation(DataFolder()), QStringLiteral("seed"));
    {
        const QString name = QFileInfo(file).fileName();
        QSqlQuery query(db);
        query.exec(QStringLiteral("INSERT INTO Pacientes (nome) VALUES ('Maria da Silva')"));
        query.exec(QStringLiteral("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Hora) "
                                  "VALUES ('2016-02-13', 1, 1, '14:05:00')"));
        if (onServer(db)) {
            QFile contents(file);
            contents.open(QIODevice::ReadOnly);
            query.prepare(
                QStringLiteral("INSERT INTO arquivos_exames (arquivo, conteudo) VALUES (?, ?)"));
            query.addBindValue(name);
            query.addBindValue(contents.readAll());
            if (!query.exec())
                qFatal("%s", qPrintable(query.lastError().text()));
            QFile::remove(file);
        }
        query.prepare(QStringLiteral("INSERT INTO Exames (nome, arquivo, cod_pront, cod_paciente) "
                                     "VALUES ('Exame', ?, 1, 1)"));
        query.addBindValue(onServer(db) ? name : file);
        query.exec();
        query.exec(QStringLiteral("SELECT max(cod) FROM Exames"));
        code = query.next() ? query.value(0).toInt() : 0;
    }
    db = {};
    closeConnection(QStringLiteral("seed"));
    return code;
}

/// Whether a widget, painted now, shows anything dark: text of the PDF page.
bool showsText(QWidget *widget)
{
    const QImage shown = widget->grab().toImage();
    for (int y = 0; y < shown.height(); y += 2) {
        for (int x = 0; x < shown.width(); x += 2) {
            if (qGray(shown.pixel(x, y)) < 64)
                return true;
        }
    }
    return false;
}

/// Opens the window on the exam and waits until its content is painted.
double openUntilShown(int examCode, bool pdf)
{
    QElapsedTimer timer;
    timer.start();
    TForm14 window(nullptr, 1, examCode);
    window.show();
    if (pdf) {
        // The PDF viewer renders its pages off the user-interface thread: wait for the first.
        while (!showsText(window.AcroPDF1->viewport())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(500);
        }
    } else {
        window.repaint();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void run(const QString &kind, int runs, const QString &where)
{
    const bool pdf = kind == QStringLiteral("pdf");
    const QString file = joinPath(joinPath(DataFolder(), QStringLiteral("ex")),
                                  pdf ? QStringLiteral("1.pdf") : QStringLiteral("1.jpg"));
    QElapsedTimer timer;
    timer.start();
    if (pdf)
        writeReport(file);
    else
        writePhoto(file);
    out() << (pdf ? QStringLiteral("PDF exam, %1 pages").arg(PdfPages)
                  : QStringLiteral("JPEG exam, %1 x %2 pixels")
                        .arg(PhotoSize.width())
                        .arg(PhotoSize.height()))
          << ", " << QFileInfo(file).size() / 1024 << " KiB (generated in " << timer.elapsed()
          << " ms), " << where << Qt::endl;

    const int code = seedExam(file);
    TDm2 dm;
    Dm2 = &dm;
    line("first opening until shown", openUntilShown(code, pdf), QStringLiteral("ms"));
    std::vector<double> warm;
    warm.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i)
        warm.push_back(openUntilShown(code, pdf));
    out() << "  "
          << QStringLiteral("%1 more openings, min/median/max").arg(runs).leftJustified(40, u'.')
          << ' ' << bench::spread(warm, 1) << " ms" << Qt::endl;
    line("peak memory (VmHWM)", double(bench::statusKb("VmHWM")) / 1024, QStringLiteral("MiB"));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QStringList kinds{QStringLiteral("pdf"), QStringLiteral("jpeg")};

    if (!kinds.contains(arguments.value(1))) {
        bench::runEachInAChild(kinds, arguments.mid(1, 2).isEmpty()
                                          ? QStringList{QStringLiteral("11")}
                                          : arguments.mid(1, 2));
        return 0;
    }

    const int runs = std::max(1, arguments.value(2, QStringLiteral("11")).toInt());
    const QString cluster = arguments.value(3);
    QTemporaryDir data;
    setDataFolder(data.path());
    ScriptedDialogs dialogs;
    if (cluster.isEmpty()) {
        createDataFolder(data.path());
        run(arguments.at(1), runs, QStringLiteral("in the ex folder"));
        return 0;
    }
    const QString database = QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128);
    runOn(cluster, {QStringLiteral("CREATE DATABASE %1").arg(database)});
    createServerDataFolder(data.path(), withDatabase(cluster, database));
    run(arguments.at(1), runs, QStringLiteral("on the server"));
    runOn(cluster, {QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database)});
    return 0;
}
