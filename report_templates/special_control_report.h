#pragma once

#include <QObject>
#include <memory>

namespace clinora {

class MemoryReportData;
class ReportData;
class TQuickRep;

/// The special-control prescription ("Receituário de Controle Especial") for the medicines
/// that need it: two copies of one form on an A4 sheet, "1ª via – Farmácia" and "2ª via –
/// Paciente" (a long prescription takes a page for each). Each copy holds the issuer's
/// identification (name, council and number, state, address, city, telephone), the patient's
/// name and address, the prescription, the place, date and signature, and the empty blocks in
/// which the pharmacy identifies the buyer and itself.
class TSpecialControlReport : public QObject {
    Q_OBJECT

public:
    /// On rows of the caller's, which must outlive the report: the consultation's nome (the
    /// patient's) and prontuario, the clinic's nome, endereco, complemento, telefone and cidade,
    /// the signature's local_data, medico and conselho, and the issuer's numero (council and
    /// number, "CRM 123456"), uf and the patient's endereco_paciente.
    TSpecialControlReport(ReportData &consultation, ReportData &clinic, ReportData &signature,
                          ReportData &issuer, QObject *owner = nullptr);
    ~TSpecialControlReport() override;

    TQuickRep *QuickRep1;

private:
    std::unique_ptr<MemoryReportData> m_copies;
};

} // namespace clinora
