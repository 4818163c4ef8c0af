#pragma once

class QObject;

namespace clinora {

class TForm17;
class TForm18;
class TForm19;
class TForm20;
class TForm22;
class TForm23;

// The report templates on the queries of the data module (Dm2). Each report is a child of owner
// (the caller's to delete when owner is null) and keeps the rows it reads for as long as it
// lives.

/// The patient list on a dataset of its own, opened now so that it shows the register as it is
/// when it is printed; raises the dataset's error when the database cannot be read.
TForm17 *newPatientListReport(QObject *owner);

/// The mailing labels on a dataset of their own, as newPatientListReport() does.
TForm19 *newMailingLabelsReport(QObject *owner);

/// The user list on the shared user report query, read anew now so that users added or changed
/// during the run are listed; raises the query's error when it cannot be opened.
TForm20 *newUserListReport(QObject *owner);

/// The prescription on the current records of the shared prescription query and of the clinic
/// query, signed by no one: the one made at start-up. The print command prints what
/// composeDocument() read.
TForm18 *newPrescriptionReport(QObject *owner);

/// The consultations by date on the shared query that TDm2::openConsultationsByDate() opens.
TForm23 *newConsultationsByDateReport(QObject *owner);

/// The consultations of one professional on the shared query that
/// TDm2::openConsultationsByProfessional() opens.
TForm22 *newConsultationsByProfessionalReport(QObject *owner);

} // namespace clinora
