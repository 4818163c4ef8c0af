#pragma once

#include <QString>

namespace clinora {

class Dataset;

/// Attaches a file to the new exam that a dataset of the Exames table is inserting: the file is
/// copied into the data folder's "ex" folder under the next free exam number (counted in the
/// folder's cont.cfg), and the row is posted naming the copy.
class ExamAttachment {
public:
    ExamAttachment(Dataset *exams, const QString &dataFolder);

    /// The first exam number after the counter whose file name, with this extension, is free:
    /// no file in the "ex" folder has it and no exam row names it. Raises an error when the
    /// counter cannot be read.
    int nextFreeNumber(const QString &extension) const;
    /// Where the file of an exam of this number and extension is kept.
    QString examFilePath(int number, const QString &extension) const;

    /// Copies the file and posts the exam. Returns false when the file cannot be copied: then
    /// nothing is posted and no copy is left. The counter moves on in either case, so that a
    /// number is never offered twice. A post that fails removes the copy, puts the row's file
    /// name back and raises the error; the row is still being inserted.
    bool attach(const QString &source);

private:
    bool fileNameTaken(const QString &path) const;
    void postNaming(const QString &copy);
    QString counterFile() const;

    Dataset *m_exams;
    QString m_dataFolder;
};

} // namespace clinora
