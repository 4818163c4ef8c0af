#pragma once

#include <QString>

namespace clinora {

/// Whether a patient may be removed: not while consultations or exams refer to them, which would
/// be left pointing at no patient. Says why not in a warning.
bool mayRemovePatient(int patientCode);

/// Whether a user may be removed: not the one logged in, nor the last administrator, which would
/// leave nobody able to reach the user window. Says why not in a warning.
bool mayRemoveUser(int userCode);

/// Whether a user may be made an ordinary user: not the last administrator, for the same reason.
/// Says why not in a warning.
bool mayLeaveAdministration(int userCode);

} // namespace clinora
