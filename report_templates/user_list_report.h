#pragma once

#include <QObject>
#include <memory>

namespace clinora {

class DatasetReportData;
class TQuickRep;

/// The user list report: code, full name, login, telephone and e-mail of every user. It never
/// prints a password.
class TForm20 : public QObject {
    Q_OBJECT

public:
    /// Reads the users anew from the shared user report query, so that users added or changed
    /// during the run are listed; raises the query's error when it cannot be opened.
    explicit TForm20(QObject *owner = nullptr);
    ~TForm20() override;

    TQuickRep *QuickRep1;

private:
    std::unique_ptr<DatasetReportData> m_users;
};

} // namespace clinora
