/*
 * One shared record, created at first use with code 0.
 */
#include "current_patient.h"

namespace clinora {

CurrentPatientInfo &CurrentPatient()
{
    static CurrentPatientInfo patient;
    return patient;
}

} // namespace clinora
