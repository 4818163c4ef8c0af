#pragma once

#include <QObject>

namespace clinora {

class ReportData;
class TQRImage;
class TQuickRep;

/// The prescription ("Receituário"): one page with the clinic's name and logo, the title, the
/// patient's name, the prescription text as stored, the place and date with the professional's
/// signature, name and council registration, and the clinic's address at the foot.
///
/// The report has no dataset of its own, so its detail prints once; its data elements read the
/// current record of the consultation's rows and of the clinic's. The logo is loaded into
/// QRImage1 by the caller.
class TForm18 : public QObject {
    Q_OBJECT

public:
    /// On rows of the caller's, which must outlive the report, read on their current record:
    /// the consultation's fields nome (the patient's) and prontuario, the clinic's nome,
    /// endereco, complemento, telefone and cidade, the signature's local_data, medico and
    /// conselho.
    TForm18(ReportData &consultation, ReportData &clinic, ReportData &signature,
            QObject *owner = nullptr);
    ~TForm18() override;

    TQuickRep *QuickRep1;
    TQRImage *QRImage1;
};

} // namespace clinora
