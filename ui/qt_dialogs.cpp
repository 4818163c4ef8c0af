/*
 * Puts the program's messages, questions, file pickers and progress on screen with Qt. The message
 * and question boxes stand on the active window, share one title and block until answered. The
 * file pickers open in the folder kept for their kind of file, then hand back the pick to be
 * remembered. Long work instead gets an object that the caller feeds with its progress and asks
 * about cancelling. useQtDialogs installs the one shared QtDialogs object through which callers
 * reach all this.
 */
#include "qt_dialogs.h"

#include "file_places.h"
#include "wait_cursor.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

namespace clinora {

namespace {
QWidget *activeParent()
{
    // Null when no window of the program is active; the box then opens without a parent.
    return QApplication::activeWindow();
}

QString applicationTitle()
{
    // Qt falls back to the application name when no display name is set, which is how the title
    // given to setUpApplication arrives here.
    return QApplication::applicationDisplayName();
}

void box(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, activeParent());
    box.exec();
}
class QtProgress : public Progress {
public:
    // A total of zero or less is raised to 1, because setValue divides by it.
    QtProgress(const QString &label, qint64 total, bool cancellable)
        : m_dialog(label, QStringLiteral("Cancelar"), 0, Steps, activeParent()),
          m_total(std::max<qint64>(total, 1))
    {
        m_dialog.setWindowTitle(applicationTitle());
        // Keeps every other window from taking input while the work goes on.
        m_dialog.setWindowModality(Qt::ApplicationModal);
        if (!cancellable)
            m_dialog.setCancelButton(nullptr);
        // Work expected to take under half a second shows no dialog, which avoids a flicker.
        m_dialog.setMinimumDuration(500);
        m_dialog.setValue(0);
    }

    void setValue(qint64 done) override
    {
        // Scales to 1000 steps because the dialog counts in int while byte-sized totals may not
        // fit. Multiplying first keeps the fraction: 500,000 of 2,000,000 gives step 250. The
        // product must fit in 64 bits.
        const int step = int(std::clamp<qint64>(done * Steps / m_total, 0, Steps));
        // For a modal dialog setValue also processes events. That lets a click on Cancelar arrive,
        // but is too slow to repeat for each small advance.
        if (step != m_dialog.value())
            m_dialog.setValue(step);
    }

    bool cancelled() const override { return m_dialog.wasCanceled(); }

private:
    static constexpr int Steps = 1000;
    WaitCursor m_cursor;
    QProgressDialog m_dialog;
    qint64 m_total;
};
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
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape counts as No, the one button with that role, and so returns false.
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::confirmDelete()
{
    QMessageBox box(QMessageBox::Question, applicationTitle(), QStringLiteral("Delete record?"),
                    QMessageBox::Ok | QMessageBox::Cancel, activeParent());
    return box.exec() == QMessageBox::Ok;
}

SaveAnswer QtDialogs::askToSave()
{
    QMessageBox box(QMessageBox::Question, applicationTitle(),
                    QStringLiteral("Deseja salvar as alterações?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, activeParent());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return SaveAnswer::Yes;
    case QMessageBox::No:
        return SaveAnswer::No;
    // Closing the box lands here through the escape button, so it is not mistaken for a No that
    // discards changes.
    default:
        return SaveAnswer::Cancel;
    }
}

QString QtDialogs::openFile(QWidget *parent, const QString &filter)
{
    const QString kind = fileDialogKind(QStringLiteral("abrir"), filter);
    QString picked =
        QFileDialog::getOpenFileName(parent, QString(), fileDialogFolder(kind), filter);
    // After a cancel, picked is empty and is still passed on.
    rememberFileDialogFolder(kind, picked);
    return picked;
}

QString QtDialogs::openPicture(QWidget *parent)
{
    const QString filter = QStringLiteral(
        "Todas as imagens (*.jpg *.jpeg *.jpe *.jfif *.png *.bmp *.dib *.ico *.gif *.tif "
        "*.tiff *.webp *.heic *.heif *.hif *.avif *.emf *.wmf);;"
        "JPEG (*.jpg *.jpeg *.jpe *.jfif);;PNG (*.png);;Bitmaps (*.bmp *.dib);;Ícones (*.ico);;"
        "GIF (*.gif);;TIFF (*.tif *.tiff);;WebP (*.webp);;HEIC (*.heic *.heif *.hif *.avif);;"
        "Metarquivos (*.emf *.wmf);;Todos os arquivos (*)");
    // A fixed kind, so editing the filter above does not lose the remembered folder.
    const QString kind = QStringLiteral("abrir-imagem");
    QString picked =
        QFileDialog::getOpenFileName(parent, QString(), fileDialogFolder(kind), filter);
    rememberFileDialogFolder(kind, picked);
    return picked;
}

QString QtDialogs::askPassword(const QString &text)
{
    QInputDialog box(activeParent());
    box.setWindowTitle(applicationTitle());
    box.setLabelText(text);
    box.setTextEchoMode(QLineEdit::Password);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Cancelar"));
    // Cancelling and accepting an empty field both give a string for which isEmpty() is true.
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

QString QtDialogs::saveFile(QWidget *parent, const QString &filter)
{
    const QString kind = fileDialogKind(QStringLiteral("salvar"), filter);
    QString picked =
        QFileDialog::getSaveFileName(parent, QString(), fileDialogFolder(kind), filter);
    rememberFileDialogFolder(kind, picked);
    return picked;
}

QString QtDialogs::chooseFolder(QWidget *parent, const QString &title)
{
    return QFileDialog::getExistingDirectory(parent, title);
}

std::unique_ptr<Progress> QtDialogs::progress(const QString &label, qint64 total, bool cancellable)
{
    // The caller owns the object; destroying it takes the dialog down.
    return std::make_unique<QtProgress>(label, total, cancellable);
}

int QtDialogs::showModal(QDialog *window)
{
    return window->exec();
}

bool QtDialogs::openPath(const QString &path)
{
    // True means the desktop accepted the request, not that the file was displayed.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtDialogs::startProgram(const QString &path)
{
    // The program runs on its own and outlives this one. The path is passed apart from the
    // arguments, so spaces in it do no harm.
    return QFileInfo(path).isExecutable() && QProcess::startDetached(path, {});
}

void useQtDialogs()
{
    // Static, because the pointer handed over must stay valid after this function returns.
    static QtDialogs layer;
    setProgramDialogs(&layer);
}

} // namespace clinora
