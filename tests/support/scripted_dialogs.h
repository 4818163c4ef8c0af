#pragma once

#include "dialogs.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace clinora {

/// A dialog layer for tests: records what was shown and answers as the test says, never blocking.
/// It is the layer in use while it lives; the one before it comes back when it goes.
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind {
        Message,
        Warning,
        Information,
        Error,
        Question,
        ConfirmDelete,
        AskToSave,
        OpenFile,
        OpenPicture,
        Password,
        SaveFile,
        ChooseFolder,
        Modal,
        OpenPath,
        StartProgram
    };
    struct Shown {
        Kind kind;
        QString text;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    /// A progress window that was asked for, and every value it was given.
    struct ProgressShown {
        QString label;
        qint64 total = 0;
        QList<qint64> values;
        bool cancellable = false;
        /// Whether the window is still showing.
        bool open = true;
    };
    /// The progress windows, kept apart from the boxes: they never wait for an answer.
    const QList<ProgressShown> &progressShown() const { return m_progress; }

    /// Everything shown so far, in order.
    const QList<Shown> &shown() const { return m_shown; }
    /// The texts shown of one kind, in order.
    QStringList texts(Kind kind) const;
    void clear() { m_shown.clear(); }

    /// Answers for questions and confirmations (default: Yes / OK).
    void answerQuestion(bool yes) { m_questionAnswers.append(yes); }
    void answerConfirmDelete(bool ok) { m_confirmAnswers.append(ok); }
    /// Answers for the question whether to save before closing (default: No).
    void answerAskToSave(SaveAnswer answer) { m_saveAnswers.append(answer); }
    /// Answers for file, picture, save and folder dialogs, in the order asked (default: cancelled,
    /// empty text).
    void answerFile(const QString &path) { m_fileAnswers.append(path); }
    /// Answers for password questions, in the order asked (default: cancelled, empty text).
    void answerPassword(const QString &password) { m_passwordAnswers.append(password); }
    /// What happens when a window is shown modally: the test acts on it and returns the result.
    /// Without a handler the window is recorded and the call returns at once with 0.
    void onModal(std::function<int(QDialog *)> handler) { m_modalHandler = std::move(handler); }
    /// The user chooses "Cancelar" in the next progress window that has it once its work has
    /// reached done steps (default: never).
    void cancelProgressAt(qint64 done) { m_cancelAt = done; }
    /// Whether the desktop opens a file (default: true).
    void setOpenSucceeds(bool succeeds) { m_openSucceeds = succeeds; }
    /// Whether starting a program succeeds (default: true).
    void setStartSucceeds(bool succeeds) { m_startSucceeds = succeeds; }

    void message(const QString &text) override;
    void warning(const QString &text) override;
    void information(const QString &text) override;
    void error(const QString &text) override;
    bool question(const QString &text) override;
    bool confirmDelete() override;
    SaveAnswer askToSave() override;
    QString openFile(QWidget *parent, const QString &filter) override;
    QString openPicture(QWidget *parent) override;
    QString askPassword(const QString &text) override;
    QString saveFile(QWidget *parent, const QString &filter) override;
    QString chooseFolder(QWidget *parent, const QString &title) override;
    std::unique_ptr<Progress> progress(const QString &label, qint64 total,
                                       bool cancellable = false) override;
    int showModal(QDialog *window) override;
    bool openPath(const QString &path) override;
    bool startProgram(const QString &path) override;

private:
    QString nextFile();

    QList<Shown> m_shown;
    QList<ProgressShown> m_progress;
    QList<bool> m_questionAnswers;
    QList<bool> m_confirmAnswers;
    QList<SaveAnswer> m_saveAnswers;
    QStringList m_fileAnswers;
    QStringList m_passwordAnswers;
    std::function<int(QDialog *)> m_modalHandler;
    qint64 m_cancelAt = -1;
    bool m_openSucceeds = true;
    bool m_startSucceeds = true;
    Dialogs *m_previous;
};

} // namespace clinora
