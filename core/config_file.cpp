#include "config_file.h"

#include "errors.h"
#include "file_problem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace clinora {

namespace {
const QString ConfigFile = QStringLiteral("o arquivo de configuração");
} // namespace

QString readConfigLine(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw InOutError(QStringLiteral("File not found"));
    // A pipe or a device would keep the program waiting, or feed it without end.
    if (!QFileInfo(path).isFile())
        throw InOutError(QStringLiteral("O arquivo de configuração \"%1\" não é um arquivo comum.")
                             .arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw InOutError(
            QStringLiteral("Não foi possível ler o arquivo de configuração \"%1\": %2.")
                .arg(QDir::toNativeSeparators(path), file.errorString()));
    // The line and its CR LF, and no more (readLine keeps one byte of its room for a zero): a
    // file without a line end is not read whole.
    QByteArray line = file.readLine(MaxConfigLineLength + 3);
    if (!line.endsWith('\n') && !file.atEnd())
        throw InOutError(QStringLiteral("A primeira linha do arquivo de configuração \"%1\" tem "
                                        "mais de %2 caracteres e não foi lida.")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(MaxConfigLineLength));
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
        throw InOutError(cannotWriteText(path, ConfigFile, file.errorString()));
    file.write(line.toLocal8Bit() + "\r\n");
    // QSaveFile remembers a failed write and then refuses to commit, so this check covers the
    // write above too.
    if (!file.commit())
        throw InOutError(cannotWriteText(path, ConfigFile, file.errorString()));
}

} // namespace clinora
