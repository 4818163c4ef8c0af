#pragma once

#include <QString>

namespace clinora {

/// Adds a small made-up register to a freshly created data folder, for trying the program out:
/// the clinic's details, a dozen patients and a few consultations by "admin". Never used for a
/// real installation. Raises DatabaseError when the database cannot be written.
void addSampleRecords(const QString &folder);

} // namespace clinora
