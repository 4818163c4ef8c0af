#pragma once

#include "report_data.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace clinora {

class TQuickRep;
class TQRBand;

/// What system data and page-dependent elements print on a given page.
struct ReportContext {
    int pageNumber = 1;
    QString date;        ///< today as dd/MM/yyyy
    int detailCount = 1; ///< record count of the report's dataset; 1 without one
    int pageCount = 0;   ///< pages of the whole report; 0 while it is being counted
};

/// A printable element of a band. Positions and sizes are in millimetres from the band's
/// top-left corner.
class TQRElement {
public:
    virtual ~TQRElement() = default;

    TQRBand *band() const { return m_band; }

    QString Name;
    double Left = 0.0;
    double Top = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    /// Placed against the band's left or right edge, or centred on it, by Alignment.
    bool AlignToBand = false;
    /// Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment Alignment = Qt::AlignLeft;

private:
    friend class TQRBand;
    TQRBand *m_band = nullptr;
};

/// An element that prints text.
class TQRTextElement : public TQRElement {
public:
    /// The text to print on the current record and page.
    virtual QString text(const ReportContext &context) const = 0;
    /// Font, or the report's font when unset.
    QFont font() const;

    std::optional<QFont> Font;
    /// As wide as the text's longest line; lines break only at the text's own line breaks.
    bool AutoSize = true;
    /// Grows downward to hold every line, and its band grows with it.
    bool AutoStretch = false;
    /// Wraps lines at Width when not AutoSize.
    bool WordWrap = true;
};

/// Fixed text.
class TQRLabel : public TQRTextElement {
public:
    QString text(const ReportContext &context) const override;

    QString Caption;
};

/// A field of a dataset's current record: its display text, or its value through Mask.
class TQRDBText : public TQRTextElement {
public:
    QString text(const ReportContext &context) const override;

    ReportData *DataSet = nullptr;
    QString DataField;
    /// A date/time mask such as "hh:nn" or "dd/mm/yyyy" (see formatDateTimeMask()).
    QString Mask;
};

/// System data: today's date, the page number or the number of records of the report.
class TQRSysData : public TQRTextElement {
public:
    enum SysDataType { qrsDate, qrsPageNumber, qrsDetailCount };

    QString text(const ReportContext &context) const override;

    SysDataType Data = qrsDate;
};

/// Text worked out for each record and page (a page count, a line only on later pages); empty
/// text prints nothing.
class TQRExpr : public TQRTextElement {
public:
    QString text(const ReportContext &context) const override;

    std::function<QString(const ReportContext &)> Expression;
};

/// A picture in a box.
class TQRImage : public TQRElement {
public:
    QImage Picture;
    /// Scaled to fill the box exactly, proportions not kept; otherwise drawn at its own size from
    /// the box's top-left corner, cut at the box.
    bool Stretch = false;
};

/// A band of the report: a strip of the page printed at the places its type says.
class TQRBand {
public:
    enum BandType {
        rbPageHeader,
        rbTitle,
        rbColumnHeader,
        rbDetail,
        rbSubDetail,
        rbSummary,
        rbPageFooter
    };

    TQRBand(TQuickRep *report, BandType type, const QString &name, double height);
    virtual ~TQRBand();

    TQuickRep *report() const { return m_report; }
    BandType bandType() const { return m_type; }
    /// Column header, detail and sub-detail bands are one column wide; the others span the page
    /// between the margins.
    double width() const;
    bool isColumnBand() const;
    const std::vector<std::unique_ptr<TQRElement>> &elements() const { return m_elements; }

    /// Element builders; without a font an element prints in the report's font.
    TQRLabel *addLabel(const QString &name, const QString &caption, double left, double top,
                       std::optional<QFont> font = std::nullopt, double height = 4.5);
    TQRDBText *addDBText(const QString &name, ReportData *dataSet, const QString &field,
                         double left, double top, std::optional<QFont> font = std::nullopt,
                         double height = 4.5);
    TQRSysData *addSysData(const QString &name, TQRSysData::SysDataType data, double left,
                           double top, std::optional<QFont> font = std::nullopt,
                           double height = 4.5);
    TQRImage *addImage(const QString &name, double left, double top, double width, double height);
    TQRExpr *addExpr(const QString &name, std::function<QString(const ReportContext &)> expression,
                     double left, double top, std::optional<QFont> font = std::nullopt,
                     double height = 4.5);

    QString Name;
    double Height = 0.0;

private:
    template <typename Element> Element *add(std::unique_ptr<Element> element);

    TQuickRep *m_report;
    BandType m_type;
    std::vector<std::unique_ptr<TQRElement>> m_elements;
};

/// A band printed after each detail band: once per row of its own dataset, or once when it has
/// no dataset or an empty one and PrintIfEmpty is on.
class TQRSubDetail : public TQRBand {
public:
    TQRSubDetail(TQuickRep *report, const QString &name, double height);

    ReportData *DataSet = nullptr;
    bool PrintIfEmpty = true;
};

/// A banded report: page settings, an optional main dataset and its bands.
///
/// Built in code (addBand(), then the band's element builders), then laid out into pages
/// (layoutReport()). The report windows preview it (previewReport()) or write it as PDF
/// (exportPdf()). Owned by the window that asked for it.
class TQuickRep : public QObject {
    Q_OBJECT

public:
    explicit TQuickRep(QObject *parent = nullptr);
    ~TQuickRep() override;

    /// Adds a band; bands of one type print in the order added.
    TQRBand *addBand(TQRBand::BandType type, const QString &name, double height);
    TQRSubDetail *addSubDetail(const QString &name, double height);

    const std::vector<std::unique_ptr<TQRBand>> &bands() const { return m_bands; }
    /// The bands of one type, in the order added.
    QList<TQRBand *> bands(TQRBand::BandType type) const;
    /// A band or element by name; nullptr when there is none.
    TQRBand *band(const QString &name) const;
    TQRElement *element(const QString &name) const;
    template <typename Element> Element *element(const QString &name) const
    {
        return dynamic_cast<Element *>(element(name));
    }

    /// The width between the left and right margins.
    double printableWidth() const;
    double columnWidth() const;

    /// Page size in millimetres: A4 portrait.
    QSizeF PageSize{210.0, 297.0};
    QMarginsF Margins{10.0, 10.0, 10.0, 10.0};
    int Columns = 1;
    double ColumnSpace = 0.0;
    /// The report font, Arial 10 pt: the font of every element that has none of its own.
    QFont Font;
    ReportData *DataSet = nullptr;
    QString ReportTitle;
    /// With an empty dataset the detail band still prints once, with empty data fields.
    bool PrintIfEmpty = true;
    bool FirstPageHeader = true;
    bool LastPageFooter = true;

private:
    std::vector<std::unique_ptr<TQRBand>> m_bands;
};

} // namespace clinora
