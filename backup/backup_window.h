#pragma once

#include "archive.h"

#include <QDateTime>
#include <QDialog>

#include <atomic>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace clinora {

/// The backup window: writes a consistent copy of the database into a dated ZIP archive in a
/// folder the user chooses, and hands over to the restore program, ending this one.
class TForm25 : public QDialog {
    Q_OBJECT

public:
    explicit TForm25(QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLabel *Label4;
    QLabel *Label2;
    QLabel *Label3;
    QPushButton *BitBtn1;
    QLineEdit *Edit1;
    QPushButton *BitBtn2;
    /// When, where and how large the last backup was.
    QLabel *Label9;
    /// Shown while a backup runs: the bytes written, and a button that cancels it.
    QProgressBar *ProgressBar1;
    QPushButton *Button3;
    QGroupBox *GroupBox2;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label8;
    QLabel *Label7;
    QPushButton *Button2;
    QPushButton *Button1;
    ZipArchive ZipMaster1;

    /// The folder the archives are written to, set only by a successful folder choice.
    const QString &destinationFolder() const { return m_destination; }

    void BitBtn1Click();
    /// Writes the archive off the window's thread; the window answers meanwhile, and returns
    /// from here when the backup has ended.
    void BitBtn2Click();
    void Button2Click();
    void Button1Click();
    /// Cancels the backup that is running: no archive is written.
    void Button3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLastBackup();
    void recordSuccess(const QString &archive, qint64 size);
    void showBackupRunning(bool running);
    void showProgress(qint64 written, qint64 total);

    QString m_destination;
    std::atomic<bool> m_cancelRequested = false;
};

/// The name of the archive of a backup taken at a moment: "medbackup_" + DDMMYYYY + "_" + HHMM
/// (24-hour clock) + ".zip".
QString backupArchiveName(const QDateTime &moment);

/// The restore program's file name in the program folder.
QString restoreProgramName();

} // namespace clinora
