/*
 * Holds a report as a tree built in code: the report owns its bands, and each band owns its
 * elements. The builders hand out plain pointers that stay valid as long as the owner lives. Text
 * is not stored ready to print: text() works it out on each call from the context given and, for
 * data fields, from the dataset's current record, so the dataset must be on the right record
 * beforehand. Widths are also derived on each call from the report's page settings.
 */
#include "report_template.h"

#include "report_fonts.h"
#include "report_mask.h"

#include <algorithm>

namespace clinora {

// The report's font is looked up on each call, so changing it later also changes the elements
// without their own. Arial 10 serves an element that was never added to a band.
QFont TQRTextElement::font() const
{
    if (Font)
        return *Font;
    return band() ? band()->report()->Font : arialFont(10);
}

QString TQRLabel::text(const ReportContext &) const
{
    return Caption;
}

QString TQRDBText::text(const ReportContext &) const
{
    if (!DataSet)
        return {};
    if (Mask.isEmpty())
        return DataSet->displayText(DataField);
    // The display text goes along as the fallback for values that are not dates or times. With the
    // mask "hh:nn", a value at 14:05 prints "14:05".
    return maskedText(DataSet->value(DataField), Mask, DataSet->displayText(DataField));
}

QString TQRSysData::text(const ReportContext &context) const
{
    // Every value comes from the context, not from the clock or the dataset, so whoever lays the
    // report out decides what is printed.
    switch (Data) {
    case qrsDate:
        return context.date;
    case qrsPageNumber:
        return QString::number(context.pageNumber);
    case qrsDetailCount:
        return QString::number(context.detailCount);
    }
    return {};
}

QString TQRExpr::text(const ReportContext &context) const
{
    // Calling an empty std::function would throw, so an element without an expression gives empty
    // text.
    return Expression ? Expression(context) : QString();
}

// Only records the report, without joining it: addBand() and addSubDetail() put the band in the
// report's list.
TQRBand::TQRBand(TQuickRep *report, BandType type, const QString &name, double height)
    : Name(name), Height(height), m_report(report), m_type(type)
{
}

TQRBand::~TQRBand() = default;

bool TQRBand::isColumnBand() const
{
    return m_type == rbColumnHeader || m_type == rbDetail || m_type == rbSubDetail;
}

double TQRBand::width() const
{
    return isColumnBand() ? m_report->columnWidth() : m_report->printableWidth();
}

// Sets the back pointer that font() follows to reach the report. Elements live on the heap, so the
// returned pointer survives the growth of the vector.
template <typename Element> Element *TQRBand::add(std::unique_ptr<Element> element)
{
    element->m_band = this;
    Element *added = element.get();
    m_elements.push_back(std::move(element));
    return added;
}

// Width stays 0, as AutoSize is on by default; a caller that wants wrapping must turn AutoSize off
// and set Width.
TQRLabel *TQRBand::addLabel(const QString &name, const QString &caption, double left, double top,
                            std::optional<QFont> font, double height)
{
    auto label = std::make_unique<TQRLabel>();
    label->Name = name;
    label->Caption = caption;
    label->Left = left;
    label->Top = top;
    label->Height = height;
    label->Font = std::move(font);
    return add(std::move(label));
}

// The dataset is neither owned nor read here: it must outlive the later calls to text(). With a
// null one the element prints empty text.
TQRDBText *TQRBand::addDBText(const QString &name, ReportData *dataSet, const QString &field,
                              double left, double top, std::optional<QFont> font, double height)
{
    auto text = std::make_unique<TQRDBText>();
    text->Name = name;
    text->DataSet = dataSet;
    text->DataField = field;
    text->Left = left;
    text->Top = top;
    text->Height = height;
    text->Font = std::move(font);
    return add(std::move(text));
}

TQRSysData *TQRBand::addSysData(const QString &name, TQRSysData::SysDataType data, double left,
                                double top, std::optional<QFont> font, double height)
{
    auto sysData = std::make_unique<TQRSysData>();
    sysData->Name = name;
    sysData->Data = data;
    sysData->Left = left;
    sysData->Top = top;
    sysData->Height = height;
    sysData->Font = std::move(font);
    return add(std::move(sysData));
}

// The picture starts out null and is for the caller to set; painting skips a null image.
TQRImage *TQRBand::addImage(const QString &name, double left, double top, double width,
                            double height)
{
    auto image = std::make_unique<TQRImage>();
    image->Name = name;
    image->Left = left;
    image->Top = top;
    image->Width = width;
    image->Height = height;
    return add(std::move(image));
}

// The expression runs later, on each call to text(), so whatever it captures by reference must
// still exist then.
TQRExpr *TQRBand::addExpr(const QString &name,
                          std::function<QString(const ReportContext &)> expression, double left,
                          double top, std::optional<QFont> font, double height)
{
    auto expr = std::make_unique<TQRExpr>();
    expr->Name = name;
    expr->Expression = std::move(expression);
    expr->Left = left;
    expr->Top = top;
    expr->Height = height;
    expr->Font = std::move(font);
    return add(std::move(expr));
}

TQRSubDetail::TQRSubDetail(TQuickRep *report, const QString &name, double height)
    : TQRBand(report, rbSubDetail, name, height)
{
}

TQuickRep::TQuickRep(QObject *parent) : QObject(parent), Font(arialFont(10)) {}

TQuickRep::~TQuickRep() = default;

TQRBand *TQuickRep::addBand(TQRBand::BandType type, const QString &name, double height)
{
    // A band of this type must be a TQRSubDetail, since a plain TQRBand has no DataSet or
    // PrintIfEmpty of its own.
    if (type == TQRBand::rbSubDetail)
        return addSubDetail(name, height);
    m_bands.push_back(std::make_unique<TQRBand>(this, type, name, height));
    return m_bands.back().get();
}

TQRSubDetail *TQuickRep::addSubDetail(const QString &name, double height)
{
    auto subDetail = std::make_unique<TQRSubDetail>(this, name, height);
    TQRSubDetail *added = subDetail.get();
    m_bands.push_back(std::move(subDetail));
    return added;
}

QList<TQRBand *> TQuickRep::bands(TQRBand::BandType type) const
{
    QList<TQRBand *> result;
    for (const auto &band : m_bands) {
        if (band->bandType() == type)
            result.append(band.get());
    }
    return result;
}

// Names are not checked for uniqueness when bands are added; the first match wins, and case
// matters.
TQRBand *TQuickRep::band(const QString &name) const
{
    for (const auto &band : m_bands) {
        if (band->Name == name)
            return band.get();
    }
    return nullptr;
}

// Searches band by band in the order added and stops at the first match. The templated overload
// casts that one result, so it gives null if the match is of another type.
TQRElement *TQuickRep::element(const QString &name) const
{
    for (const auto &band : m_bands) {
        for (const auto &element : band->elements()) {
            if (element->Name == name)
                return element.get();
        }
    }
    return nullptr;
}

// An A4 page 210 mm wide with the default margins leaves 210 - 10 - 10 = 190 mm.
double TQuickRep::printableWidth() const
{
    return PageSize.width() - Margins.left() - Margins.right();
}

double TQuickRep::columnWidth() const
{
    // Zero or negative counts are taken as one column, which also avoids dividing by zero.
    // ColumnSpace lies only between columns: two columns 5 mm apart on 190 mm are (190 - 5) / 2 =
    // 92.5 mm wide.
    const int columns = std::max(1, Columns);
    return (printableWidth() - (columns - 1) * ColumnSpace) / columns;
}

} // namespace clinora
