#pragma once

#include <QStringList>

namespace clinora {

/// The statements that create the five tables of med.mdb.
QStringList schemaStatements();

/// The tables a database of this system must hold; the connection checks for them.
QStringList schemaTables();

} // namespace clinora
