#include "exam_attachment.h"

#include "config_file.h"
#include "connection.h"
#include "dataset.h"
#include "errors.h"
#include "exam_files.h"
#include "field.h"
#include "file_kind.h"
#include "file_permissions.h"
#include "folders.h"
#include "picture.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <exception>
#include <vector>

namespace clinora {

ExamAttachment::ExamAttachment(Dataset *exams, const QString &dataFolder)
    : m_exams(exams), m_dataFolder(dataFolder)
{
}

QString ExamAttachment::counterFile() const
{
    return joinPath(m_dataFolder, QStringLiteral("cont.cfg"));
}

QString ExamAttachment::examFileName(int number, const QString &extension)
{
    return QString::number(number) + extension;
}

QString ExamAttachment::examFilePath(const QString &name) const
{
    return joinPath(joinPath(m_dataFolder, QStringLiteral("ex")), name);
}

int ExamAttachment::takeFreeNumber(const QString &extension)
{
    int number = nextNumber();
    if (examFilesOnServer(m_exams->connection())) {
        // Two workstations may be looking at once: each taken number is passed over for good.
        while (nameTaken(examFileName(number, extension)))
            number = nextNumber();
        return number;
    }
    while (nameTaken(examFileName(number, extension)))
        ++number;
    writeConfigLine(counterFile(), QString::number(number));
    return number;
}

/// The number after the last one given. On a server the sequence gives it and moves on at once,
/// whatever becomes of the transaction that asked.
int ExamAttachment::nextNumber()
{
    Connection *connection = m_exams->connection();
    if (!examFilesOnServer(connection))
        return readCounter();
    QSqlQuery query(connection->database());
    if (!query.exec(QStringLiteral("SELECT nextval('%1')").arg(ServerExamNumbers)) || !query.next())
        throw DatabaseError(databaseErrorText(query));
    return query.value(0).toInt();
}

/// A row may name a file that was removed by hand, or a folder that is not on this computer; a
/// new file under its name would become that exam's file.
bool ExamAttachment::nameTaken(const QString &name) const
{
    Connection *connection = m_exams->connection();
    if (examRowNames(connection, name))
        return true;
    if (examFilesOnServer(connection))
        return serverHoldsExamFile(connection, name);
    // The same name in other letters is the same file on the server and in a backup archive.
    const QDir folder(joinPath(m_dataFolder, QStringLiteral("ex")));
    return QFileInfo::exists(examFilePath(name)) ||
           !folder.entryList({name}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

/// The number after the last one in cont.cfg; a counter that cannot be read is named, with
/// what it holds.
int ExamAttachment::readCounter()
{
    const QString file = QDir::toNativeSeparators(counterFile());
    try {
        return readConfigInteger(counterFile()) + 1;
    } catch (const ConvertError &error) {
        throw ConvertError(
            QStringLiteral("O contador de exames \"%1\" está danificado: em vez de um número, ele "
                           "contém \"%2\". Corrija-o com o número do último exame da pasta \"ex\". "
                           "(%3)")
                .arg(file, readConfigLine(counterFile()), error.message()));
    } catch (const InOutError &error) {
        throw InOutError(QStringLiteral("O contador de exames \"%1\" não pôde ser lido. (%2)")
                             .arg(file, error.message()));
    }
}

/// Why a file cannot be attached before any number is taken for it, or "".
QString ExamAttachment::refusal(const QString &source) const
{
    if (source.isEmpty())
        return QStringLiteral("Escolha o arquivo do exame.");
    const QFileInfo file(source);
    if (!file.isFile())
        return QStringLiteral("O arquivo \"%1\" não existe mais. Escolha-o de novo.")
            .arg(QDir::toNativeSeparators(source));
    if (!file.isReadable())
        return QStringLiteral("Não é permitido ler o arquivo \"%1\".")
            .arg(QDir::toNativeSeparators(source));
    const QString folder = joinPath(m_dataFolder, QStringLiteral("ex"));
    if (!examFilesOnServer(m_exams->connection()) && !QFileInfo(folder).isDir())
        return QStringLiteral("A pasta \"%1\", onde os exames são guardados, não existe. Peça a "
                              "quem instalou o Clinora que a crie.")
            .arg(QDir::toNativeSeparators(folder));
    return {};
}

QString ExamAttachment::attach(const QString &source)
{
    if (QString refused = refusal(source); !refused.isEmpty())
        return refused;
    const QString extension = keptExtension(source, fileKindOfFile(source));
    const QString name = examFileName(takeFreeNumber(extension), extension);
    if (examFilesOnServer(m_exams->connection()))
        return attachToServer(source, name);
    return attachToFolder(source, name);
}

QString ExamAttachment::attachToFolder(const QString &source, const QString &name)
{
    const QString copy = examFilePath(name);
    if (!QFile::copy(source, copy)) {
        // The name was free: whatever a failed copy left under it is its own.
        QFile::remove(copy);
        return QStringLiteral("Erro ao copiar arquivo para o destino!");
    }
    // The copy would keep its source's permissions, perhaps private to this user, in a folder
    // that every user of the clinic reads.
    giveNewFilePermissions(copy);
    try {
        postNaming(copy);
    } catch (const Error &) {
        // No row names the copy: take it back, so that a failed save leaves nothing behind.
        QFile::remove(copy);
        throw;
    }
    return {};
}

QString ExamAttachment::attachToServer(const QString &source, const QString &name)
{
    QFile file(source);
    QString unreadable = QStringLiteral("Não foi possível ler o arquivo \"%1\".")
                             .arg(QDir::toNativeSeparators(source));
    if (!file.open(QIODevice::ReadOnly))
        return unreadable;
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable;
    postWithFile(name, contents);
    return {};
}

/// The file's row and the exam's row are written in one transaction: neither is kept without
/// the other.
void ExamAttachment::postWithFile(const QString &name, const QByteArray &contents)
{
    Transaction transaction(m_exams->connection());
    std::exception_ptr postError;
    try {
        storeServerExamFile(m_exams->connection(), name, contents);
        postNaming(name);
    } catch (const Error &) {
        if (m_exams->state() == DatasetState::Insert)
            throw;
        // Written, but not read back: the transaction still holds the row.
        postError = std::current_exception();
    }
    try {
        transaction.commit();
    } catch (const Error &) {
        // The dataset took the row as written; the database kept nothing of it.
        insertAgain();
        throw;
    }
    if (postError)
        std::rethrow_exception(postError);
}

void ExamAttachment::postNaming(const QString &stored)
{
    Field &file = m_exams->fieldByName(QStringLiteral("arquivo"));
    const QVariant previous = file.value();
    try {
        file.setValue(stored);
        m_exams->post();
    } catch (const Error &) {
        if (m_exams->state() == DatasetState::Insert)
            file.setValue(previous);
        throw;
    }
}

/// Puts the dataset back to inserting the exam as it was typed, without the file's name.
void ExamAttachment::insertAgain()
{
    std::vector<QVariant> typed;
    typed.reserve(size_t(m_exams->fieldCount()));
    for (int i = 0; i < m_exams->fieldCount(); ++i)
        typed.push_back(m_exams->field(i).value());
    m_exams->insert();
    for (int i = 0; i < m_exams->fieldCount(); ++i) {
        Field &field = m_exams->field(i);
        const bool written = !field.def().readOnly && !typed[size_t(i)].isNull() &&
                             field.name().compare(u"arquivo", Qt::CaseInsensitive) != 0;
        if (written)
            field.setValue(typed[size_t(i)]);
    }
}

} // namespace clinora
