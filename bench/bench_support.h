#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTextStream>
#include <algorithm>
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
