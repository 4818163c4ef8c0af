#pragma once

#include <QObject>

namespace clinora {

class ReportData;
class TQuickRep;

/// The patient list report: every patient with code, name and telephone, ordered by name.
class TForm17 : public QObject {
    Q_OBJECT

public:
    /// On rows of the caller's, in the order printed, which must outlive the report: the
    /// fields inscricao, nome and tel.
    explicit TForm17(ReportData &patients, QObject *owner = nullptr);
    ~TForm17() override;

    TQuickRep *QuickRep1;
};

} // namespace clinora
