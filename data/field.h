#pragma once

#include <QString>
#include <QVariant>

namespace clinora {

class Dataset;

/// The kinds of value a field holds; they decide how text typed by the user converts.
enum class FieldKind { Integer, AutoIncrement, Float, Text, Memo, Date, Time, DateTime };

/// A field's definition: the column it shows and how.
struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    /// The most characters a text field holds; 0 when unlimited.
    int size = 0;
    bool readOnly = false;
    /// How the value is shown in controls ("hh:nn", "dd/mm/yyyy"); empty for the default.
    QString displayFormat;
};

/// One column of a dataset, reading and writing the dataset's current row.
class Field {
public:
    Field(Dataset *dataset, int index) : m_dataset(dataset), m_index(index) {}

    const FieldDef &def() const;
    const QString &name() const { return def().name; }
    int index() const { return m_index; }

    /// The stored value; a null variant for an empty column.
    QVariant value() const;
    /// The value as text: empty for NULL, integers in decimal, dates as dd/mm/yyyy, times as
    /// hh:mm:ss.
    QString asString() const;
    /// The value as an integer; raises ConvertError when its text is not one.
    int asInteger() const;
    bool isNull() const { return !value().isValid() || value().isNull(); }
    /// The text controls show: the display format applied.
    QString displayText() const;

    /// Writes the value; the dataset must be editing or inserting.
    void setValue(const QVariant &value);
    /// Converts text to the field's kind and writes it; empty text writes NULL. Raises
    /// ConvertError when the text does not convert, and nothing is written.
    void setAsString(const QString &text);

private:
    Dataset *m_dataset;
    int m_index;
};

/// Converts text to the stored form of a field kind (ISO text for dates and times); raises
/// ConvertError.
QVariant convertText(FieldKind kind, const QString &text);

/// Formats a stored value by a display format in the "dd/mm/yyyy hh:nn:ss" notation.
QString formatValue(const QVariant &value, FieldKind kind, const QString &format);

} // namespace clinora
