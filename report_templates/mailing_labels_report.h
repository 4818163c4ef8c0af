#pragma once

#include <QObject>
#include <memory>

namespace clinora {

class Dataset;
class DatasetReportData;
class TQuickRep;

/// The mailing labels ("Mala Direta"): each patient's postal address on a label, in name order,
/// two columns of seven labels on a page.
class TForm19 : public QObject {
    Q_OBJECT

public:
    /// Opens the template's own dataset, so that the labels show the register as it is now;
    /// raises the dataset's error when the database cannot be read.
    explicit TForm19(QObject *owner = nullptr);
    ~TForm19() override;

    Dataset *ADODataSet1;
    TQuickRep *QuickRep1;

private:
    std::unique_ptr<DatasetReportData> m_patients;
};

} // namespace clinora
