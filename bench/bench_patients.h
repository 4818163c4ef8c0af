#pragma once

#include <QString>

namespace clinora::bench {

/// Fills the Pacientes table of a database with generated patients as a clinic's register has
/// them (register_generator.h), the same each run.
void generatePatients(const QString &databasePath, int count);

/// Adds generated consultations of about 2 KB of text each over the first patients, in date
/// order from 2015 on, all by the first user (register_generator.h).
void generateConsultations(const QString &databasePath, int count, int patients);

} // namespace clinora::bench
