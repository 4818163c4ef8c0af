#pragma once

#include <QObject>

namespace clinora {

class ReportData;
class TQuickRep;

/// The mailing labels ("Mala Direta"): each patient's postal address on a label, in name order,
/// two columns of seven labels on a page.
class TForm19 : public QObject {
    Q_OBJECT

public:
    /// On rows of the caller's, in the order printed, which must outlive the report: the
    /// fields nome, rua, bairro, cep and cidade.
    explicit TForm19(ReportData &patients, QObject *owner = nullptr);
    ~TForm19() override;

    TQuickRep *QuickRep1;
};

} // namespace clinora
