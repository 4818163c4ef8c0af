#pragma once

#include "report_data.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace clinora {

/// Rows held in memory, for tests, benchmarks and reports built from computed data.
/// Field names match without regard to case.
class MemoryReportData : public ReportData {
public:
    MemoryReportData(const QStringList &fields, QList<QVariantList> rows = {});

    /// Adds a row at the end; it must hold one value per field.
    void appendRow(const QVariantList &row);

    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    QVariant value(const QString &field) const override;
    /// Dates as dd/MM/yyyy, times as hh:mm:ss, everything else as QVariant::toString().
    QString displayText(const QString &field) const override;

private:
    int fieldIndex(const QString &field) const;

    QHash<QString, int> m_fieldIndex;
    QList<QVariantList> m_rows;
    int m_row = 0;
};

} // namespace clinora
