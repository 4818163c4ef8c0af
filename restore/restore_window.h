#pragma once

#include "archive.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace clinora::restore {

/// The one window of the restore program: replaces the database of the data folder with the one
/// held in a backup archive, keeping the replaced database as med.old.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    /// The data folder is derived as the main program does when the window is shown, unless one
    /// is given here.
    explicit TForm1(const QString &dataFolder = QString(), QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label3;
    QLabel *Label2;
    QLineEdit *Edit1;
    QPushButton *Button1;
    QLabel *Label4;
    QLabel *Label5;
    QPushButton *Button2;
    QLabel *Label6;
    QLabel *Label7;
    QPushButton *Button3;
    ZipArchive ZipMaster1;

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_dataFolder;
    bool m_shown = false;
};

} // namespace clinora::restore
