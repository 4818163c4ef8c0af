/*
 * Explains a failed write by examining the file system after the fact. writeProblemText tests
 * causes from the outside in, first the folder, then the file, and returns the first that fits.
 * cannotWriteText asks it first, then considers a full disk, and falls back on the system's
 * reason, so its sentence has a cause whenever the system gave one.
 */
#include "file_problem.h"

#include "folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>

namespace clinora {

QString missingFolderText(const QString &folder)
{
    return QStringLiteral("A pasta de dados \"%1\" não existe. Reinstale o Clinora ou peça ao "
                          "administrador do computador que crie essa pasta.")
        .arg(QDir::toNativeSeparators(folder));
}

QString writeProblemText(const QString &path, const QString &fileNoun)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    const QString shownPath = QDir::toNativeSeparators(file.absoluteFilePath());
    const QString shownFolder = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.isDir()) {
        // QDir compares the folders rather than their spelling. A missing data folder gets its own
        // advice, since choosing another place would not help.
        if (QDir(folder.absoluteFilePath()) == QDir(DataFolder()))
            return missingFolderText(folder.absoluteFilePath());
        return QStringLiteral("A pasta \"%1\" não existe. Crie essa pasta ou escolha outro local.")
            .arg(shownFolder);
    }
    if (file.isDir())
        return QStringLiteral(
                   "\"%1\" é uma pasta, e não um arquivo. Remova ou renomeie essa pasta.")
            .arg(shownPath);
    // A file that does not exist yet passes this test and is judged by its folder below.
    if (file.exists() && !file.isWritable())
        return QStringLiteral("%1 \"%2\" está protegido contra gravação. Peça ao administrador "
                              "do computador permissão de gravação nesse arquivo.")
            .arg(fileNoun, shownPath);
    if (!folder.isWritable())
        return QStringLiteral("Não é permitido gravar na pasta \"%1\". Peça ao administrador do "
                              "computador permissão de gravação nessa pasta.")
            .arg(shownFolder);
    return {};
}

namespace {

/// Less free room than this on the file's disk after a failed write: the disk is what is full.
constexpr qint64 NearlyFull = qint64(64) * 1024;

bool diskIsFull(const QString &path)
{
    // The folder is asked because the file itself may not exist after a failed write.
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    return disk.isValid() && disk.bytesAvailable() < NearlyFull;
}

} // namespace

QString cannotWriteText(const QString &path, const QString &what, const QString &systemReason)
{
    QString problem = writeProblemText(path, QStringLiteral("O arquivo"));
    // The reason arrives as text, so it is compared with the system's own text for a full disk;
    // the free space is the second clue when the wording differs.
    if (problem.isEmpty() && (systemReason == qt_error_string(ENOSPC) || diskIsFull(path)))
        problem = QStringLiteral("Não há espaço livre no disco. Libere espaço e tente novamente.");
    if (problem.isEmpty())
        problem = systemReason + u'.';
    return QStringLiteral("Não foi possível gravar %1 \"%2\". %3")
        .arg(what, QDir::toNativeSeparators(path), problem);
}

} // namespace clinora
