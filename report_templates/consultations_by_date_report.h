#pragma once

#include <QObject>

namespace clinora {

class ReportData;
class TQuickRep;

/// The consultations held within a range of dates, in date order, with their total.
class TForm23 : public QObject {
    Q_OBJECT

public:
    /// On rows of the caller's, which must outlive the report: the fields Data, Hora, medico
    /// and nome.
    explicit TForm23(ReportData &consultations, QObject *owner = nullptr);
    ~TForm23() override;

    TQuickRep *QuickRep1;
};

} // namespace clinora
