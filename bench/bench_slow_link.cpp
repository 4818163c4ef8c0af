// clinodesk on a server behind a slow link: a relay on 127.0.0.1 passes the traffic between the
// program and the server, holding each chunk half the round trip in each direction, and counts
// the round trips (each time the program sends after it has received, and each connection's
// opening). Measured, each in a fresh process: the real start until the login window shows, the
// patient list (F7) opened and painted, and a new patient saved from the patient editor; on a
// register of 10,000 patients and 5,000 consultations, directly on the server's socket and then
// through the relay at round trips of 0, 20 and 50 ms.
//
// Usage: CLINORA_BENCH_SERVER="host=/tmp/pg user=clinora dbname=postgres" bench_slow_link [runs]
//   The server must be on this computer (a Unix socket or 127.0.0.1); the benchmark creates and
//   drops a database of its own on it. Runs on the offscreen platform unless another one is set.

#include "bench_patients.h"
#include "bench_support.h"
#include "config_file.h"
#include "connection.h"
#include "data_folder_setup.h"
#include "database_location.h"
#include "db_edit.h"
#include "db_grid.h"
#include "folders.h"
#include "login_window.h"
#include "patient_editor.h"
#include "patient_list_window.h"
#include "server_setup.h"
#include "single_windows.h"
#include "startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace clinora;
using Clock = std::chrono::steady_clock;

namespace {
// Dropped without asking at the start and at the end of a run, so it must never be the name of a
// database that holds anything to keep.
const QString BenchDatabase = QStringLiteral("clinora_bench_slow_link");

/// Where the server listens: a Unix socket's path, or a port of 127.0.0.1.
struct Upstream {
    QString socketPath;
    int port = 0;
};

// A host that begins with a slash is the directory of the server's Unix socket, and the port is
// part of the socket's file name: host=/tmp/pg without a port gives /tmp/pg/.s.PGSQL.5432, 5432
// being PostgreSQL's usual port. Any other host must be this computer, as the relay connects to
// nothing but loopback.
Upstream upstreamOf(const QString &server)
{
    const QString host = connectionSetting(server, QStringLiteral("host"));
    const QString port = connectionSetting(server, QStringLiteral("port"));
    const QString number = port.isEmpty() ? QStringLiteral("5432") : port;
    if (host.startsWith(u'/'))
        return {host + QStringLiteral("/.s.PGSQL.") + number, 0};
    if (host != u"127.0.0.1" && host != u"localhost")
        qFatal("the server must be on this computer");
    return {{}, number.toInt()};
}

// Opens a blocking connection to the server and hands its descriptor to the caller, who has to
// close it. A failure ends the process, so the caller gets no error value to check.
int connectUpstream(const Upstream &upstream)
{
    if (!upstream.socketPath.isEmpty()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = upstream.socketPath.toLocal8Bit();
        // The copy is bounded by the size of sun_path and ends with a null byte even when the path
        // is too long for it.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.constData());
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            qFatal("cannot reach the server's socket");
        return fd;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(upstream.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        qFatal("cannot reach the server's port");
    return fd;
}

/// A TCP relay on 127.0.0.1 that delays every chunk by half the round trip in each direction.
class Relay {
public:
    // Half the round trip is kept in microseconds so that odd values are not rounded: 20 ms gives
    // 20 * 500 = 10,000 us, 25 ms gives 12,500 us.
    Relay(const Upstream &upstream, int roundTripMs)
        : m_upstream(upstream), m_half(std::chrono::microseconds(roundTripMs * 500))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address carries port 0, so the system picks a free port; getsockname then reads back
        // which one it was.
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("the relay cannot listen");
        m_port = ntohs(address.sin_port);
        if (::pipe(m_wake) != 0)
            qFatal("no pipe");
        // Started last, since run() uses the listener and the pipe from its first round on.
        m_thread = std::thread([this] { run(); });
    }
    // The flag is set before the byte is written, so that the poll woken by the byte finds the
    // loop condition false. The thread is joined before anything is closed, as it uses these
    // descriptors and m_links without a lock.
    ~Relay()
    {
        m_stop = true;
        const char byte = 0;
        (void)!::write(m_wake[1], &byte, 1);
        m_thread.join();
        for (const Link &link : m_links) {
            ::close(link.client);
            ::close(link.server);
        }
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    int port() const { return m_port; }
    /// The round trips since the last call.
    int takeRoundTrips() { return m_roundTrips.exchange(0); }

private:
    // Bytes read from one side, held until the time at which they may be written to the other.
    struct Chunk {
        Clock::time_point due;
        QByteArray bytes;
    };
    // One connection of the program, paired with the relay's own connection to the server. Each
    // queue is in order of arrival, and its due times never decrease, so its front is the next
    // chunk to go out.
    struct Link {
        int client = -1;
        int server = -1;
        std::deque<Chunk> toServer, toClient;
        // While true, the next data from the client counts as a new round trip; several reads from
        // the client in a row count once.
        bool serverSpokeLast = true;
        /// When the TCP handshake would be over.
        Clock::time_point opened;
    };

    // Runs on the relay's thread. On loopback the program sees its connection established at once,
    // so the cost of opening it is put on the first chunk instead: at a round trip of 20 ms,
    // opened is 20 ms from now and a chunk sent immediately is due at the server after 30 ms.
    void accept()
    {
        Link link;
        link.client = ::accept(m_listener, nullptr, nullptr);
        // Without this, Nagle's algorithm could hold small answers back and add a delay that is
        // not the one being simulated.
        const int on = 1;
        ::setsockopt(link.client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        link.server = connectUpstream(m_upstream);
        // Opening a TCP connection costs a round trip before anything is sent.
        link.opened = Clock::now() + 2 * m_half;
        ++m_roundTrips;
        // The opening has just been counted; the client's first data follows no answer and adds
        // nothing to the count.
        link.serverSpokeLast = false;
        m_links.push_back(std::move(link));
    }

    /// Reads what came from one side; false when that side closed.
    bool pass(int from, std::deque<Chunk> &queue, Clock::time_point due)
    {
        char buffer[65536];
        // One read per round is enough: whatever does not fit the buffer leaves the socket
        // readable, and the next poll reports it again. Both end of stream (0) and an error (-1)
        // count as closed.
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        queue.push_back({due, QByteArray(buffer, int(got))});
        return true;
    }

    // Writes the chunks whose time has come and stops at the first one still waiting, which keeps
    // the byte order of the stream.
    static void deliver(int to, std::deque<Chunk> &queue, Clock::time_point now)
    {
        while (!queue.empty() && queue.front().due <= now) {
            // A reference into the queue's front, valid only until pop_front below.
            const QByteArray &bytes = queue.front().bytes;
            qsizetype sent = 0;
            // A write may take only part of the bytes, so the rest is offered again until the
            // chunk is through.
            while (sent < bytes.size()) {
                const ssize_t wrote =
                    ::write(to, bytes.constData() + sent, size_t(bytes.size() - sent));
                if (wrote <= 0)
                    return;
                sent += wrote;
            }
            queue.pop_front();
        }
    }

    // The relay's thread: sleeps until a socket has data or a chunk is due, takes in new data with
    // its due time, delivers what is due, and last removes the closed links.
    void run()
    {
        while (!m_stop) {
            // Rebuilt each round, because links come and go. Link i has its client at 2 + 2 * i
            // and its server one further: link 0 is at 2 and 3, link 1 at 4 and 5. The loop below
            // depends on this layout.
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            for (const Link &link : m_links) {
                fds.push_back({link.client, POLLIN, 0});
                fds.push_back({link.server, POLLIN, 0});
            }
            // With nothing queued the poll still returns after about a second; otherwise the
            // earliest due time shortens the wait.
            Clock::time_point next = Clock::now() + std::chrono::seconds(1);
            for (const Link &link : m_links) {
                for (const auto *queue : {&link.toServer, &link.toClient}) {
                    if (!queue->empty())
                        next = std::min(next, queue->front().due);
                }
            }
            // The cast drops the fraction of a millisecond, and the 1 added below makes up for it:
            // 9.4 ms left become 9, then a wait of 10. Without it the poll would return early and
            // the loop would spin until the chunk is due. A time already past gives a wait of 0 or
            // 1 ms.
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
            ::poll(fds.data(), fds.size(), int(std::max<qint64>(0, wait.count() + 1)));
            const Clock::time_point now = Clock::now();
            if (fds[0].revents & POLLIN)
                accept();
            std::vector<size_t> closed;
            // accept() may just have added a link that has no entries in fds yet. The second
            // condition stops before it: with one link polled, fds has 4 entries, and i = 1 would
            // need index 5.
            for (size_t i = 0; i < m_links.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
                Link &link = m_links[i];
                bool open = true;
                // A hang-up is handled as readable too, so that the read in pass() finds the end
                // of the stream and the link is closed.
                if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP)) {
                    if (link.serverSpokeLast) {
                        ++m_roundTrips;
                        link.serverSpokeLast = false;
                    }
                    // Data sent before the simulated handshake is over starts its way only when it
                    // is over.
                    open = pass(link.client, link.toServer, std::max(now, link.opened) + m_half);
                }
                if (open && (fds[2 + 2 * i + 1].revents & (POLLIN | POLLHUP))) {
                    link.serverSpokeLast = true;
                    open = pass(link.server, link.toClient, now + m_half);
                }
                if (!open)
                    closed.push_back(i);
            }
            // Uses the same time as the reads above, so at a round trip of 0 a chunk is due at
            // once and leaves in the round it came in. The closed links still have their
            // descriptors open here.
            for (Link &link : m_links) {
                deliver(link.server, link.toServer, now);
                deliver(link.client, link.toClient, now);
            }
            // From the highest index down, so that erasing one link does not shift those still to
            // be erased: for 0 and 2, link 2 goes first and 0 keeps its place.
            for (auto i = closed.rbegin(); i != closed.rend(); ++i) {
                ::close(m_links[*i].client);
                ::close(m_links[*i].server);
                m_links.erase(m_links.begin() + qsizetype(*i));
            }
        }
    }

    Upstream m_upstream;
    Clock::duration m_half;
    int m_listener = -1;
    int m_port = 0;
    // The destructor writes to [1]; the poll in run() watches [0].
    int m_wake[2] = {-1, -1};
    // Belongs to the relay's thread; the destructor touches it only after the join.
    std::vector<Link> m_links;
    // Raised by the relay's thread, and read and reset in one step by the thread that prints the
    // figures.
    std::atomic<int> m_roundTrips{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// ---- In the child: one start of the program, each step printed as "STEP MS ROUNDTRIPS". ----

QElapsedTimer sinceStart;
// Not owned: it points to the relay that runChild holds, and stays null when the program talks to
// the server directly.
Relay *relay = nullptr;

// Reading the round trips also resets them, so each step reports only its own. Without a relay the
// count is -1.
void printStep(const char *step, double ms)
{
    std::printf("%s %.1f %d\n", step, ms, relay ? relay->takeRoundTrips() : -1);
    // Needed because the child ends through _Exit, which need not write out buffered output.
    std::fflush(stdout);
}

/// F7, then a new patient typed and saved in the patient editor.
void listAndSave()
{
    // Drops the round trips made since the login window was shown.
    if (relay)
        relay->takeRoundTrips();
    QElapsedTimer timer;
    timer.start();
    showSingleWindow(SingleWindow::PatientList);
    auto *list = static_cast<TForm8 *>(singleWindow(SingleWindow::PatientList));
    // Drawing the grid into a picture puts the painting inside the measured time, without waiting
    // for the event loop to repaint.
    QImage screen(list->DBGrid1->size(), QImage::Format_ARGB32_Premultiplied);
    list->DBGrid1->render(&screen);
    printStep("list", double(timer.nsecsElapsed()) / 1e6);

    auto editor = std::make_unique<TForm9>(nullptr, 0);
    editor->show();
    QTest::keyClicks(editor->DBEdit3, "Beatriz Nunes");
    // The editor's opening and the typing are left out of the count, as they are left out of the
    // time by starting the timer again.
    if (relay)
        relay->takeRoundTrips();
    timer.start();
    // The time and PatientCode are read right after this call, so it relies on the button's
    // handler having finished the save when click() returns.
    editor->BitBtn1->click();
    printStep("save", double(timer.nsecsElapsed()) / 1e6);
    // Two words rather than three, by which the parent tells this line from a step; it ends the
    // benchmark if the code is not above 0.
    std::printf("saved %d\n", editor->PatientCode);
    std::fflush(stdout);
    // Ends the process from inside the program's event loop, without running destructors, so
    // runChild does not get control back.
    std::_Exit(0);
}

// Watches the whole application's events for the first showing of the login window, prints the
// start's time and sets off the remaining steps.
class LoginShown : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TForm3 *>(watched) && !m_seen) {
            m_seen = true;
            printStep("login", double(sinceStart.nsecsElapsed()) / 1e6);
            // Queued rather than called, so that the login window's show event is finished before
            // the patient list opens.
            QTimer::singleShot(0, &listAndSave);
        }
        return false;
    }

private:
    bool m_seen = false;
};

// A negative round trip means no relay at all, while 0 goes through the relay without delay; the
// difference between the two is the cost of the relay itself.
int runChild(int argc, char *argv[], const QString &folder, const QString &server, int roundTrip)
{
    // Started before the application object is made, so that its construction counts as part of
    // the start.
    sinceStart.start();
    QApplication app(argc, argv);
    std::unique_ptr<Relay> through;
    QString connection = server;
    if (roundTrip >= 0) {
        through = std::make_unique<Relay>(upstreamOf(server), roundTrip);
        relay = through.get();
        // Appended after the server's own settings, because libpq takes the last value of a
        // repeated keyword. Without encryption no round trip goes to negotiating it.
        connection += QStringLiteral(" host=127.0.0.1 hostaddr=127.0.0.1 port=%1 sslmode=disable")
                          .arg(relay->port());
    }
    // The folder is shared by all the children and each writes its own connection into it, so they
    // must run one after another.
    writeConfigLine(serverConfigPath(folder), connection);
    LoginShown filter;
    app.installEventFilter(&filter);
    return runClinodesk(app, QCoreApplication::applicationDirPath(), folder);
}

// ---- In the parent. ----

void run(const QString &server, const QString &statement)
{
    const QString name = QStringLiteral("bench");
    {
        // In a block of its own, since the query has to be gone before its connection is closed.
        QSqlQuery query(openServer(server, name));
        if (!query.exec(statement))
            qFatal("%s", qPrintable(query.lastError().text()));
    }
    closeConnection(name);
}

// By the step's name, one value for each run that printed the step.
struct Figures {
    QMap<QString, std::vector<double>> ms, roundTrips;
};

// Starts this same executable as a child, reads its steps until it ends, and returns only then, so
// that no two children overlap.
void startOnce(const QString &folder, const QString &server, int roundTrip, Figures &figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--child", folder, server, QString::number(roundTrip)});
    // Lines may still be buffered when the child has already ended, so the loop goes on until both
    // are over. A child silent for 300,000 ms, five minutes, also ends the reading.
    while (child.state() != QProcess::NotRunning || child.canReadLine()) {
        if (!child.canReadLine() && !child.waitForReadyRead(300000))
            break;
        while (child.canReadLine()) {
            const QList<QByteArray> parts = child.readLine().trimmed().split(' ');
            if (parts.size() == 2 && parts[0] == "saved" && parts[1].toInt() <= 0)
                qFatal("the patient was not saved");
            // Anything else the program prints is passed over, as long as it does not have exactly
            // three words.
            if (parts.size() != 3)
                continue;
            figures.ms[QString::fromLatin1(parts[0])].push_back(parts[1].toDouble());
            figures.roundTrips[QString::fromLatin1(parts[0])].push_back(parts[2].toDouble());
        }
    }
    child.waitForFinished(-1);
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Decided before the application object below exists: the child makes a QApplication of its
    // own, and a process may have only one.
    if (argc == 5 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]),
                        QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    const QString maintenance = qEnvironmentVariable("CLINORA_BENCH_SERVER");
    if (maintenance.isEmpty()) {
        std::printf("CLINORA_BENCH_SERVER names no server\n");
        return 1;
    }
    // The register: generated into a file, then imported into a database of its own.
    QTemporaryDir source, folder;
    createDataFolder(source.path());
    bench::generatePatients(databasePath(source.path()), 10000);
    bench::generateConsultations(databasePath(source.path()), 5000, 10000);
    // Clears away what a run that ended early has left. Both statements go through the maintenance
    // database, as a database cannot be dropped over a connection to itself.
    run(maintenance, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(BenchDatabase));
    run(maintenance, QStringLiteral("CREATE DATABASE %1").arg(BenchDatabase));
    const QString server = withDatabase(maintenance, BenchDatabase);
    importDataFolder(source.path(), folder.path(), server);
    writeConfigLine(joinPath(folder.path(), QStringLiteral("setup.cfg")), QStringLiteral("0"));

    std::printf("10,000 patients, 5,000 consultations; %d runs each, each in a fresh process\n",
                runs);
    std::printf("| Link | start -> login window | F7 (list painted) | save a new patient |\n");
    std::printf("|---|---|---|---|\n");
    // Each child saves one more patient into the same database, so the register grows slightly:
    // with 5 runs, by 20 patients over the four links.
    for (const int roundTrip : {-1, 0, 20, 50}) {
        Figures figures;
        for (int i = 0; i < runs; ++i)
            startOnce(folder.path(), server, roundTrip, figures);
        const QString link = roundTrip < 0 ? QStringLiteral("server's socket, no relay")
                                           : QStringLiteral("relay, %1 ms").arg(roundTrip);
        std::printf("| %s |", qPrintable(link));
        for (const char *step : {"login", "list", "save"}) {
            const std::vector<double> &trips = figures.roundTrips[QString::fromLatin1(step)];
            std::printf(" %s ms",
                        qPrintable(bench::spread(figures.ms[QString::fromLatin1(step)], 0)));
            if (roundTrip >= 0 && !trips.empty())
                std::printf(", %.0f round trips", trips[trips.size() / 2]);
            std::printf(" |");
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    // FORCE ends sessions still open on the database, which would otherwise make the drop fail.
    run(maintenance, QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(BenchDatabase));
    return 0;
}
