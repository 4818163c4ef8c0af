/*
 * Builds what a consultation's document prints, stores it with the consultation and previews it.
 * composeDocument() gathers database texts and the logo into one DocumentContent, and
 * newDocumentReport() makes a report from rows of that content, so a fresh document and a stored
 * one take the same path to the page. keepAndPrintDocument() stores the content before it opens
 * the preview, while printKeptDocument() starts from text stored earlier. The queries of Dm2 are
 * shared state: composing a document changes the prescription query's SQL and leaves it open on
 * that consultation.
 */
#include "document_print.h"

#include "clinic_document_report.h"
#include "clinic_page.h"
#include "clock.h"
#include "config_file.h"
#include "data_module.h"
#include "dataset.h"
#include "dialogs.h"
#include "documents.h"
#include "folders.h"
#include "memory_report_data.h"
#include "picture.h"
#include "prescription_report.h"
#include "report_output.h"
#include "report_template.h"
#include "special_control_report.h"
#include "written_date.h"

#include <QBuffer>
#include <QWidget>

namespace clinora {

namespace {
// Larger logos are kept this size: more than enough for their 34 mm box on any printer.
constexpr int LargestLogoSide = 1200;

// composeDocument() reads these fields from the query and newDocumentReport() asks the content for
// the same names, so a field added here must also be selected in consultationRows().
const QStringList ConsultationFields{QStringLiteral("nome"), QStringLiteral("prontuario")};
const QStringList ClinicFields{QStringLiteral("nome"), QStringLiteral("endereco"),
                               QStringLiteral("complemento"), QStringLiteral("telefone"),
                               QStringLiteral("cidade")};
const QStringList DocumentFields{QStringLiteral("texto")};
const QStringList IssuerFields{QStringLiteral("numero"), QStringLiteral("uf"),
                               QStringLiteral("endereco_paciente")};

/// The shared prescription query on one consultation and its patient.
Dataset *consultationRows(int consultationNumber)
{
    // The query is shared and may still be open with another statement, so it is closed before its
    // SQL is replaced.
    Dataset *consultation = Dm2->ADORelatConsulta;
    consultation->close();
    consultation->sql().clear();
    // The join drops a consultation that has no matching patient: the result is then empty and
    // shown() gives empty texts.
    consultation->sql() << QStringLiteral("SELECT numero, prontuario, cod_pac, inscricao, nome")
                        << QStringLiteral("FROM Consultas, Pacientes")
                        << QStringLiteral("WHERE numero = :aconsulta and cod_pac=inscricao;");
    consultation->paramByName(QStringLiteral("aconsulta"))
        .setValue(QString::number(consultationNumber));
    consultation->open();
    return consultation;
}

/// The current record's display text of a field; empty on an empty dataset.
QString shown(Dataset *rows, const QString &field)
{
    return rows->isEmpty() ? QString() : rows->fieldByName(field).displayText();
}

QByteArray logoFile()
{
    const QString path = readConfigLine(joinPath(DataFolder(), QStringLiteral("logo.cfg")));
    QImage logo = loadPicture(path);
    // The longer side becomes 1200 and the other follows: 2400 x 600 is reduced to 1200 x 300.
    if (logo.width() > LargestLogoSide || logo.height() > LargestLogoSide)
        logo = logo.scaled(LargestLogoSide, LargestLogoSide, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null image cannot be encoded and leaves the bytes empty, which newDocumentReport() turns
    // back into a null picture.
    logo.save(&buffer, "PNG");
    return bytes;
}

/// Owns rows for the report it is a child of, so that they go when it goes.
class KeptRows : public QObject {
public:
    explicit KeptRows(std::vector<std::unique_ptr<MemoryReportData>> rows) : m_rows(std::move(rows))
    {
    }

private:
    // Held by pointer, so the row objects keep their addresses when the vector is moved in; the
    // report already refers to them by then.
    std::vector<std::unique_ptr<MemoryReportData>> m_rows;
};
} // namespace

DocumentContent composeDocument(const QString &kind, int consultationNumber, const QString &text)
{
    Dataset *consultation = consultationRows(consultationNumber);
    // The professional, the date and the patient's address come from here, as the shared query
    // selects none of them.
    const DocumentConsultation held = documentConsultation(Dm2->ADOConnection1, consultationNumber);
    DocumentContent content;
    content.kind = kind;
    for (const QString &field : ConsultationFields)
        content.setText(QStringLiteral("consulta"), field, shown(consultation, field));
    for (const QString &field : ClinicFields)
        content.setText(QStringLiteral("clinica"), field, shown(Dm2->ADOClinica, field));
    content.setText(QStringLiteral("documento"), QStringLiteral("texto"), text);
    const Professional &professional = held.professional;
    // The date is the consultation's, not today's, so printing again on another day does not by
    // itself make the content differ from the kept one.
    content.setText(QStringLiteral("assinatura"), QStringLiteral("local_data"),
                    placeAndDate(shown(Dm2->ADOClinica, QStringLiteral("cidade")), held.date));
    content.setText(QStringLiteral("assinatura"), QStringLiteral("medico"), professional.name);
    content.setText(
        QStringLiteral("assinatura"), QStringLiteral("conselho"),
        councilRegistration(professional.council, professional.state, professional.number));
    // The state has a field of its own here, so it is left out of the registration in numero.
    // Other kinds carry no emitente texts.
    if (kind == SpecialControlKind) {
        content.setText(QStringLiteral("emitente"), QStringLiteral("numero"),
                        councilRegistration(professional.council, {}, professional.number));
        content.setText(QStringLiteral("emitente"), QStringLiteral("uf"), professional.state);
        content.setText(QStringLiteral("emitente"), QStringLiteral("endereco_paciente"),
                        held.patientAddress);
    }
    // The content holds the picture's bytes, not its path, so making a report from it does not
    // read logo.cfg.
    content.logo = logoFile();
    return content;
}

TQuickRep *newDocumentReport(const DocumentContent &content, QObject *owner)
{
    // The order matters, as the constructors below pick the rows by index: 0 consulta, 1 clinica,
    // 2 assinatura, 3 documento, 4 emitente. All five are built even when the kind uses fewer.
    std::vector<std::unique_ptr<MemoryReportData>> rows;
    rows.push_back(content.reportRows(QStringLiteral("consulta"), ConsultationFields));
    rows.push_back(content.reportRows(QStringLiteral("clinica"), ClinicFields));
    rows.push_back(content.reportRows(QStringLiteral("assinatura"), signatureFields()));
    rows.push_back(content.reportRows(QStringLiteral("documento"), DocumentFields));
    rows.push_back(content.reportRows(QStringLiteral("emitente"), IssuerFields));
    QObject *form = nullptr;
    TQuickRep *report = nullptr;
    TQRImage *logo = nullptr;
    // In each branch the form is made before the vector is moved into KeptRows, because a
    // moved-from vector has no elements left to pass.
    if (content.kind == SpecialControlKind) {
        // A form of its own, without the clinic's logo.
        auto *special = new TSpecialControlReport(*rows[0], *rows[1], *rows[2], *rows[4], owner);
        (new KeptRows(std::move(rows)))->setParent(special);
        return special->QuickRep1;
    }
    if (content.kind == PrescriptionKind) {
        auto *prescription = new TForm18(*rows[0], *rows[1], *rows[2], owner);
        form = prescription;
        report = prescription->QuickRep1;
        logo = prescription->QRImage1;
    } else {
        // Any kind without a form of its own ends here, so the report is given the kind as well.
        auto *document =
            new TDocumentReport(content.kind, *rows[0], *rows[3], *rows[1], *rows[2], owner);
        form = document;
        report = document->QuickRep1;
        logo = document->QRImage1;
    }
    (new KeptRows(std::move(rows)))->setParent(form);
    logo->Picture = QImage::fromData(content.logo, "PNG");
    return report;
}

void keepAndPrintDocument(QWidget *owner, int consultationNumber, const DocumentContent &content)
{
    const QList<KeptDocument> kept = keptDocuments(Dm2->ADOConnection1, consultationNumber);
    const auto sameKind = [&content](const KeptDocument &document) {
        return document.kind == content.kind;
    };
    // Searching backwards finds the latest entry of this kind in the list: with prescription A,
    // another document B and prescription C, a new prescription is compared with C only. Printing
    // A's content again is therefore kept as a new entry.
    const auto last = std::find_if(kept.rbegin(), kept.rend(), sameKind);
    if (last == kept.rend() || DocumentContent::fromText(last->content) != content) {
        // Read again because the content holds the professional's name but not the code that the
        // kept record needs.
        const DocumentConsultation held =
            documentConsultation(Dm2->ADOConnection1, consultationNumber);
        // The record is dated today, unlike the page, which shows the consultation's date. It is
        // stored before the preview opens, so it stays even if the user closes the preview without
        // printing.
        keepDocument(Dm2->ADOConnection1,
                     {0, consultationNumber, content.kind, currentDateTime().date(),
                      held.professional.code, held.professional.name, content.toText()});
    }
    previewReport(*newDocumentReport(content, owner), owner);
}

void printKeptDocument(QWidget *owner, const QString &storedContent)
{
    // An empty kind marks stored text that could not be read back as a document.
    const DocumentContent content = DocumentContent::fromText(storedContent);
    if (content.kind.isEmpty()) {
        dialogs().message(QStringLiteral("O documento guardado está danificado e não pode ser "
                                         "impresso novamente."));
        return;
    }
    // Nothing is composed anew: the texts are those stored, even if the patient or clinic record
    // has changed since.
    previewReport(*newDocumentReport(content, owner), owner);
}

} // namespace clinora
