#pragma once

#include <QStringList>

namespace clinora {

/// The professional councils whose members sign a clinic's documents.
inline QStringList professionalCouncils()
{
    return {QStringLiteral("CRM"),     QStringLiteral("CRO"), QStringLiteral("CRP"),
            QStringLiteral("CREFITO"), QStringLiteral("CRN"), QStringLiteral("COREN"),
            QStringLiteral("CRFa")};
}

/// The abbreviations of the Brazilian states and the Federal District, in alphabetical order.
inline QStringList brazilianStates()
{
    return {QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
            QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
            QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
            QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
            QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
            QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
            QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")};
}

} // namespace clinora
