#pragma once

#include <QDialog>
#include <QList>
#include <QRect>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace clinora {

class DBEdit;
class DBGrid;
class DBMemo;
class DBNavigator;

/// The consultation window: records one new consultation of one patient (prescription,
/// anamnesis and attached exams) in the shared consultation query, prints the prescription and
/// opens the patient's saved records. Constructed per consultation and shown modally.
class TForm11 : public QDialog {
    Q_OBJECT

public:
    /// The instance created at start-up: the controls only, no consultation is started.
    explicit TForm11(QWidget *owner);
    /// Makes the patient the current patient and starts a new consultation record for them.
    TForm11(QWidget *owner, int patientCode);

    QFrame *CoolBar1;
    QToolBar *ToolBar1;
    QToolButton *ToolButton1;
    QToolButton *ToolButton2;
    QToolButton *ToolButton3;
    QToolButton *ToolButton4;
    QToolButton *ToolButton5;
    /// The documents ToolButton4 prints: the prescription, the special-control prescription, a
    /// certificate, an attendance statement, an exam request.
    QMenu *DocumentMenu;
    QGroupBox *GroupBox1;
    QLabel *Label1;
    DBEdit *DBEdit1;
    QLabel *Label2;
    DBEdit *DBEdit2;
    QLabel *Label4;
    DBEdit *DBEdit4;
    QLabel *Label8;
    DBEdit *DBEdit3;
    QLabel *Label3;
    QLineEdit *Edit1;
    DBEdit *DBEdit6;
    DBEdit *DBEdit5;
    QLabel *Label6;
    QPushButton *Button1;
    QPushButton *Button2;
    DBMemo *DBMemo1;
    QLabel *Label5;
    DBMemo *DBMemo2;
    QLabel *Label7;
    DBGrid *DBGridPronts;
    QPushButton *Button3;
    DBNavigator *DBNavigator1;
    QStatusBar *StatusBar1;

    int patientCode() const { return m_patientCode; }

    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton5Click();
    /// Ctrl+M: inserts one of the professional's models into the box being typed in (the
    /// prescription's when neither has the focus).
    void ModelosClick();
    /// Prints one of the clinic's documents other than the prescription, as the prescription's
    /// print button does.
    void printDocument(const QString &kind);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void DBGridProntsDblClick();

public slots:
    /// Both ways of closing the window (the end button, the close box) drop what was not saved,
    /// so that no half-typed consultation is posted later by another window.
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    /// Escape does not close the window: a stray key must not throw away a consultation.
    void keyPressEvent(QKeyEvent *event) override;
    /// The close box asks as the end button does, when something typed would be lost.
    void closeEvent(QCloseEvent *event) override;

private:
    /// How a control follows the window's size from its place in the 809 by 553 design.
    struct Anchored {
        QWidget *control;
        QRect design;
        bool stretchWidth;
        bool stretchHeight;
        bool keepBottom;
    };

    void createControls();
    void createToolBar();
    void createBasicData();
    void createTexts();
    void createExamList();
    QToolButton *toolButton(const QIcon &icon, const QString &name, const QString &hint);
    void anchor(QWidget *control, const QRect &design, bool stretchWidth, bool stretchHeight,
                bool keepBottom);
    void startConsultation();
    void showPatientName();
    void insertHeading(const QString &heading);
    void refreshExamList();
    void openExamWindow(int consultationNumber, int examCode);
    /// The consultation's number once it is saved; 0 before its first save.
    int savedNumber() const;
    /// Whether the consultation may print: saved (texts changed since are saved first), and
    /// its professional able to sign; otherwise the user has been told why not.
    bool readyToPrint();
    void discardConsultation();
    /// Whether the window may end: a consultation never saved asks whether to leave (always from
    /// the end button, from the close box when something was typed); one saved and typed into
    /// since asks whether to save the changes.
    bool mayEnd(bool endButton);

    int m_patientCode = 0;
    QList<Anchored> m_anchored;
};

} // namespace clinora
