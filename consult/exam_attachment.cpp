#include "exam_attachment.h"

#include "config_file.h"
#include "dataset.h"
#include "errors.h"
#include "field.h"
#include "file_permissions.h"
#include "folders.h"
#include "picture.h"

#include <QFile>
#include <QFileInfo>

namespace clinora {

ExamAttachment::ExamAttachment(Dataset *exams, const QString &dataFolder)
    : m_exams(exams), m_dataFolder(dataFolder)
{
}

QString ExamAttachment::counterFile() const
{
    return joinPath(m_dataFolder, QStringLiteral("cont.cfg"));
}

QString ExamAttachment::examFilePath(int number, const QString &extension) const
{
    return joinPath(joinPath(m_dataFolder, QStringLiteral("ex")),
                    QString::number(number) + extension);
}

int ExamAttachment::nextFreeNumber(const QString &extension) const
{
    int number = readConfigInteger(counterFile()) + 1;
    while (fileNameTaken(examFilePath(number, extension)))
        ++number;
    return number;
}

/// A row may name a file that was removed by hand; a new file under its name would become that
/// exam's file.
bool ExamAttachment::fileNameTaken(const QString &path) const
{
    if (QFileInfo::exists(path))
        return true;
    Dataset rows(m_exams->connection(), QStringLiteral("ExamFileNames"));
    rows.sql() << QStringLiteral("select cod from Exames where arquivo = :arquivo");
    rows.paramByName(QStringLiteral("arquivo")).setValue(path);
    rows.open();
    return rows.recordCount() > 0;
}

bool ExamAttachment::attach(const QString &source)
{
    const QString extension = fileExtension(source);
    const int number = nextFreeNumber(extension);
    const QString copy = examFilePath(number, extension);
    writeConfigLine(counterFile(), QString::number(number));
    if (!QFile::copy(source, copy)) {
        // The name was free: whatever a failed copy left under it is its own.
        QFile::remove(copy);
        return false;
    }
    // The copy would keep its source's permissions, perhaps private to this user, in a folder
    // that every user of the clinic reads.
    giveNewFilePermissions(copy);
    postNaming(copy);
    return true;
}

void ExamAttachment::postNaming(const QString &copy)
{
    Field &file = m_exams->fieldByName(QStringLiteral("arquivo"));
    const QVariant previous = file.value();
    file.setValue(copy);
    try {
        m_exams->post();
    } catch (const Error &) {
        // No row names the copy: take it back, so that a failed save leaves nothing behind.
        QFile::remove(copy);
        file.setValue(previous);
        throw;
    }
}

} // namespace clinora
