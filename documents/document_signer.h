#pragma once

namespace clinora {

/// Whether the professional of a saved consultation can sign its documents: a name and a
/// council number registered. Otherwise says what is missing and where to fill it in (a
/// warning through the dialog layer) and answers false. Raises DatabaseError.
bool professionalMaySign(int consultationNumber);

} // namespace clinora
