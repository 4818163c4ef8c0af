#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QRawFont>
#include <QStringList>
#include <QTableView>
#include <array>
#include <bitset>
#include <functional>
#include <optional>
#include <unordered_map>

namespace clinora {

class DataSource;
class Dataset;
class Field;
struct FieldDef;

/// What a cell-drawing callback gets: the cell already drawn the normal way.
struct GridCell {
    QPainter *painter;
    QRect rect;
    int row;
    int column;
    /// The cell's value as text.
    QString text;
    bool selected;
    /// The grid's font and colours.
    QFont font;
    QPalette palette;
};

/// Texts laid out on one line in one font, kept so that a text drawn again is neither shaped nor
/// laid out again. A change of font drops them. Past a few thousand texts the older half is
/// dropped, but not the texts drawn since it was last dropped: the screen in sight stays. The
/// words that texts of several words are placed from are kept apart, so that new texts do not
/// drop them.
class LineLayouts {
public:
    struct Line {
        /// Draws the line with its top left corner at a point, as its layout draws it.
        void draw(QPainter *painter, const QPointF &position) const;

        /// The glyphs as laid out, already shaped and placed.
        QList<QGlyphRun> glyphs;
        /// The line's natural width and its height, rounded.
        qreal width = 0;
        int height = 0;
        /// Where its glyphs' ink may reach, a pixel to each side allowed for smoothing.
        QRect ink;
        /// Whether the text lays out as one plain left-to-right line; a text with control
        /// characters or in a right-to-left or complex script may not.
        bool plain = false;
    };

    /// The text laid out in the font, its top left corner at (0, 0).
    const Line &line(const QString &text, const QFont &font);
    /// Makes now, for the font, what the first drawing of texts never drawn before would
    /// otherwise make while the user waits: the probes of the first text of digits and of the
    /// first text of several words (the latter lays out every character alone), and the glyphs'
    /// pictures, rasterised once for each place within a pixel a glyph may be drawn at.
    void prepare(const QFont &font);

private:
    /// The digits 0 to 9 as laid out alone in the font. Where a laid-out probe shows that the
    /// font neither kerns nor joins digits, a text of digits alone is placed from these, as its
    /// layout would place it: shaping is most of what a text never drawn before costs, and the
    /// codes and telephone numbers of rows coming into sight are such texts.
    struct Digits {
        bool usable = false;
        QRawFont font;
        std::array<quint32, 10> glyphs{};
        std::array<qreal, 10> advances{};
        /// Where the glyphs stand, and the box of a run, as a layout gives them.
        qreal baseline = 0;
        QRectF box;
        QGlyphRun::GlyphRunFlags flags;
        int height = 0;

        /// A text of digits alone, placed glyph after glyph.
        Line place(const QString &text) const;
    };

    /// The space as laid out in the font. A text of words joined by single spaces is placed from
    /// its words' kept layouts where a laid-out probe shows that the font places the characters
    /// either side of each space as it places them alone (neither kerns with the space): the
    /// names of the rows coming into sight are new texts, but their words, given names and
    /// surnames, repeat.
    struct Spaces {
        bool usable = false;
        QRawFont font;
        quint32 glyph = 0;
        qreal advance = 0;
        qreal baseline = 0;
        QRectF box;
        QGlyphRun::GlyphRunFlags flags;
        int height = 0;
        /// The characters the font places otherwise beside a space than alone.
        std::bitset<256> kerned;
    };

    void useFont(const QFont &font);
    static void rasteriseGlyphs(const QFont &font);
    static Line layOut(const QString &text, const QFont &font);
    static Digits digitsOf(const QFont &font);
    static bool digitsOnly(const QString &text);
    Spaces spacesOf(const QFont &font);
    static bool joinable(QChar c);
    static bool wordsJoinedBySpaces(const QString &text);
    /// The words placed one after the other with a space between; nothing where a word does not
    /// lay out as one plain run in the space's font.
    std::optional<Line> joined(const QString &text, const QFont &font, const Spaces &spaces);
    /// A word as laid out alone, kept with the words.
    const Line &wordLine(const QString &text, const QFont &font);

    static constexpr std::size_t MaxLines = 2048;
    static constexpr std::size_t MaxWords = 4096;

    QFont m_font;
    /// The texts drawn since the older ones were last set aside, at most MaxLines, and those
    /// older ones, dropped at the next setting aside.
    std::unordered_map<QString, Line> m_lines;
    std::unordered_map<QString, Line> m_olderLines;
    std::unordered_map<QString, Line> m_words;
    /// Made for the font on the first text of digits alone.
    std::optional<Digits> m_digits;
    /// Made for the font on the first text of several words.
    std::optional<Spaces> m_spaces;
};

/// Shows a dataset's visible rows: every column of its current text, titled by name.
class DatasetTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    DatasetTableModel(DataSource *source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    /// Tells the views that the row indicator moved to the dataset's current row.
    void markCurrentRow();

private:
    Dataset *dataset() const;
    void reset();
    void refreshCells();

    DataSource *m_source;
    /// How many rows and columns the views were last told of.
    int m_shownRows = 0;
    int m_shownColumns = 0;
    /// The row the views were last told carries the indicator; -1 for none.
    int m_markedRow = -1;
};

/// A data grid: in-place editing saved when the current row changes, Ctrl+Delete after the
/// "Delete record?" confirmation, a cell-drawing callback run after the normal drawing and a
/// double-click callback. A cell is edited only after F2, so that nothing typed to search a
/// list changes a row: printable keys go to the search box given, Enter does what a
/// double-click does, and Tab leaves the grid for the window's next control.
class DBGrid : public QTableView {
    Q_OBJECT

public:
    explicit DBGrid(DataSource *source, QWidget *parent = nullptr);

    DataSource *dataSource() const { return m_source; }
    /// The field shown in a column, on the dataset's current row. Raises DatabaseError when the
    /// dataset is closed or has no such column.
    Field &columnField(int column) const;

    void setOnDrawColumnCell(std::function<void(const GridCell &)> callback);
    void setOnDblClick(std::function<void()> callback) { m_onDblClick = std::move(callback); }
    /// A check run before Ctrl+Delete asks for confirmation; false keeps the row (the check tells
    /// the user why).
    void setMayDeleteRow(std::function<bool()> check) { m_mayDeleteRow = std::move(check); }
    const std::function<void(const GridCell &)> &onDrawColumnCell() const { return m_onDraw; }
    /// Tells, from a cell's text, that the cell-drawing callback paints over the whole cell, so
    /// that the grid need not draw a plain cell's text first.
    void setCoversCell(std::function<bool(const QString &)> covers);
    const std::function<bool(const QString &)> &coversCell() const { return m_covers; }

    /// The box that printable keys typed into the grid go to while no cell is being edited.
    void setSearchBox(QWidget *box) { m_searchBox = box; }
    /// A check of a value typed into a cell, before it is written into the row; false refuses
    /// it (the check tells the user why) and the cell keeps its value.
    using CellCheck = std::function<bool(int column, const QString &value)>;
    void setCheckCell(CellCheck check) { m_checkCell = std::move(check); }
    const CellCheck &checkCell() const { return m_checkCell; }
    /// Writes the cell being edited into its row and posts a row edited in the grid, as leaving
    /// the row does. False when the post failed: the error was shown and the row keeps what
    /// was typed.
    bool postEditedRow();
    /// Told by the cell delegate of each cell editor it opens.
    void editorOpened(QWidget *editor) { m_editor = editor; }

    /// A read-only grid neither edits cells in place nor deletes rows with Ctrl+Delete.
    void setReadOnly(bool readOnly);

    /// Runs the double-click action as a double-click anywhere on the grid would.
    void dblClick();
    /// Deletes the current row after the confirmation, as Ctrl+Delete does.
    void deleteCurrentRow();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool typedToSearch(QKeyEvent *event);
    /// Draws the grid lines where the table view would, as filled rectangles: drawn as lines,
    /// a pixel at a time, they cost as much as a screen of cells.
    void paintGridLines(const QRegion &region);
    void fitRowsToFont();
    void sizeColumnsToFields();
    /// The viewport's width for the columns, a vertical scroll bar allowed for.
    int roomForColumns();
    void followDataset();
    void rowChosen(const QModelIndex &current);

    DataSource *m_source;
    DatasetTableModel *m_model;
    std::function<void(const GridCell &)> m_onDraw;
    std::function<bool(const QString &)> m_covers;
    std::function<void()> m_onDblClick;
    std::function<bool()> m_mayDeleteRow;
    CellCheck m_checkCell;
    QPointer<QWidget> m_searchBox;
    QPointer<QWidget> m_editor;
    bool m_following = false;
    bool m_readOnly = false;
    /// The columns the widths were set for, and the widths, the user's own included; they stay
    /// until the columns change.
    QStringList m_sizedColumns;
    QList<int> m_widths;
    bool m_resetting = false;
    bool m_applyingWidths = false;
};

/// The width a grid column asks for: the field's display width in characters of the font's digit
/// width, the title's width at least.
int defaultColumnWidth(const FieldDef &def, const QFontMetrics &metrics);

/// Column widths that fit in room pixels: when the asked widths do not, the narrow columns keep
/// theirs and the widest are narrowed alike, so every column stays in sight.
QList<int> shareWidths(QList<int> widths, int room);

} // namespace clinora
