#pragma once

#include <QObject>

namespace clinora {

class ReportData;
class TQuickRep;

/// The appointment book's printed lists: one professional's day (time, patient, telephone, plan,
/// kind, status), or the appointments of a day to confirm by telephone (time, professional,
/// patient, telephone, kind, status).
class AgendaListReport : public QObject {
    Q_OBJECT

public:
    enum class Kind { DayOfProfessional, ToConfirm };

    /// On rows of the caller's, in the order printed, which must outlive the report: the fields
    /// hora, profissional, nome, telefone, plano, tipo and situacao. The title names the day.
    AgendaListReport(Kind kind, ReportData &appointments, const QString &title,
                     QObject *owner = nullptr);
    ~AgendaListReport() override;

    TQuickRep *QuickRep1;
};

} // namespace clinora
