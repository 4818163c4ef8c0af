#pragma once

#include <QObject>
#include <memory>

namespace clinora {

class DatasetReportData;
class TQuickRep;

/// The consultations held within a range of dates, in date order, with their total. Reads the
/// shared query that the consultation report window prepares.
class TForm23 : public QObject {
    Q_OBJECT

public:
    explicit TForm23(QObject *owner = nullptr);
    ~TForm23() override;

    TQuickRep *QuickRep1;

private:
    std::unique_ptr<DatasetReportData> m_consultations;
};

} // namespace clinora
