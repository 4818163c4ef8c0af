#pragma once

#include <QString>

namespace clinora {

/// The patient the consultation window and the records viewer work on: set by the consultation
/// window as it opens and by the patient editor before it shows the records; never cleared.
struct CurrentPatientInfo {
    int CurrentPatientCode = 0;
    QString CurrentPatientName;
};

CurrentPatientInfo &CurrentPatient();

} // namespace clinora
