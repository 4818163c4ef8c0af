#include "db_edit.h"

#include "dataset.h"
#include "guarded.h"

namespace clinora {

namespace {
constexpr int UnlimitedLength = 32767;
}

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    // textEdited fires only for the user's changes, so the setText calls below do not come back
    // into typed().
    connect(this, &QLineEdit::textEdited, this, &DBEdit::typed);
}

DBEdit::DBEdit(DataSource *source, const QString &fieldName, QWidget *parent) : DBEdit(parent)
{
    bind(source, fieldName);
}

DBEdit::~DBEdit()
{
    if (m_source)
        m_source->unregisterControl(this);
}

void DBEdit::bind(DataSource *source, const QString &fieldName)
{
    m_source = source;
    m_fieldName = fieldName;
    connect(source, &DataSource::fieldChanged, this, &DBEdit::fieldWritten);
    connect(source, &DataSource::rowsChanged, this, &DBEdit::reload);
    source->registerControl(this);
}

void DBEdit::reload()
{
    const Field *field = m_source ? m_source->field(m_fieldName) : nullptr;
    if (!field) {
        clear();
        return;
    }
    // Set before the text, which QLineEdit would cut to the previous limit. A size of 0 means no
    // limit of the field's own.
    setMaxLength(field->def().size > 0 ? field->def().size : UnlimitedLength);
    setText(field->displayText());
}

void DBEdit::fieldWritten(int fieldIndex)
{
    const Field *field = m_source->field(m_fieldName);
    if (field && field->index() == fieldIndex)
        setText(field->displayText());
}

void DBEdit::typed()
{
    if (!m_source)
        return;
    // Going into editing reloads the bound controls; keep what the user just typed.
    const QString typedText = text();
    const int cursor = cursorPosition();
    runGuarded([this] { m_source->autoEdit(); });
    // setText moves the cursor to the end, so its position is restored afterwards.
    setText(typedText);
    setCursorPosition(cursor);
}

QString DBEdit::value() const
{
    // Spaces typed around or between the words are not stored: a name that starts with one
    // would sort before every other and never be found by its first letters.
    return text().simplified();
}

void DBEdit::updateRecord()
{
    Field *field = m_source->writableField(m_fieldName);
    if (field && value() != field->displayText())
        field->setAsString(value());
}

bool DBEdit::holdsChange() const
{
    const Field *field = m_source ? m_source->field(m_fieldName) : nullptr;
    return field && !field->def().readOnly && value() != field->displayText().simplified();
}

} // namespace clinora
