/*
 * Replaces the program's dialog layer during a test. Boxes, file dialogs, modal windows and
 * program starts are recorded in m_shown and answered at once, from queues the test filled
 * beforehand or with a default when a queue is empty. Progress windows go to a list of their own,
 * which the handle given to the caller keeps updating. Construction installs the layer and
 * destruction restores the previous one, so nested instances must end in reverse order.
 */
#include "scripted_dialogs.h"

#include <QDialog>
#include <utility>

namespace clinora {

// The previous layer is read in the initializer, before setDialogs replaces it; afterwards
// dialogs() would give this object.
ScriptedDialogs::ScriptedDialogs() : m_previous(&dialogs())
{
    setDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    setDialogs(m_previous);
}

QStringList ScriptedDialogs::texts(Kind kind) const
{
    QStringList result;
    for (const Shown &entry : m_shown) {
        if (entry.kind == kind)
            result.append(entry.text);
    }
    return result;
}

void ScriptedDialogs::message(const QString &text)
{
    m_shown.append({Kind::Message, text});
}

void ScriptedDialogs::warning(const QString &text)
{
    m_shown.append({Kind::Warning, text});
}

void ScriptedDialogs::information(const QString &text)
{
    m_shown.append({Kind::Information, text});
}

void ScriptedDialogs::error(const QString &text)
{
    m_shown.append({Kind::Error, text});
}

bool ScriptedDialogs::question(const QString &text)
{
    m_shown.append({Kind::Question, text});
    // The empty check comes first because takeFirst() needs an element. With one queued false, the
    // first question gets false and later ones true.
    return m_questionAnswers.isEmpty() || m_questionAnswers.takeFirst();
}

bool ScriptedDialogs::confirmDelete()
{
    m_shown.append({Kind::ConfirmDelete, QStringLiteral("Delete record?")});
    // Confirmations have their own queue, so an answer queued for question() is not used up here.
    return m_confirmAnswers.isEmpty() || m_confirmAnswers.takeFirst();
}

SaveAnswer ScriptedDialogs::askToSave()
{
    m_shown.append({Kind::AskToSave, QStringLiteral("Deseja salvar as alterações?")});
    return m_saveAnswers.isEmpty() ? SaveAnswer::No : m_saveAnswers.takeFirst();
}

// Open, picture, save and folder dialogs share this one queue, so a test must queue paths in the
// order the program asks, whatever the kind.
QString ScriptedDialogs::nextFile()
{
    return m_fileAnswers.isEmpty() ? QString() : m_fileAnswers.takeFirst();
}

QString ScriptedDialogs::openFile(QWidget *, const QString &filter)
{
    m_shown.append({Kind::OpenFile, filter});
    return nextFile();
}

QString ScriptedDialogs::openPicture(QWidget *)
{
    m_shown.append({Kind::OpenPicture, QString()});
    return nextFile();
}

QString ScriptedDialogs::askPassword(const QString &text)
{
    m_shown.append({Kind::Password, text});
    return m_passwordAnswers.isEmpty() ? QString() : m_passwordAnswers.takeFirst();
}

QString ScriptedDialogs::saveFile(QWidget *, const QString &filter)
{
    m_shown.append({Kind::SaveFile, filter});
    return nextFile();
}

QString ScriptedDialogs::chooseFolder(QWidget *, const QString &title)
{
    m_shown.append({Kind::ChooseFolder, title});
    return nextFile();
}

namespace {
// Finds its record by position: the list may grow while the window is up.
class RecordedProgress : public Progress {
public:
    // Keeps a reference to the list, so the ScriptedDialogs that owns it must outlive this object.
    RecordedProgress(QList<ScriptedDialogs::ProgressShown> &shown, qsizetype index, qint64 cancelAt)
        : m_shown(shown), m_index(index), m_cancelAt(cancelAt)
    {
    }
    ~RecordedProgress() override { m_shown[m_index].open = false; }
    RecordedProgress(const RecordedProgress &) = delete;
    RecordedProgress &operator=(const RecordedProgress &) = delete;
    void setValue(qint64 done) override { m_shown[m_index].values.append(done); }
    bool cancelled() const override
    {
        // Looks at the last value only: with m_cancelAt 3, values 1 and 2 leave it false and 3
        // makes it true. Before the first setValue it is false even for 0, and a negative
        // m_cancelAt turns cancelling off.
        const QList<qint64> &values = m_shown.at(m_index).values;
        return m_cancelAt >= 0 && !values.isEmpty() && values.last() >= m_cancelAt;
    }

private:
    QList<ScriptedDialogs::ProgressShown> &m_shown;
    qsizetype m_index;
    qint64 m_cancelAt;
};
} // namespace

std::unique_ptr<Progress> ScriptedDialogs::progress(const QString &label, qint64 total,
                                                    bool cancellable)
{
    // Appended first, so that size() - 1 below is the index of this record.
    m_progress.append({label, total, {}, cancellable, true});
    // The cancel point serves one window: exchange resets it to -1 when a cancellable window takes
    // it, while a window that cannot be cancelled leaves it waiting for the next.
    return std::make_unique<RecordedProgress>(m_progress, m_progress.size() - 1,
                                              cancellable ? std::exchange(m_cancelAt, -1) : -1);
}

int ScriptedDialogs::showModal(QDialog *window)
{
    // Recorded before the handler runs, so a dialog the handler brings up comes after its window
    // in the list.
    m_shown.append({Kind::Modal, QString::fromLatin1(window->metaObject()->className())});
    return m_modalHandler ? m_modalHandler(window) : 0;
}

bool ScriptedDialogs::openPath(const QString &path)
{
    // The attempt is recorded even when the answer is a failure.
    m_shown.append({Kind::OpenPath, path});
    return m_openSucceeds;
}

bool ScriptedDialogs::startProgram(const QString &path)
{
    m_shown.append({Kind::StartProgram, path});
    return m_startSucceeds;
}

} // namespace clinora
