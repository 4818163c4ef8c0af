#pragma once

#include <QDialog>
#include <QPdfDocument>
#include <functional>

class QGroupBox;
class QImage;
class QLabel;
class QLineEdit;
class QPdfView;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace clinora {

class DBEdit;
class DBMemo;
class DBNavigator;
struct Picture;

/// The exam window: attaches a PDF document or a picture to a consultation, keeping the file
/// under the next exam number (in the data folder's "ex" folder, or on the server), or shows and
/// deletes an exam attached earlier. Constructed per use and shown modally; the record is the
/// shared exam query.
class TForm14 : public QDialog {
    Q_OBJECT

public:
    /// An exam code of 0 starts a new exam for the consultation; any other code shows that exam.
    /// Raises an error when the exam's file cannot be shown.
    TForm14(QWidget *owner, int consultationNumber, int examCode);
    /// The instance created at start-up: its controls only, never shown.
    explicit TForm14(QWidget *owner);

    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;
    QGroupBox *GroupBox1;
    QToolButton *BitBtn2;
    QToolButton *BitBtn3;
    QPushButton *BitBtn4;
    QGroupBox *GroupBox2;
    QPushButton *BitBtn1;
    QLabel *Label1;
    DBEdit *DBEdit1;
    QLabel *Label2;
    DBEdit *DBEdit4;
    QLabel *Label3;
    DBEdit *DBEdit2;
    QLabel *Label6;
    DBEdit *DBEdit5;
    QLabel *Label5;
    DBMemo *DBMemo1;
    QLabel *Label4;
    DBEdit *DBEdit3;
    QLabel *Label7;
    /// The picture box's place: one page fills it, the pages of a scan or fax scroll in it.
    QScrollArea *ImageArea;
    /// The picture box: the picture as large as fits, its proportions kept, centred.
    QLabel *Image1;
    /// The PDF viewer, in the picture box's place.
    QPdfView *AcroPDF1;
    /// The source file last chosen.
    QLineEdit *Edit1;
    DBNavigator *DBNavigator1;

    /// The PDF document shown, or null when none was loaded.
    QPdfDocument *pdfDocument() const { return m_document; }

    void SpeedButton1Click();
    void SpeedButton2Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn1Click();

public slots:
    void done(int result) override;
    /// Esc: a title or description typed for a new exam is saved or dropped as the user says, or
    /// the window stays open.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createActionControls();
    void createRecordControls();
    void connectHandlers();
    void startNewExam(int consultationNumber);
    void showExam(int examCode);
    void showAsExisting();
    void showPictureBox();
    void showPdfViewer();
    void showServerExamFile(const QString &stored);
    void loadPictureFile(const QString &path);
    void showPicture(const Picture &picture);
    QSize pictureSize() const;
    void loadPdfFile(const QString &path);
    void loadPdfBytes(const QByteArray &contents, const QString &name);
    void showLoadedPdf(QPdfDocument *document, const QString &name, bool damaged,
                       const std::function<QPdfDocument::Error()> &load);
    void showPdfDocument(QPdfDocument *document);
    bool deleteExam();
    void dropPendingChanges();
    bool hasUnsavedTyping() const;
    /// Whether the window may close: nothing typed is left unsaved, or the user said what to do
    /// with it.
    bool mayClose();

    QPdfDocument *m_document = nullptr;
    /// The picture last picked in this window: what a cancelled picture dialog leaves chosen.
    QString m_pickedPicture;
};

} // namespace clinora
