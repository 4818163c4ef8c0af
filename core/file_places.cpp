/*
 * Keeps one settings entry under "pastas/" for each kind of file dialog. The kind from
 * fileDialogKind must be the same when asking for the folder and when remembering it, or the
 * remembered folder is not found again.
 */
#include "file_places.h"

#include "user_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace clinora {

namespace {
QString settingsKey(const QString &kind)
{
    return QStringLiteral("pastas/") + kind;
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder stands in when the system names no Documents folder or the named one does
    // not exist.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}
} // namespace

QString fileDialogFolder(const QString &kind)
{
    QString remembered = userSettings().value(settingsKey(kind)).toString();
    // A folder since removed or unplugged falls back to Documents.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return documentsFolder();
}

void rememberFileDialogFolder(const QString &kind, const QString &pickedFile)
{
    if (pickedFile.isEmpty())
        return;
    QSettings settings = userSettings();
    settings.setValue(settingsKey(kind), QFileInfo(pickedFile).absolutePath());
}

QString fileDialogKind(const QString &action, const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    // Only the first match counts: "abrir" with "(*.JPG *.png)" gives "abrir-jpg", while "*.*" has
    // no word character after the dot and gives "abrir-arquivo".
    const QRegularExpressionMatch match = pattern.match(filter);
    return action + u'-' +
           (match.hasMatch() ? match.captured(1).toLower() : QStringLiteral("arquivo"));
}

} // namespace clinora
