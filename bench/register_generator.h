#pragma once

#include <QString>

namespace clinora::bench {

/// Fills a database file of the program with a made-up register that reads like a clinic's: each
/// patient a name of its own (Brazilian first names and surnames, the common surnames often, the
/// rest seldom, as a register has them), a telephone, a health plan, an address in a Brazilian
/// city, CPF, birth date and parents; each consultation an anamnesis and a prescription of about
/// 2.1 KB together, put together from the parts in bench/data/register_words.txt with numbers of
/// their own. Patient 1 has exactly 200 consultations; the others are spread unevenly over the
/// other patients, in date order from 2015 on. The same register each time for the same counts.
void generateRealisticRegister(const QString &databasePath, int patients, int consultations);

/// The patients of such a register alone.
void generateRealisticPatients(const QString &databasePath, int patients);
/// Its consultations alone, over patients 1 to `patients` already there.
void generateRealisticConsultations(const QString &databasePath, int consultations, int patients);

} // namespace clinora::bench
