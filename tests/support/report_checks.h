#pragma once

// Small helpers for the report template tests: finding what a laid-out report placed where, and
// reading PDF files back with poppler's tools.

#include "memory_report_data.h"
#include "report_document.h"

#include <QDate>

#include <QProcess>
#include <QStringList>
#include <cmath>
#include <memory>

namespace clinora {

constexpr double MmTolerance = 0.01;

/// Rows as the consultations-by-date report reads them: count consultations of one day.
inline std::unique_ptr<MemoryReportData> consultations(int count)
{
    auto data = std::make_unique<MemoryReportData>(QStringList{"Data", "Hora", "medico", "nome"});
    for (int i = 1; i <= count; ++i)
        data->appendRow({QDate(2015, 8, 31), QString("09:%1:00").arg(i, 2, 10, QChar('0')),
                         "Dra. Ana Souza", QString("Paciente %1").arg(i)});
    return data;
}

inline bool nearMm(double a, double b, double tolerance = MmTolerance)
{
    return std::abs(a - b) <= tolerance;
}

inline QStringList bandNames(const ReportPage &page)
{
    QStringList names;
    for (const PlacedBand &band : page.bands)
        names.append(band.name);
    return names;
}

/// The first band of that name on the page; an empty one when there is none.
inline PlacedBand bandOf(const ReportPage &page, const QString &name)
{
    for (const PlacedBand &band : page.bands) {
        if (band.name == name)
            return band;
    }
    return {};
}

inline QList<ReportItem> itemsOf(const ReportPage &page, const QString &element)
{
    QList<ReportItem> found;
    for (const ReportItem &item : page.items) {
        if (item.element == element)
            found.append(item);
    }
    return found;
}

/// The first item printed by an element on the page; an empty one when there is none.
inline ReportItem itemOf(const ReportPage &page, const QString &element)
{
    const QList<ReportItem> found = itemsOf(page, element);
    return found.isEmpty() ? ReportItem() : found.first();
}

/// Every text an element printed, page after page.
inline QStringList textsOf(const ReportDocument &document, const QString &element)
{
    QStringList texts;
    for (const ReportPage &page : document.pages) {
        for (const ReportItem &item : itemsOf(page, element))
            texts.append(item.text());
    }
    return texts;
}

/// Runs a tool and gives its standard output; "failed: ..." when it did not run cleanly.
inline QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("failed: %1 %2")
            .arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// The text of a PDF file, laid out as on the page.
inline QString pdfText(const QString &pdf)
{
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

} // namespace clinora
