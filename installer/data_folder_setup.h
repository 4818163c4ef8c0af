#pragma once

#include <QString>

namespace clinora {

/// Creates a data folder as a fresh installation leaves it: med.mdb with the whole schema, the
/// user "admin" of level 1 whose password is set at first run, an empty clinica table,
/// setup.cfg holding 1, cont.cfg holding 0 and the folder "ex". Refuses (InOutError) to touch a
/// folder that already holds a database.
void createDataFolder(const QString &folder);

} // namespace clinora
