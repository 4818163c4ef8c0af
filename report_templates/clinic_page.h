#pragma once

#include <QStringList>

namespace clinora {

class ReportData;
class TQRImage;
class TQuickRep;

// The page that every document handed to a patient shares: the clinic's name and logo at the
// top, its address block under a rule at the foot, and the professional's signature above it.

/// The page header: the clinic's name (field nome of clinic) beside the logo box, which the
/// caller fills; returns the logo element.
TQRImage *addClinicHeader(TQuickRep &report, ReportData &clinic);

/// The page footer: a rule, then the clinic's nome, endereco and complemento, then "Tel:",
/// telefone and cidade.
void addClinicFooter(TQuickRep &report, ReportData &clinic);

/// The fields of the signature's rows.
QStringList signatureFields();

/// Once, after the document's text and above the footer: the place and date (field local_data),
/// a line to sign on, and under it the professional's name (medico) and council registration
/// (conselho).
void addSignatureBlock(TQuickRep &report, ReportData &signature);

} // namespace clinora
