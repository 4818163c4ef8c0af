#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

namespace clinora {

class Connection;

/// A professional as the documents name them: the full name and the council registration.
struct Professional {
    int code = 0;    ///< Usuarios.cod; 0 when there is no such user
    QString name;    ///< Usuarios.medico
    QString number;  ///< Usuarios.crm, the council number
    QString council; ///< Usuarios.conselho: "CRM", "CRO", ...; empty for one registered before
    QString state;   ///< Usuarios.uf: "SP", "RJ", ...
};

/// What a document tells of its consultation: when it was held and by whom.
struct DocumentConsultation {
    QDate date;
    QTime time;
    Professional professional; ///< the user of its Cod_med; empty when there is none
    QString patientAddress;    ///< the patient's street, district and city, as filled in
};

/// The consultation of that number; all empty when there is none. Raises DatabaseError.
DocumentConsultation documentConsultation(Connection *connection, int consultation);

/// A document as it was printed for a consultation.
struct KeptDocument {
    int code = 0;         ///< Documentos.cod, given when kept
    int consultation = 0; ///< Consultas.Numero
    QString kind;         ///< "Receituário", "Atestado médico", ...
    QDate date;           ///< the day it was printed
    int professional = 0; ///< the user's code
    QString professionalName;
    QString content; ///< what the page printed, as the report templates write it
};

/// Keeps a printed document with its consultation, in one transaction; returns its code.
/// Raises DatabaseError.
int keepDocument(Connection *connection, const KeptDocument &document);

/// The documents kept for a consultation, in the order they were printed. Raises DatabaseError.
QList<KeptDocument> keptDocuments(Connection *connection, int consultation);

} // namespace clinora
