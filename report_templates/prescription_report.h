#pragma once

#include <QObject>
#include <memory>

namespace clinora {

class DatasetReportData;
class TQRImage;
class TQuickRep;

/// The prescription ("Receituário"): one page with the clinic's name and logo, the title, the
/// patient's name, the prescription text as stored and the clinic's address at the foot.
///
/// The report has no dataset of its own, so its detail prints once; its data elements read the
/// current record of the consultation query that the print command prepared and of the clinic
/// query. The logo is loaded into QRImage1 by the caller.
class TForm18 : public QObject {
    Q_OBJECT

public:
    explicit TForm18(QObject *owner = nullptr);
    ~TForm18() override;

    TQuickRep *QuickRep1;
    TQRImage *QRImage1;

private:
    std::unique_ptr<DatasetReportData> m_consultation;
    std::unique_ptr<DatasetReportData> m_clinic;
};

} // namespace clinora
