#pragma once

#include <QObject>
#include <memory>

namespace clinora {

class Dataset;
class DatasetReportData;
class TQuickRep;

/// The patient list report: every patient with code, name and telephone, ordered by name.
class TForm17 : public QObject {
    Q_OBJECT

public:
    /// Opens the template's own dataset, so that the report shows the register as it is now;
    /// raises the dataset's error when the database cannot be read.
    explicit TForm17(QObject *owner = nullptr);
    ~TForm17() override;

    Dataset *ADODataSet1;
    TQuickRep *QuickRep1;

private:
    std::unique_ptr<DatasetReportData> m_patients;
};

} // namespace clinora
