/*
 * Hands each call, with its arguments unchanged, to the matching function of the register
 * generator, which does the writing.
 */
#include "bench_patients.h"

#include "register_generator.h"

namespace clinora::bench {

void generatePatients(const QString &databasePath, int count)
{
    generateRealisticPatients(databasePath, count);
}

void generateConsultations(const QString &databasePath, int count, int patients)
{
    generateRealisticConsultations(databasePath, count, patients);
}

} // namespace clinora::bench
