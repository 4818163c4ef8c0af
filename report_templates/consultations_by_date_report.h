#pragma once

#include <QObject>
#include <memory>

namespace clinora {

class DatasetReportData;
class ReportData;
class TQuickRep;

/// The consultations held within a range of dates, in date order, with their total.
class TForm23 : public QObject {
    Q_OBJECT

public:
    /// On the shared query that the consultation report window prepares.
    explicit TForm23(QObject *owner = nullptr);
    /// On rows of the caller's, which must outlive the report: the fields Data, Hora, medico
    /// and nome.
    explicit TForm23(ReportData &consultations, QObject *owner = nullptr);
    ~TForm23() override;

    TQuickRep *QuickRep1;

private:
    void addBands(ReportData *data);

    std::unique_ptr<DatasetReportData> m_consultations;
};

} // namespace clinora
