#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace clinora::bench {

/// The median time of a few runs of an action, in milliseconds.
inline double medianMs(int runs, const std::function<void()> &action)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        action();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// The processor time this process has used, in milliseconds: on a machine shared with other
/// work, the part of a wall time that is this program's own.
inline double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// "min / median / max" of some figures.
inline QString spread(std::vector<double> values, int decimals)
{
    if (values.empty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    return QStringLiteral("%1 / %2 / %3")
        .arg(values.front(), 0, 'f', decimals)
        .arg(values[values.size() / 2], 0, 'f', decimals)
        .arg(values.back(), 0, 'f', decimals);
}

/// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); 0 where there is none.
inline long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return 0;
}

inline void report(const QString &what, double value, const QString &unit, const QString &target)
{
    QTextStream(stdout) << what << ": " << QString::number(value, 'f', 2) << ' ' << unit
                        << "  (target " << target << ")" << Qt::endl;
}

/// Runs this benchmark again in a child process for each scenario, with the scenario as its
/// first argument, so that each scenario's peak memory is its own.
inline void runEachInAChild(const QStringList &scenarios, const QStringList &moreArguments)
{
    for (const QString &scenario : scenarios) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList{scenario} + moreArguments);
        child.waitForFinished(-1);
    }
}

} // namespace clinora::bench
