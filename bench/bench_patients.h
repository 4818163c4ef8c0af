#pragma once

#include <QString>

namespace clinora::bench {

/// Fills the Pacientes table of a database with generated patients: Brazilian names, telephones,
/// health plans and addresses, the same each run.
void generatePatients(const QString &databasePath, int count);

} // namespace clinora::bench
