/*
 * Routes each request for a dialog to one of three layers. dialogs() looks first at the pointer
 * behind setDialogs, then at the one behind setProgramDialogs, and falls back on a console layer
 * that declines whatever would need a user. The lookup is repeated on each call, so a layer change
 * takes effect with the next call. Nothing here deletes a layer: whoever sets one keeps it alive
 * until the pointer is changed.
 */
#include "dialogs.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace clinora {

namespace {
/// Work that shows no progress.
class NoProgress : public Progress {
public:
    void setValue(qint64) override {}
    bool cancelled() const override { return false; }
};

/// The layer of a process with no windows (a command-line tool, a test that scripts no dialog):
/// texts go to the error output, questions and dialogs are declined, and no window is shown.
class ConsoleDialogs : public Dialogs {
public:
    void message(const QString &text) override { qWarning().noquote() << text; }
    void warning(const QString &text) override { qWarning().noquote() << text; }
    void information(const QString &text) override { qWarning().noquote() << text; }
    void error(const QString &text) override { qWarning().noquote() << text; }
    bool question(const QString &) override { return false; }
    bool confirmDelete() override { return false; }
    SaveAnswer askToSave() override { return SaveAnswer::Cancel; }
    QString openFile(QWidget *, const QString &) override { return {}; }
    QString openPicture(QWidget *) override { return {}; }
    QString askPassword(const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &) override { return {}; }
    QString chooseFolder(QWidget *, const QString &) override { return {}; }
    std::unique_ptr<Progress> progress(const QString &, qint64, bool) override
    {
        // Never null, so a caller can report progress and ask about cancelling without a check.
        return std::make_unique<NoProgress>();
    }
    /// Rejected: the window is never shown.
    int showModal(QDialog *) override { return 0; }
    bool openPath(const QString &path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    bool startProgram(const QString &path) override
    {
        // A file without execute permission is refused before any process is launched. The program
        // started is detached and goes on when this one ends.
        return QFileInfo(path).isExecutable() && QProcess::startDetached(path, {});
    }
};

// Returns the pointer itself by reference, so setDialogs writes the same variable that dialogs()
// reads.
Dialogs *&installed()
{
    static Dialogs *layer = nullptr;
    return layer;
}

Dialogs *&programLayer()
{
    static Dialogs *layer = nullptr;
    return layer;
}
} // namespace

Dialogs &dialogs()
{
    if (Dialogs *layer = installed())
        return *layer;
    if (Dialogs *layer = programLayer())
        return *layer;
    static ConsoleDialogs console;
    return console;
}

bool mayCloseAfterAskingToSave(const std::function<bool()> &save, const std::function<void()> &drop)
{
    switch (dialogs().askToSave()) {
    case SaveAnswer::Yes:
        return save();
    case SaveAnswer::No:
        drop();
        return true;
    // Neither callback runs. ConsoleDialogs gives this answer too, so without windows changes are
    // neither saved nor dropped.
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

void setDialogs(Dialogs *layer)
{
    installed() = layer;
}

void setProgramDialogs(Dialogs *layer)
{
    programLayer() = layer;
}

} // namespace clinora
