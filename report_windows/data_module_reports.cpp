#include "data_module_reports.h"

#include "clinic_page.h"
#include "consultations_by_date_report.h"
#include "consultations_by_professional_report.h"
#include "data_module.h"
#include "dataset.h"
#include "dataset_report_data.h"
#include "mailing_labels_report.h"
#include "memory_report_data.h"
#include "patient_list_report.h"
#include "prescription_report.h"
#include "user_list_report.h"

#include <QStringList>
#include <memory>

namespace clinora {

namespace {
/// A dataset's rows as a report reads them. Made a child of the report, they go when it goes.
class ReportRows : public QObject {
public:
    /// On a shared dataset of the data module.
    explicit ReportRows(Dataset *dataset) : m_rows(dataset) {}

    /// On a dataset of their own with that text, opened now; its rows are read on first use.
    explicit ReportRows(const QStringList &text)
        : m_rows(new Dataset(Dm2->ADOConnection1, QStringLiteral("ADODataSet1"), this))
    {
        for (const QString &line : text)
            m_rows.dataset()->sql() << line;
        m_rows.dataset()->openLazily();
    }

    DatasetReportData &rows() { return m_rows; }

private:
    DatasetReportData m_rows;
};

/// Empty rows of a signature, kept by the report that reads them.
class SignatureRows : public QObject {
public:
    MemoryReportData rows{signatureFields()};
};

/// Hands the rows to the report that reads them, so that they go when it goes.
void keptBy(QObject *report, std::unique_ptr<ReportRows> rows)
{
    rows.release()->setParent(report);
}
} // namespace

TForm17 *newPatientListReport(QObject *owner)
{
    auto patients = std::make_unique<ReportRows>(
        QStringList{QStringLiteral("select * from Pacientes"),
                    QStringLiteral("order by nome_ordem, nome, inscricao")});
    auto *report = new TForm17(patients->rows(), owner);
    keptBy(report, std::move(patients));
    return report;
}

TForm19 *newMailingLabelsReport(QObject *owner)
{
    auto patients = std::make_unique<ReportRows>(QStringList{
        QStringLiteral("select * from Pacientes order by nome_ordem, nome, inscricao")});
    auto *report = new TForm19(patients->rows(), owner);
    keptBy(report, std::move(patients));
    return report;
}

TForm20 *newUserListReport(QObject *owner)
{
    Dm2->ADORelatUsers->close();
    Dm2->ADORelatUsers->open();
    auto users = std::make_unique<ReportRows>(Dm2->ADORelatUsers);
    auto *report = new TForm20(users->rows(), owner);
    keptBy(report, std::move(users));
    return report;
}

TForm18 *newPrescriptionReport(QObject *owner)
{
    auto consultation = std::make_unique<ReportRows>(Dm2->ADORelatConsulta);
    auto clinic = std::make_unique<ReportRows>(Dm2->ADOClinica);
    // No consultation chosen yet: no one signs.
    auto signature = std::make_unique<SignatureRows>();
    auto *report = new TForm18(consultation->rows(), clinic->rows(), signature->rows, owner);
    keptBy(report, std::move(consultation));
    keptBy(report, std::move(clinic));
    signature.release()->setParent(report);
    return report;
}

TForm23 *newConsultationsByDateReport(QObject *owner)
{
    auto consultations = std::make_unique<ReportRows>(Dm2->ADORelatData);
    auto *report = new TForm23(consultations->rows(), owner);
    keptBy(report, std::move(consultations));
    return report;
}

TForm22 *newConsultationsByProfessionalReport(QObject *owner)
{
    auto consultations = std::make_unique<ReportRows>(Dm2->ADORelatCProf);
    auto *report = new TForm22(consultations->rows(), owner);
    keptBy(report, std::move(consultations));
    return report;
}

} // namespace clinora
