/*
 * Reloads the shared ADORelatConsulta query with one consultation joined to its patient, then
 * creates the report, gives it the clinic's logo and opens the preview.
 */
#include "prescription_print.h"

#include "config_file.h"
#include "data_module.h"
#include "data_module_reports.h"
#include "dataset.h"
#include "folders.h"
#include "picture.h"
#include "prescription_report.h"
#include "report_output.h"
#include "report_template.h"

#include <QWidget>

namespace clinora {

void printPrescription(QWidget *owner, int consultationNumber)
{
    Dataset *consultation = Dm2->ADORelatConsulta;
    // The query may still be open with another statement; without the clear, the lines below would
    // be appended to the old text.
    consultation->close();
    consultation->sql().clear();
    consultation->sql() << QStringLiteral("SELECT numero, prontuario, cod_pac, inscricao, nome")
                        << QStringLiteral("FROM Consultas, Pacientes")
                        << QStringLiteral("WHERE numero = :aconsulta and cod_pac=inscricao;");
    consultation->paramByName(QStringLiteral("aconsulta"))
        .setValue(QString::number(consultationNumber));
    consultation->open();

    auto *report = newPrescriptionReport(owner);
    // The configuration line holds the picture's path, not the picture.
    const QString logo = readConfigLine(joinPath(DataFolder(), QStringLiteral("logo.cfg")));
    report->QRImage1->Picture = loadPicture(logo);
    previewReport(*report->QuickRep1, owner);
}

} // namespace clinora
