#pragma once

#include <QObject>

namespace clinora {

class ReportData;
class TQuickRep;

/// The consultations held by one professional, in date order, with their total.
class TForm22 : public QObject {
    Q_OBJECT

public:
    /// On rows of the caller's, which must outlive the report: the fields Data, Hora, medico
    /// and nome.
    explicit TForm22(ReportData &consultations, QObject *owner = nullptr);
    ~TForm22() override;

    TQuickRep *QuickRep1;
};

} // namespace clinora
