#pragma once

#include <QObject>

namespace clinora {

class ReportData;
class TQuickRep;

/// The user list report: code, full name, login, telephone and e-mail of every user. It never
/// prints a password.
class TForm20 : public QObject {
    Q_OBJECT

public:
    /// On rows of the caller's, in the order printed, which must outlive the report: the
    /// fields cod, medico (the full name), nome (the login), telefone and email.
    explicit TForm20(ReportData &users, QObject *owner = nullptr);
    ~TForm20() override;

    TQuickRep *QuickRep1;
};

} // namespace clinora
