#pragma once

#include <QString>

namespace clinora {

class Dataset;

/// Attaches a file to the new exam that a dataset of the Exames table is inserting, under the
/// next free exam number. On the file, the file is copied into the data folder's "ex" folder,
/// numbered by the folder's cont.cfg, and the row names the copy's full path. On a server, the
/// file's bytes are kept on the server under the bare name ("42.pdf"), numbered by the server,
/// and the row names that name: no workstation's folder means anything on another.
class ExamAttachment {
public:
    ExamAttachment(Dataset *exams, const QString &dataFolder);

    /// Takes the first exam number after the last one given whose file name, with this
    /// extension, is free: no exam row names it, and no file is kept under it. The numbering
    /// moves past it whatever follows, so that a number is never offered twice. Raises an error
    /// when the counter cannot be read.
    int takeFreeNumber(const QString &extension);
    /// The name of the file of an exam of this number and extension.
    static QString examFileName(int number, const QString &extension);
    /// Where the file of this name is kept in the "ex" folder.
    QString examFilePath(const QString &name) const;

    /// Copies the file and posts the exam, keeping it under an extension that says its kind.
    /// Returns why not when no file was chosen, the file cannot be read, the "ex" folder is
    /// missing or the copy fails: then nothing is posted and no copy is left; "" when attached.
    /// A post that fails leaves no copy either, puts the row's file name back and raises the
    /// error; the row is still being inserted, with what was typed.
    QString attach(const QString &source);

private:
    bool nameTaken(const QString &name) const;
    int nextNumber();
    int readCounter();
    QString refusal(const QString &source) const;
    QString attachToFolder(const QString &source, const QString &name);
    QString attachToServer(const QString &source, const QString &name);
    void postNaming(const QString &stored);
    void postWithFile(const QString &name, const QByteArray &contents);
    void insertAgain();
    QString counterFile() const;

    Dataset *m_exams;
    QString m_dataFolder;
};

} // namespace clinora
