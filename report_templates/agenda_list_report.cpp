/*
 * Lays out a printed list of appointments in bands: page header, title, column captions, one
 * detail line and a closing total. The kind of list selects a table of columns, and a single loop
 * over it fills both the caption band and the detail band, so a column is added or moved in one
 * place.
 */
#include "agenda_list_report.h"

#include "report_fonts.h"
#include "report_template.h"

#include <vector>

namespace clinora {

namespace {
// One column of the list: left places both the caption and the value, which keeps them aligned.
struct Column {
    const char16_t *caption;
    const char16_t *field;
    double left;
};
} // namespace

// The bands and the total keep using the appointments after the constructor returns, so they must
// outlive the report.
AgendaListReport::AgendaListReport(Kind kind, ReportData &appointments, const QString &title,
                                   QObject *owner)
    : QObject(owner), QuickRep1(new TQuickRep(this))
{
    QuickRep1->DataSet = &appointments;
    QuickRep1->addBand(TQRBand::rbPageHeader, QStringLiteral("PageHeaderBand1"), 8.0);
    QuickRep1->addBand(TQRBand::rbTitle, QStringLiteral("TitleBand1"), 12.0)
        ->addLabel(QStringLiteral("Titulo"), title, 4.2, 1.6, arialFont(14, true), 7.0);
    // The list of one professional's day leaves out the professional and shows the plan instead.
    // No width is passed on, so the next column's left sets the room: the patient has 88 - 19 = 69
    // in the first layout and 118 - 62 = 56 in the second.
    const std::vector<Column> columns =
        kind == Kind::DayOfProfessional
            ? std::vector<Column>{{u"Hora", u"hora", 4.2},
                                  {u"Paciente", u"nome", 19.0},
                                  {u"Telefone", u"telefone", 88.0},
                                  {u"Plano", u"plano", 118.0},
                                  {u"Tipo", u"tipo", 146.0},
                                  {u"Situação", u"situacao", 168.0}}
            : std::vector<Column>{
                  {u"Hora", u"hora", 4.2},      {u"Profissional", u"profissional", 19.0},
                  {u"Paciente", u"nome", 62.0}, {u"Telefone", u"telefone", 118.0},
                  {u"Tipo", u"tipo", 148.0},    {u"Situação", u"situacao", 170.0}};
    auto *header =
        QuickRep1->addBand(TQRBand::rbColumnHeader, QStringLiteral("ColumnHeaderBand1"), 8.0);
    auto *detail = QuickRep1->addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), 7.0);
    // Numbers the items from 1 by position, so a name does not stand for a fixed field: Campo2 is
    // the patient in the first layout and the professional in the second.
    int number = 1;
    for (const Column &column : columns) {
        const QString field = QString::fromUtf16(column.field);
        header->addLabel(QStringLiteral("Rotulo%1").arg(number), QString::fromUtf16(column.caption),
                         column.left, 2.0, arialFont(9, true));
        detail->addDBText(QStringLiteral("Campo%1").arg(number), &appointments, field, column.left,
                          1.2, arialFont(9));
        ++number;
    }
    QuickRep1->addBand(TQRBand::rbSummary, QStringLiteral("SummaryBand1"), 10.0)
        ->addExpr(
            QStringLiteral("Total"),
            [&appointments](const ReportContext &) {
                // Counted when the expression is evaluated, not when the report is built.
                return QStringLiteral("Total de agendamentos: %1").arg(appointments.recordCount());
            },
            4.2, 3.0, arialFont(9, true));
}

AgendaListReport::~AgendaListReport() = default;

} // namespace clinora
