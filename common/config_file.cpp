#include "config_file.h"

#include "errors.h"

#include <QFile>
#include <QSaveFile>

namespace clinora {

QString readConfigLine(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw InOutError(QStringLiteral("File not found"));
    if (!file.open(QIODevice::ReadOnly))
        throw InOutError(file.errorString());
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

int readConfigInteger(const QString &path)
{
    return toInteger(readConfigLine(path));
}

void writeConfigLine(const QString &path, const QString &line)
{
    // Written beside the target and renamed over it, so a failure never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw InOutError(file.errorString());
    file.write(line.toLocal8Bit() + "\r\n");
    if (!file.commit())
        throw InOutError(file.errorString());
}

} // namespace clinora
