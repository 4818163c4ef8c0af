#pragma once

#include <QObject>
#include <memory>

namespace clinora {

class DatasetReportData;
class TQuickRep;

/// The consultations held by one professional, in date order, with their total. Reads the
/// shared query that the consultation report window prepares.
class TForm22 : public QObject {
    Q_OBJECT

public:
    explicit TForm22(QObject *owner = nullptr);
    ~TForm22() override;

    TQuickRep *QuickRep1;

private:
    std::unique_ptr<DatasetReportData> m_consultations;
};

} // namespace clinora
