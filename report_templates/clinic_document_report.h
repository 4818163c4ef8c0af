#pragma once

#include <QObject>

namespace clinora {

class ReportData;
class TQRImage;
class TQuickRep;

/// A document handed to a patient other than the prescription (a certificate, an attendance
/// statement, an exam request): the prescription's page with its own title and text.
class TDocumentReport : public QObject {
    Q_OBJECT

public:
    /// On rows of the caller's, which must outlive the report: the consultation's nome (the
    /// patient's), the document's texto, the clinic's nome, endereco, complemento, telefone and
    /// cidade, the signature's local_data, medico and conselho.
    TDocumentReport(const QString &title, ReportData &consultation, ReportData &document,
                    ReportData &clinic, ReportData &signature, QObject *owner = nullptr);
    ~TDocumentReport() override;

    TQuickRep *QuickRep1;
    TQRImage *QRImage1;
};

} // namespace clinora
