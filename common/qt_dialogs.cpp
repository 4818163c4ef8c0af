/*
 * Implements the dialog layer with real Qt windows. The message boxes share the application's
 * title and the active window as parent, and block until answered. The file pickers look up a
 * starting folder under a kind, run the dialog, then store the choice under that same kind.
 */
#include "qt_dialogs.h"

#include "file_places.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace clinora {

namespace {
QWidget *activeParent()
{
    // Null when no window of the program is active; the box then opens without a parent.
    return QApplication::activeWindow();
}

QString applicationTitle()
{
    return QApplication::applicationDisplayName();
}

void box(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, activeParent());
    box.exec();
}
} // namespace

void QtDialogs::message(const QString &text)
{
    box(QMessageBox::NoIcon, text);
}

void QtDialogs::warning(const QString &text)
{
    box(QMessageBox::Warning, text);
}

void QtDialogs::information(const QString &text)
{
    box(QMessageBox::Information, text);
}

void QtDialogs::error(const QString &text)
{
    box(QMessageBox::Critical, text);
}

bool QtDialogs::question(const QString &text)
{
    QMessageBox box(QMessageBox::Question, applicationTitle(), text,
                    QMessageBox::Yes | QMessageBox::No, activeParent());
    box.setDefaultButton(QMessageBox::Yes);
    // Anything but Yes, including closing the box with Escape, counts as no.
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::confirmDelete()
{
    QMessageBox box(QMessageBox::Question, applicationTitle(), QStringLiteral("Delete record?"),
                    QMessageBox::Ok | QMessageBox::Cancel, activeParent());
    return box.exec() == QMessageBox::Ok;
}

QString QtDialogs::openFile(QWidget *parent, const QString &filter)
{
    // The kind depends on both the action and the filter, so opening and saving with one filter
    // are looked up separately.
    const QString kind = fileDialogKind(QStringLiteral("abrir"), filter);
    const QString picked =
        QFileDialog::getOpenFileName(parent, QString(), fileDialogFolder(kind), filter);
    // Also reached after a cancel, with an empty path.
    rememberFileDialogFolder(kind, picked);
    return picked;
}

QString QtDialogs::openPicture(QWidget *parent)
{
    const QString filter =
        QStringLiteral("Todas as imagens (*.jpg *.jpeg *.bmp *.ico *.png *.emf *.wmf);;"
                       "JPEG (*.jpg *.jpeg);;Bitmaps (*.bmp);;Ícones (*.ico);;PNG (*.png);;"
                       "Metarquivos (*.emf *.wmf)");
    // A fixed kind, so editing the filter text above does not change the key the folder is kept
    // under.
    const QString kind = QStringLiteral("abrir-imagem");
    const QString picked =
        QFileDialog::getOpenFileName(parent, QString(), fileDialogFolder(kind), filter);
    rememberFileDialogFolder(kind, picked);
    return picked;
}

QString QtDialogs::saveFile(QWidget *parent, const QString &filter)
{
    const QString kind = fileDialogKind(QStringLiteral("salvar"), filter);
    const QString picked =
        QFileDialog::getSaveFileName(parent, QString(), fileDialogFolder(kind), filter);
    rememberFileDialogFolder(kind, picked);
    return picked;
}

QString QtDialogs::chooseFolder(QWidget *parent, const QString &title)
{
    // Starts without a remembered folder and stores none; a cancel returns an empty string.
    return QFileDialog::getExistingDirectory(parent, title);
}

int QtDialogs::showModal(QDialog *window)
{
    return window->exec();
}

void QtDialogs::openPath(const QString &path)
{
    // fromLocalFile keeps characters such as '#' as part of the path instead of reading them as
    // URL syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtDialogs::startProgram(const QString &path)
{
    // The executable check comes first, so a document or missing file returns false without a
    // launch attempt. True means the program was started, not that it finished.
    return QFileInfo(path).isExecutable() && QProcess::startDetached(path, {});
}

} // namespace clinora
