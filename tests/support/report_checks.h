#pragma once

// Small helpers for the report template tests: finding what a laid-out report placed where, and
// reading PDF files back with poppler's tools.

#include "memory_report_data.h"
#include "report_document.h"

#include <QDate>
#include <QDir>
#include <QFile>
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

/// What readers no one here wrote say of a PDF file: qpdf's structure check, Ghostscript and
/// MuPDF drawing every page. Empty for a file they all read without an error or a warning.
inline QString pdfComplaints(const QString &pdf)
{
    struct Reader {
        QString program;
        QStringList arguments;
    };
    const Reader readers[] = {
        {QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}},
        {QStringLiteral("gs"),
         {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
          QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=nullpage"), pdf}},
        {QStringLiteral("mutool"),
         {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-o"),
          QStringLiteral("/dev/null"), pdf}},
    };
    QString complaints;
    for (const Reader &reader : readers) {
        QProcess process;
        process.start(reader.program, reader.arguments);
        if (!process.waitForFinished(60000)) {
            complaints += reader.program + QStringLiteral(": did not finish\n");
            continue;
        }
        QString said = QString::fromLocal8Bit(process.readAllStandardError());
        // MuPDF as Debian builds it says this of every file it draws.
        said.remove(QStringLiteral("warning: ICC support is not available\n"));
        if (reader.program == QStringLiteral("gs"))
            said += QString::fromLocal8Bit(process.readAllStandardOutput());
        if (process.exitCode() != 0 || !said.trimmed().isEmpty())
            complaints += QStringLiteral("%1 (exit %2): %3\n")
                              .arg(reader.program)
                              .arg(process.exitCode())
                              .arg(said.trimmed());
    }
    return complaints;
}

/// Keeps a copy of a PDF file that a test made in the build tree's folder of PDF files, which
/// scripts/check-pdfs.sh reads again, with the values it must show as text (one a line, in
/// name.expected). The runs on a server keep theirs under names of their own.
inline void keepForChecks(const QString &pdf, const QString &name, const QStringList &values)
{
    const QDir folder(QStringLiteral(CLINORA_CHECKED_PDFS));
    folder.mkpath(QStringLiteral("."));
    const QString base = folder.filePath(qEnvironmentVariableIsSet("CLINORA_TEST_SERVER")
                                             ? name + QStringLiteral("-servidor")
                                             : name);
    QFile::remove(base + QStringLiteral(".pdf"));
    QFile::copy(pdf, base + QStringLiteral(".pdf"));
    QFile expected(base + QStringLiteral(".expected"));
    if (expected.open(QIODevice::WriteOnly | QIODevice::Truncate))
        expected.write(values.join(QLatin1Char('\n')).toUtf8() + '\n');
}

} // namespace clinora
