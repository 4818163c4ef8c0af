/*
 * Shows one exam in a fixed-size dialog: a new row being inserted, for which the user picks a
 * picture or PDF to attach, or a stored row, shown read-only with its file. The bound fields, the
 * hidden navigator and the saving code work on the exam query in Dm2, which outlives the window,
 * so an insert left unfinished is cancelled on closing. A picked file is loaded and displayed
 * first; only then does its path go into the hidden Edit1, from which saving hands it to
 * ExamAttachment. A stored file is shown as a picture or a PDF according to its content, helped by
 * its name.
 */
#include "exam_window.h"

#include "application_setup.h"
#include "connection.h"
#include "current_patient.h"
#include "data_module.h"
#include "data_source.h"
#include "dataset.h"
#include "db_edit.h"
#include "db_memo.h"
#include "db_navigator.h"
#include "dialogs.h"
#include "errors.h"
#include "exam_attachment.h"
#include "exam_files.h"
#include "file_kind.h"
#include "folders.h"
#include "guarded.h"
#include "picture.h"
#include "single_windows.h"
#include "snapshot.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

namespace clinora {

namespace {
constexpr QSize ClientSize(1018, 740);
constexpr QRect PictureBox(305, 8, 697, 576);
// The viewer starts at PictureBox's corner but is 8 wider and 8 taller: it ends at x 1010 and y
// 592, still inside the 1018-wide window and above the title row at y 600.
constexpr QSize PdfViewerSize(705, 584);

/// Shows a label while an operation runs, and hides it again however the operation ends.
class BusyLabel {
public:
    explicit BusyLabel(QLabel *label) : m_label(label)
    {
        m_label->show();
        // The operation holds the event loop: paint the label now so that it is seen meanwhile.
        m_label->repaint();
    }
    ~BusyLabel() { m_label->hide(); }
    // A copy would hide the label when it was destroyed, while the operation was still running.
    BusyLabel(const BusyLabel &) = delete;
    BusyLabel &operator=(const BusyLabel &) = delete;

private:
    QLabel *m_label;
};

QLabel *addLabel(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// A field created with `enabled` false only displays its value to the user; code can still write
// it with setText(), as startNewExam() does with the two codes.
DBEdit *addEdit(QWidget *parent, const QRect &geometry, bool enabled)
{
    auto *edit = new DBEdit(parent);
    edit->setGeometry(geometry);
    edit->setEnabled(enabled);
    return edit;
}

QToolButton *addToolButton(const QString &text, const QIcon &icon, QWidget *parent,
                           const QRect &geometry)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setGeometry(geometry);
    return button;
}

// Returns the end of a sentence, which pdfOpeningError() completes. The default covers Unknown,
// which loadPdfFile() uses for a file that exists but cannot be opened.
QString pdfErrorText(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("arquivo não encontrado");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("o arquivo não é um documento PDF válido");
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("o documento é protegido por senha");
    default:
        return QStringLiteral("erro desconhecido");
    }
}

QString pdfOpeningError(const QString &path, QPdfDocument::Error error)
{
    // Both values go in one arg() call, which does not rescan what it inserts: a path containing
    // "%2" is shown as it is.
    return QStringLiteral("Não foi possível abrir o PDF \"%1\": %2.")
        .arg(path, pdfErrorText(error));
}

/// Whether an exam file's name says it is a PDF document: what the message about a file that
/// is gone, or holds nothing known, speaks of.
bool isPdfExamName(const QString &path)
{
    return fileExtension(path).compare(QStringLiteral(".pdf"), Qt::CaseInsensitive) == 0;
}

/// The kind of an exam file by its content; a file named as a PDF that holds nothing known is
/// told about as a PDF, so that the message about it fits what it was.
FileKind examFileKind(const QString &path)
{
    // A "42.pdf" whose content is not recognised is thus sent to loadPdfFile(), which reports it
    // as missing or as not a valid PDF, instead of getting the message meant for pictures.
    const FileKind kind = fileKindOfFile(path);
    if (kind == FileKind::Unknown && isPdfExamName(path))
        return FileKind::Pdf;
    return kind;
}

/// Raises an error saying so when a file that can be read holds no picture.
void requirePicture(const QString &path, FileKind kind)
{
    if (kind == FileKind::Pdf)
        throw Error(QStringLiteral(
                        "O arquivo \"%1\" é um documento PDF, e não uma imagem. Anexe-o pelo botão "
                        "\"Adicionar arquivo em PDF\".")
                        .arg(path));
    // A missing or empty file is let through here, because "not a picture" would be the wrong
    // thing to say of it; the reading that follows deals with it.
    if (kind == FileKind::Unknown && QFileInfo(path).isFile() && QFileInfo(path).size() > 0)
        throw Error(notAPictureText(path));
}

// With `opened` true the document loaded but looked damaged or has no pages, so the text only says
// that what is shown may be incomplete; otherwise it says that the document could not be opened.
QString damagedPdfText(const QString &name, bool opened)
{
    return QStringLiteral("O arquivo \"%1\" parece danificado: o documento PDF %2.")
        .arg(name, opened ? QStringLiteral("pode não estar completo no que é mostrado")
                          : QStringLiteral("não pôde ser aberto"));
}

/// The pages of a picture one under the other, each as large as fits in the width and the
/// box's height, on the box's plain background.
QImage stackedPages(const QList<QImage> &pages, int width, int pageHeight, qreal ratio)
{
    constexpr int Gap = 8;
    const QSize page(width, pageHeight);
    // The gap goes between pages and not after the last: three pages of height 576 give 3 * 584 -
    // 8 = 1744. An empty list would give a negative height, so callers must pass at least one
    // page; showPicture() calls this only for two or more.
    QImage stacked(QSize(width, int(pages.size()) * (pageHeight + Gap) - Gap) * ratio,
                   QImage::Format_ARGB32_Premultiplied);
    stacked.fill(Qt::transparent);
    QPainter painter(&stacked);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // A 1000 by 2000 page in a 680 by 576 slot becomes 288 by 576 and starts at x (680 - 288)
        // / 2 = 196; the second page's slot starts at y 584. Pages smaller than the slot are
        // enlarged to it.
        const QSize fitted = pages[i].size().scaled(page, Qt::KeepAspectRatio);
        const QPoint at((width - fitted.width()) / 2, int(i) * (pageHeight + Gap));
        painter.drawImage(QRectF(QPointF(at) * ratio, QSizeF(fitted) * ratio), pages[i]);
    }
    painter.end();
    // Set only after painting: until then the painter works in device pixels, which is why the
    // positions and sizes above are multiplied by the ratio. Setting it earlier would apply the
    // ratio twice.
    stacked.setDevicePixelRatio(ratio);
    return stacked;
}
} // namespace

TForm14::TForm14(QWidget *owner) : QDialog(owner)
{
    createControls();
    connectHandlers();
}

// An exam code of 0 asks for a new exam. The delegated constructor has finished by the time the
// body runs, so an error raised by showExam() destroys the window through its destructor and
// reaches the caller, who gets no window.
TForm14::TForm14(QWidget *owner, int consultationNumber, int examCode) : TForm14(owner)
{
    if (examCode == 0)
        startNewExam(consultationNumber);
    else
        showExam(examCode);
}

void TForm14::createControls()
{
    setWindowTitle(QStringLiteral("Exames"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(tahoma(8));
    setFixedSize(ClientSize);
    centreOnScreen(this);

    createActionControls();
    createRecordControls();

    // A picture of several pages (a fax, a scan) scrolls; one page fills the box as it is.
    ImageArea = new QScrollArea(this);
    ImageArea->setGeometry(PictureBox);
    ImageArea->setFrameShape(QFrame::NoFrame);
    ImageArea->setAccessibleName(QStringLiteral("Imagem do exame"));
    // Stacked pages are made narrower by the width of the vertical bar, so nothing ever needs
    // scrolling sideways.
    ImageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImageArea->setAlignment(Qt::AlignCenter);
    // Created without a parent because setWidget() below gives it to the scroll area, which then
    // owns it. The area does not resize it, so showPicture() must set its size; that size decides
    // whether the area scrolls.
    Image1 = new QLabel;
    Image1->resize(PictureBox.size());
    Image1->setAlignment(Qt::AlignCenter);
    ImageArea->setWidget(Image1);
    // Lies over the same place as ImageArea. One of the two must be hidden at a time, which
    // showPictureBox() and showPdfViewer() see to.
    AcroPDF1 = new QPdfView(this);
    AcroPDF1->setGeometry(QRect(PictureBox.topLeft(), PdfViewerSize));
    AcroPDF1->setPageMode(QPdfView::PageMode::MultiPage);
    AcroPDF1->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    AcroPDF1->hide();
}

void TForm14::createActionControls()
{
    SpeedButton1 = addToolButton(QStringLiteral("Adicionar arquivo de imagem JPEG"),
                                 QIcon::fromTheme(QStringLiteral("image-x-generic"),
                                                  style()->standardIcon(QStyle::SP_FileIcon)),
                                 this, QRect(8, 8, 241, 44));
    SpeedButton2 = addToolButton(QStringLiteral("Adicionar arquivo em PDF"),
                                 QIcon::fromTheme(QStringLiteral("application-pdf"),
                                                  style()->standardIcon(QStyle::SP_FileIcon)),
                                 this, QRect(8, 56, 241, 44));
    for (QToolButton *button : {SpeedButton1, SpeedButton2}) {
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }

    GroupBox1 = new QGroupBox(QStringLiteral("Ações"), this);
    GroupBox1->setGeometry(8, 108, 241, 160);
    BitBtn2 = addToolButton(QStringLiteral("Salvar"),
                            QIcon::fromTheme(QStringLiteral("document-save"),
                                             style()->standardIcon(QStyle::SP_DialogSaveButton)),
                            GroupBox1, QRect(10, 22, 106, 76));
    makeBold(BitBtn2);
    // Saving is enabled only by startNewExam(), once a row is being inserted, and showAsExisting()
    // disables it again after a successful save.
    BitBtn2->setEnabled(false);
    BitBtn3 = addToolButton(QStringLiteral("Fechar"),
                            QIcon::fromTheme(QStringLiteral("window-close"),
                                             style()->standardIcon(QStyle::SP_DialogCloseButton)),
                            GroupBox1, QRect(124, 22, 106, 76));
    for (QToolButton *button : {BitBtn2, BitBtn3})
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    BitBtn4 = new QPushButton(
        QIcon::fromTheme(QStringLiteral("user-trash"), style()->standardIcon(QStyle::SP_TrashIcon)),
        QStringLiteral("Excluir"), GroupBox1);
    BitBtn4->setGeometry(10, 108, 220, 40);

    GroupBox2 = new QGroupBox(QStringLiteral("Ferramentas"), this);
    GroupBox2->setGeometry(8, 276, 241, 62);
    BitBtn1 = new QPushButton(QStringLiteral("LUPA"), GroupBox2);
    BitBtn1->setGeometry(10, 22, 220, 30);
    // Push buttons in a QDialog are auto-default, so Enter pressed in the title field would click
    // one of them, possibly the one that deletes the exam. Tool buttons do not have this
    // behaviour.
    for (QPushButton *button : {BitBtn4, BitBtn1})
        button->setAutoDefault(false);

    Label7 = addLabel(QStringLiteral("Carregando.. Aguarde..."), this, QRect(8, 500, 241, 24));
    Label7->setFont(tahoma(12, true));
    QPalette red = Label7->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label7->setPalette(red);
    Label7->hide();
}

void TForm14::createRecordControls()
{
    Label1 = addLabel(QStringLiteral("Cód. Exame:"), this, QRect(8, 350, 120, 16));
    DBEdit1 = addEdit(this, QRect(8, 366, 120, 21), false);
    Label2 = addLabel(QStringLiteral("Cod. Prontuário:"), this, QRect(8, 394, 120, 16));
    DBEdit4 = addEdit(this, QRect(8, 410, 120, 21), false);
    Label3 = addLabel(QStringLiteral("Cod. Paciente:"), this, QRect(8, 438, 120, 16));
    DBEdit2 = addEdit(this, QRect(8, 454, 120, 21), false);

    Label6 = addLabel(QStringLiteral("Titulo do exame:"), this, QRect(8, 603, 100, 16));
    DBEdit5 = addEdit(this, QRect(110, 600, 900, 21), true);
    Label5 = addLabel(QStringLiteral("Descrição:"), this, QRect(8, 630, 100, 16));
    DBMemo1 = new DBMemo(this);
    DBMemo1->setGeometry(110, 627, 900, 74);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label4 = addLabel(QStringLiteral("Arquivo:"), this, QRect(8, 711, 100, 16));
    DBEdit3 = addEdit(this, QRect(110, 708, 900, 21), false);

    // Never seen by the user: it carries the path of the picked file to BitBtn2Click(). DBEdit3,
    // in contrast, shows the file name stored in the row.
    Edit1 = new QLineEdit(this);
    Edit1->hide();
    // The labels name their fields for screen readers.
    for (const auto &[label, field] :
         std::initializer_list<std::pair<QLabel *, QWidget *>>{{Label1, DBEdit1},
                                                               {Label2, DBEdit4},
                                                               {Label3, DBEdit2},
                                                               {Label6, DBEdit5},
                                                               {Label5, DBMemo1},
                                                               {Label4, DBEdit3}})
        label->setBuddy(field);

    DataSource *exam = Dm2->DataSource5;
    DBEdit1->bind(exam, QStringLiteral("cod"));
    DBEdit4->bind(exam, QStringLiteral("cod_pront"));
    DBEdit2->bind(exam, QStringLiteral("cod_paciente"));
    DBEdit5->bind(exam, QStringLiteral("nome"));
    DBMemo1->bind(exam, QStringLiteral("descricao"));
    DBEdit3->bind(exam, QStringLiteral("arquivo"));
    // The navigator is hidden and used only through btnClick(), to insert, delete and cancel on
    // the same source that the fields are bound to. Its own delete confirmation is off because
    // deleteExam() asks first; another caller of its Delete would get no question.
    DBNavigator1 = new DBNavigator(exam, {}, this);
    DBNavigator1->setConfirmDelete(false);
    DBNavigator1->hide();
}

// The handlers can raise errors, and Qt does not support exceptions leaving a slot, so each click
// is connected through connectGuarded(). It must run after createControls(), which creates the
// buttons.
void TForm14::connectHandlers()
{
    connectGuarded(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connectGuarded(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connectGuarded(BitBtn2, &QToolButton::clicked, this, [this] { BitBtn2Click(); });
    connectGuarded(BitBtn3, &QToolButton::clicked, this, [this] { BitBtn3Click(); });
    connectGuarded(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TForm14::startNewExam(int consultationNumber)
{
    // A failed opening of an exam leaves the query closed; a new exam must still reach the table.
    if (!Dm2->ADOQueryExame->active())
        Dm2->ADOQueryExame->open();
    // The insert must come before the codes are written, since both edits are bound to the row.
    // The patient's code comes from the application-wide current patient, so that must be the
    // consultation's patient before this window is opened.
    DBNavigator1->btnClick(NavigateButton::Insert);
    DBEdit4->setText(QString::number(consultationNumber));
    DBEdit2->setText(QString::number(CurrentPatient().CurrentPatientCode));
    BitBtn2->setEnabled(true);
}

void TForm14::showExam(int examCode)
{
    Dataset *exams = Dm2->ADOQueryExame;
    // This replaces the statement of the shared query, which afterwards selects just this exam,
    // also once the window has closed.
    exams->sql().clear();
    exams->sql() << QStringLiteral("SELECT * from Exames")
                 << QStringLiteral("where cod =%1;").arg(examCode);
    exams->open();
    if (exams->recordCount() == 0)
        throw Error(
            QStringLiteral("o exame não existe mais (foi excluído); atualize a lista de exames."));
    showAsExisting();
    const QString path = exams->fieldByName(QStringLiteral("arquivo")).asString();
    if (path.trimmed().isEmpty())
        throw Error(QStringLiteral("o exame não tem arquivo anexado."));
    // On a server the row holds a bare name and the bytes come from the database. Otherwise the
    // stored path is first resolved against this computer's data folder, as it may have been
    // written on another one.
    if (examFilesOnServer(exams->connection())) {
        showServerExamFile(path);
        return;
    }
    const QString file = locatedExamFile(path, DataFolder());
    if (examFileKind(file) == FileKind::Pdf) {
        loadPdfFile(file);
        showPdfViewer();
    } else {
        loadPictureFile(file);
        showPictureBox();
    }
}

/// Shows the file kept on the server, with the messages a missing or unreadable file in the
/// "ex" folder gets.
void TForm14::showServerExamFile(const QString &stored)
{
    const std::optional<QByteArray> contents =
        serverExamFile(Dm2->ADOQueryExame->connection(), stored);
    const QString name = bareFileName(stored);
    if (!contents) {
        if (isPdfExamName(name))
            throw Error(pdfOpeningError(name, QPdfDocument::Error::FileNotFound));
        throw PictureError(
            QStringLiteral("Não foi possível abrir a imagem \"%1\": o arquivo não existe.")
                .arg(name));
    }
    const FileKind kind = fileKindOf(contents->left(4096));
    // The first 4096 bytes tell the kind. Unrecognised content named ".pdf" also goes this way, so
    // that loadPdfBytes() rejects it as an invalid PDF rather than as a bad picture.
    if (kind == FileKind::Pdf || (kind == FileKind::Unknown && isPdfExamName(name))) {
        loadPdfBytes(*contents, name);
        showPdfViewer();
        return;
    }
    requirePicture(name, kind);
    showPicture(readPicture(*contents, name, pictureSize()));
    showPictureBox();
}

// Used for an exam opened from the table and again right after a save, when the new row has become
// an existing one. Deleting and closing stay available.
void TForm14::showAsExisting()
{
    // An existing exam keeps its file, and this window saves only new exams: nothing here may
    // change it.
    for (QToolButton *button : {SpeedButton1, SpeedButton2, BitBtn2})
        button->setEnabled(false);
    DBEdit5->setReadOnly(true);
    DBMemo1->setReadOnly(true);
}

// Hiding a viewer does not unload it: the last picture and the last PDF both stay in place, so
// switching back shows them without reading the file again.
void TForm14::showPictureBox()
{
    AcroPDF1->hide();
    ImageArea->show();
}

void TForm14::showPdfViewer()
{
    ImageArea->hide();
    AcroPDF1->show();
}

void TForm14::loadPictureFile(const QString &path)
{
    // The check comes before anything on screen changes, so a rejected file leaves the previous
    // picture displayed.
    requirePicture(path, fileKindOfFile(path));
    showPicture(readPicture(path, pictureSize()));
}

QSize TForm14::pictureSize() const
{
    // In device pixels, so that a picture is read finely enough for a scaled display: at a ratio
    // of 2 the 697 by 576 box asks for 1394 by 1152.
    return PictureBox.size() * devicePixelRatioF();
}

void TForm14::showPicture(const Picture &picture)
{
    const qreal ratio = devicePixelRatioF();
    const QSize box = PictureBox.size();
    if (picture.pages.size() > 1) {
        // Several pages are always taller than the box, so the vertical bar will appear; its width
        // is taken off beforehand or it would cover the pages' right edge.
        const int width = box.width() - ImageArea->verticalScrollBar()->sizeHint().width();
        const QImage stacked = stackedPages(picture.pages, width, box.height(), ratio);
        Image1->resize(stacked.deviceIndependentSize().toSize());
        Image1->setPixmap(QPixmap::fromImage(stacked));
    } else {
        // A single page gets exactly the box's size, so no scroll bar appears. Clearing first
        // leaves the box blank, not showing the previous exam's picture, when there are no pages.
        Image1->resize(box);
        Image1->clear();
        // The picture as large as fits, its proportions kept: for a clinical picture the
        // proportions are the finding.
        if (!picture.pages.isEmpty()) {
            QImage fitted = picture.pages.first().scaled(box * ratio, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation);
            fitted.setDevicePixelRatio(ratio);
            Image1->setPixmap(QPixmap::fromImage(fitted));
        }
    }
    ImageArea->verticalScrollBar()->setValue(0);
    // Warned about last, when whatever could be read is already on display behind the message.
    if (!picture.problem.isEmpty())
        dialogs().warning(picture.problem);
}

void TForm14::loadPdfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QPdfDocument::Error error =
            file.exists() ? QPdfDocument::Error::Unknown : QPdfDocument::Error::FileNotFound;
        throw Error(pdfOpeningError(path, error));
    }
    // Checked by content before loading, so a file merely named ".pdf" is refused here, before a
    // document object is created for it.
    if (fileKindOf(file.read(4096)) != FileKind::Pdf)
        throw Error(pdfOpeningError(path, QPdfDocument::Error::InvalidFileFormat));
    const bool damaged = pdfLooksDamaged(file);
    file.close();
    // Loaded aside, so that a file that cannot be shown leaves the document shown until now.
    auto *document = new QPdfDocument(this);
    showLoadedPdf(document, path, damaged, [document, path] { return document->load(path); });
}

void TForm14::loadPdfBytes(const QByteArray &contents, const QString &name)
{
    if (fileKindOf(contents.left(4096)) != FileKind::Pdf)
        throw Error(pdfOpeningError(name, QPdfDocument::Error::InvalidFileFormat));
    auto *document = new QPdfDocument(this);
    // The document reads its pages from the buffer as they are shown: it keeps the buffer.
    auto *buffer = new QBuffer(document);
    buffer->setData(contents);
    buffer->open(QIODevice::ReadOnly);
    const bool damaged = pdfLooksDamaged(*buffer);
    showLoadedPdf(document, name, damaged, [document, buffer] {
        // Both the damage check and an earlier attempt with a wrong password move the read
        // position, so each attempt starts again from the first byte. Loading from a device
        // returns no result, hence the look at the document's status afterwards.
        buffer->seek(0);
        document->load(buffer);
        return document->status() == QPdfDocument::Status::Ready ? QPdfDocument::Error::None
                                                                 : document->error();
    });
}

/// Shows a PDF document that `load` reads, asking for its password as long as it is protected
/// and the user answers. A document that cannot be read, or whose password the user does not
/// give, shows nothing but is kept: it is the file as the clinic received it.
void TForm14::showLoadedPdf(QPdfDocument *document, const QString &name, bool damaged,
                            const std::function<QPdfDocument::Error()> &load)
{
    QPdfDocument::Error error = load();
    bool asked = false;
    // The first load is tried without a password. A wrong answer brings the warning and another
    // question; an empty answer leaves the loop with the error still IncorrectPassword, which
    // below ends the method without a further warning.
    while (error == QPdfDocument::Error::IncorrectPassword) {
        if (asked)
            dialogs().warning(QStringLiteral("A senha não confere."));
        asked = true;
        const QString password = dialogs().askPassword(
            QStringLiteral("O documento PDF \"%1\" é protegido por senha. Digite a senha para "
                           "vê-lo (ela não é guardada):")
                .arg(name));
        if (password.isEmpty())
            break;
        document->setPassword(password);
        error = load();
    }
    // The user was told that the password is not kept, and it is needed only while loading.
    document->setPassword(QString());
    // Done whatever the error, so that the viewer never goes on showing the previous file while
    // the new one is about to be attached.
    showPdfDocument(document);
    if (error == QPdfDocument::Error::IncorrectPassword)
        return;
    if (error == QPdfDocument::Error::UnsupportedSecurityScheme)
        dialogs().warning(pdfOpeningError(name, error));
    else if (error != QPdfDocument::Error::None || damaged || document->pageCount() == 0)
        dialogs().warning(damagedPdfText(name, error == QPdfDocument::Error::None));
}

void TForm14::showPdfDocument(QPdfDocument *document)
{
    // The viewer must get the new document before the old one is deleted, or it would for a moment
    // refer to a destroyed object.
    AcroPDF1->setDocument(document);
    delete m_document;
    m_document = document;
}

void TForm14::SpeedButton1Click()
{
    const QString path = dialogs().openPicture(this);
    if (!path.isEmpty()) {
        loadPictureFile(path);
        // Remembered apart from Edit1, which a PDF picked later overwrites. Cancelling the dialog
        // then returns to this picture, both on screen and as the file to save; with none picked
        // so far, Edit1 becomes empty and saving asks for a file. If loading raises an error,
        // neither value changes.
        m_pickedPicture = path;
    }
    showPictureBox();
    Edit1->setText(m_pickedPicture);
}

void TForm14::SpeedButton2Click()
{
    const QString path = dialogs().openFile(this, QStringLiteral("Documentos PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    loadPdfFile(path);
    showPdfViewer();
    // Reached only if loading raised no error. A document that is damaged or whose password was
    // not given still gets here, and can be attached.
    Edit1->setText(path);
}

void TForm14::BitBtn2Click()
{
    const BusyLabel busy(Label7);
    ExamAttachment attachment(Dm2->ADOQueryExame, DataFolder());
    // A refusal comes back as text and an error is raised; in both cases showAsExisting() is not
    // reached, so the fields stay editable and the user can try saving again.
    if (const QString refused = attachment.attach(Edit1->text()); !refused.isEmpty()) {
        dialogs().message(refused);
        return;
    }
    showAsExisting();
}

void TForm14::BitBtn3Click()
{
    close();
}

// Only the title and the description count as typing. The codes filled in by startNewExam() and a
// file picked but not saved do not bring up the question.
bool TForm14::hasUnsavedTyping() const
{
    return Dm2->ADOQueryExame->state() == DatasetState::Insert &&
           (DBEdit5->holdsChange() || DBMemo1->holdsChange());
}

bool TForm14::mayClose()
{
    return !hasUnsavedTyping() ||
           mayCloseAfterAskingToSave(
               [this] {
                   // Running without an error is not enough: a refused file, such as none chosen,
                   // only shows a message and returns normally. The row still being in insert
                   // state reveals that nothing was saved.
                   return runGuarded([this] { BitBtn2Click(); }) &&
                          Dm2->ADOQueryExame->state() != DatasetState::Insert;
               },
               [] {});
}

// Escape in a QDialog arrives here without a close event, so it has to ask the same question as
// the close box.
void TForm14::reject()
{
    if (mayClose())
        QDialog::reject();
}

void TForm14::BitBtn4Click()
{
    if (!deleteExam())
        return;
    dialogs().message(QStringLiteral("O exame foi apagado!"));
    close();
}

bool TForm14::deleteExam()
{
    const BusyLabel busy(Label7);
    // Read before the delete, after which the field no longer shows this row's file.
    const QString path = DBEdit3->text();
    if (!dialogs().question(QStringLiteral("Você deseja excluir o registro?")))
        return false;
    Connection *connection = Dm2->ADOQueryExame->connection();
    // A new exam never saved is dropped; it has no file yet.
    if (path.isEmpty() || !examFilesOnServer(connection)) {
        // The row goes first: removeExamFile() keeps a file that some row still names, and would
        // find this very exam otherwise. With an empty path it does nothing.
        DBNavigator1->btnClick(NavigateButton::Delete);
        removeExamFile(connection, path, DataFolder());
        return true;
    }
    // The exam's row and its file's row go together, or neither does.
    Transaction transaction(connection);
    DBNavigator1->btnClick(NavigateButton::Delete);
    removeExamFile(connection, path, DataFolder());
    // An error raised by either step above skips this line, so the deletion is not committed
    // halfway.
    transaction.commit();
    return true;
}

void TForm14::BitBtn1Click()
{
    showSingleWindow(SingleWindow::Magnifier);
}

void TForm14::done(int result)
{
    // Accepting and rejecting a QDialog both end here, so the insert is cancelled on either path;
    // after a save there is nothing left to cancel.
    dropPendingChanges();
    QDialog::done(result);
}

void TForm14::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // A window closed while hidden does not pass through done().
    dropPendingChanges();
    // For a visible window this calls reject(), which runs mayClose() again. The insert has just
    // been cancelled, so the user is not asked a second time.
    QDialog::closeEvent(event);
}

void TForm14::dropPendingChanges()
{
    // What was not saved stays out of the table: the next exam window would otherwise post it.
    DBNavigator1->btnClick(NavigateButton::Cancel);
}

} // namespace clinora
