#pragma once

#include "dialogs.h"

namespace clinora {

/// The dialog layer of the running program: Qt's message boxes and file dialogs. A file dialog
/// opens in the user's Documents folder, then where the user last picked a file of its kind.
class QtDialogs : public Dialogs {
public:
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
};

/// Makes the Qt dialog layer the program's own (see setProgramDialogs); called as a program
/// starts, before its first window.
void useQtDialogs();

} // namespace clinora
