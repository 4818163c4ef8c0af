#pragma once

#include <QString>

namespace clinora::bench {

/// Fills the Pacientes table of a database with generated patients: Brazilian names, telephones,
/// health plans and addresses, the same each run.
void generatePatients(const QString &databasePath, int count);

/// Adds generated consultations, about 1 KB of text each, spread over the first patients and
/// over 2015-2026, all by the first user.
void generateConsultations(const QString &databasePath, int count, int patients);

} // namespace clinora::bench
