#include "record_removal.h"

#include "data_module.h"
#include "dataset.h"
#include "dialogs.h"
#include "session.h"

namespace clinora {

namespace {
/// How many rows of a table refer to a patient through a column.
int rowsOfPatient(const QString &table, const QString &column, int patientCode)
{
    Dataset rows(Dm2->ADOConnection1, QStringLiteral("PatientRows"));
    rows.sql() << QStringLiteral("select count(*) from %1 where %2 = :patient").arg(table, column);
    rows.paramByName(QStringLiteral("patient")).setValue(patientCode);
    rows.open();
    return rows.field(0).asInteger();
}

/// Why a patient cannot be removed: consultations or exams still refer to them, and would be
/// left pointing at no patient. Empty when the patient may be removed.
QString patientRemovalRefusal(int patientCode)
{
    const int consultations =
        rowsOfPatient(QStringLiteral("Consultas"), QStringLiteral("Cod_pac"), patientCode);
    const int exams =
        rowsOfPatient(QStringLiteral("Exames"), QStringLiteral("cod_paciente"), patientCode);
    if (consultations == 0 && exams == 0)
        return {};
    return QStringLiteral(
               "Este paciente não pode ser removido: há %1 consulta(s) e %2 exame(s) registrados "
               "para ele.")
        .arg(consultations)
        .arg(exams);
}

/// The first column of the first row of a statement about one user.
int userCount(const QString &statement, int userCode)
{
    Dataset rows(Dm2->ADOConnection1, QStringLiteral("UserCount"));
    rows.sql() << statement;
    rows.paramByName(QStringLiteral("cod")).setValue(userCode);
    rows.open();
    return rows.field(0).asInteger();
}

bool isLastAdministrator(int userCode)
{
    const bool administrator =
        userCount(QStringLiteral("select count(*) from Usuarios where cod = :cod and nivel = 1"),
                  userCode) > 0;
    return administrator &&
           userCount(
               QStringLiteral("select count(*) from Usuarios where cod <> :cod and nivel = 1"),
               userCode) == 0;
}

/// Why a user cannot be removed: removing the one logged in, or the last administrator, would
/// leave nobody able to reach the user window. Empty when the user may be removed.
QString userRemovalRefusal(int userCode)
{
    if (userCode == Session().CurrentUserCode)
        return QStringLiteral("Não é possível remover o usuário que está conectado ao sistema.");
    if (isLastAdministrator(userCode))
        return QStringLiteral("Não é possível remover o último administrador do sistema.");
    return {};
}

bool refuseWith(const QString &refusal)
{
    if (!refusal.isEmpty())
        dialogs().warning(refusal);
    return refusal.isEmpty();
}
} // namespace

bool mayRemovePatient(int patientCode)
{
    return refuseWith(patientRemovalRefusal(patientCode));
}

bool mayRemoveUser(int userCode)
{
    return refuseWith(userRemovalRefusal(userCode));
}

bool mayLeaveAdministration(int userCode)
{
    return refuseWith(
        isLastAdministrator(userCode)
            ? QStringLiteral("Não é possível tirar o nível de administrador do último "
                             "administrador do sistema.")
            : QString());
}

} // namespace clinora
