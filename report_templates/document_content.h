#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace clinora {

class MemoryReportData;

/// The kinds of document a consultation prints.
inline constexpr QStringView PrescriptionKind = u"Receituário";
inline constexpr QStringView CertificateKind = u"Atestado médico";
inline constexpr QStringView AttendanceKind = u"Declaração de comparecimento";
inline constexpr QStringView ExamRequestKind = u"Solicitação de exames";
inline constexpr QStringView SpecialControlKind = u"Receituário de Controle Especial";

/// What a document printed, element by element, so that it prints again as it was: its kind,
/// the texts its elements read, by the rows they were read from ("consulta": the patient's
/// nome, the prontuario; "clinica": nome, endereco, complemento, telefone, cidade;
/// "assinatura": local_data, medico, conselho; "documento": texto; the special-control form's
/// "emitente": numero, uf, endereco_paciente), and the logo's picture file.
struct DocumentContent {
    QString kind;
    QMap<QString, QVariantMap> rows;
    QByteArray logo;

    /// A text of one row; empty when it has none.
    QString text(const QString &row, const QString &field) const;
    void setText(const QString &row, const QString &field, const QString &text);

    /// As the database keeps it (JSON, the logo in base64).
    QString toText() const;
    /// From what toText() wrote; a kind left empty when the text is not one.
    static DocumentContent fromText(const QString &text);

    /// One row as a report reads it: one record of these fields, empty where it has none.
    std::unique_ptr<MemoryReportData> reportRows(const QString &row,
                                                 const QStringList &fields) const;

    bool operator==(const DocumentContent &) const = default;
};

} // namespace clinora
