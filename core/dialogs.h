#pragma once

#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace clinora {

/// The window of a long piece of work, showing how far it has got; it goes when destroyed.
class Progress {
public:
    virtual ~Progress() = default;
    /// How much of the work is done, out of the total given when the window was asked for.
    virtual void setValue(qint64 done) = 0;
    /// Whether the user chose the window's "Cancelar"; the work then stops and leaves nothing
    /// half done. Only a window asked for as one that can be cancelled has the button.
    virtual bool cancelled() const = 0;
};

/// The answers to the question whether to save changes before a window closes.
enum class SaveAnswer { Yes, No, Cancel };

/// Every message box, file and folder dialog, modal window, shell open and program start of the
/// program goes through this interface, so that tests can record and answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    /// A plain message box with an OK button.
    virtual void message(const QString &text) = 0;
    /// Message boxes with a symbol and an OK button.
    virtual void warning(const QString &text) = 0;
    virtual void information(const QString &text) = 0;
    /// The standard error box: the message of an error that no handler caught.
    virtual void error(const QString &text) = 0;
    /// A question with Yes (the default) and No; true for Yes.
    virtual bool question(const QString &text) = 0;
    /// The "Delete record?" confirmation with OK and Cancel; true for OK.
    virtual bool confirmDelete() = 0;
    /// "Deseja salvar as alterações?" with Sim (the default), Não and Cancelar.
    virtual SaveAnswer askToSave() = 0;

    /// Asks for a password, shown as dots while typed; empty when cancelled. The answer is kept
    /// by no one but the caller.
    virtual QString askPassword(const QString &text) = 0;

    /// File-open dialog; an empty text when cancelled.
    virtual QString openFile(QWidget *parent, const QString &filter) = 0;
    /// Picture-open dialog offering the picture types the program loads; empty when cancelled.
    virtual QString openPicture(QWidget *parent) = 0;
    /// File-save dialog; an empty text when cancelled.
    virtual QString saveFile(QWidget *parent, const QString &filter) = 0;
    /// Folder browser; empty when cancelled.
    virtual QString chooseFolder(QWidget *parent, const QString &title) = 0;

    /// A progress window for work of `total` steps, with the busy cursor: it appears once the
    /// work has lasted about half a second, and shows the share done as a percentage; with
    /// cancellable, also a "Cancelar" button.
    virtual std::unique_ptr<Progress> progress(const QString &label, qint64 total,
                                               bool cancellable = false) = 0;

    /// Shows a window modally and returns its result when it has closed.
    virtual int showModal(QDialog *window) = 0;

    /// Asks the desktop to open a file with its associated program; false when nothing could
    /// open it (no program for that kind of file, or no way to start one on this desktop).
    virtual bool openPath(const QString &path) = 0;
    /// Starts a program with no arguments; false when it could not be started.
    virtual bool startProgram(const QString &path) = 0;
};

/// The dialog layer in use: the one installed by setDialogs, else the program's own, else (in a
/// process without windows) one that writes texts to the error output and declines questions.
Dialogs &dialogs();
/// Before a window holding unsaved changes closes: asks whether to save them. Sim runs the save,
/// which tells whether it succeeded, and the window closes only then; Não drops the changes;
/// Cancelar keeps the window. Returns whether the window may close.
bool mayCloseAfterAskingToSave(const std::function<bool()> &save,
                               const std::function<void()> &drop);
/// Installs a dialog layer over the program's own (tests install a scripted one); not owned.
/// Null goes back to the program's own.
void setDialogs(Dialogs *layer);
/// The program's own dialog layer, set once as the program starts (the Qt one); not owned.
void setProgramDialogs(Dialogs *layer);

} // namespace clinora
