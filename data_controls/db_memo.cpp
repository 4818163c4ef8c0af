#include "db_memo.h"

#include "dataset.h"
#include "guarded.h"

#include <QScopedValueRollback>

namespace clinora {

namespace {
// Memos keep CR LF line ends as stored; the editor shows them as line breaks.
QString fromStored(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QString toStored(const QString &text)
{
    QString stored = text;
    // Expects bare LF, as toPlainText() gives: a CR LF already in the text would become CR CR LF.
    stored.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return stored;
}
} // namespace

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab and Shift+Tab go to the next and the previous field, as in every other box: a tab
    // typed into a prescription is seen by nobody but kept in the print.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::changed);
}

DBMemo::~DBMemo()
{
    if (m_source)
        m_source->unregisterControl(this);
}

void DBMemo::bind(DataSource *source, const QString &fieldName)
{
    m_source = source;
    m_fieldName = fieldName;
    connect(source, &DataSource::fieldChanged, this, &DBMemo::fieldWritten);
    connect(source, &DataSource::rowsChanged, this, &DBMemo::reload);
    source->registerControl(this);
}

QString DBMemo::text() const
{
    return toStored(toPlainText());
}

void DBMemo::setText(const QString &text)
{
    setPlainText(fromStored(text));
}

void DBMemo::load(const QString &text)
{
    QScopedValueRollback loading(m_loading, true);
    setPlainText(fromStored(text));
}

void DBMemo::reload()
{
    const Field *field = m_source ? m_source->field(m_fieldName) : nullptr;
    load(field ? field->asString() : QString());
}

void DBMemo::fieldWritten(int fieldIndex)
{
    const Field *field = m_source->field(m_fieldName);
    // Text equal to the field's is not loaded again, since setPlainText() would lose the cursor
    // position and the undo history.
    if (field && field->index() == fieldIndex && text() != field->asString())
        load(field->asString());
}

void DBMemo::changed()
{
    if (m_loading || !m_source || isReadOnly())
        return;
    // Going into editing reloads the bound controls; keep what was just typed.
    const QString current = text();
    const int cursor = textCursor().position();
    runGuarded([this] { m_source->autoEdit(); });
    // load() puts the typed text back without setting off changed() again. It leaves the cursor at
    // the start, so the position taken before autoEdit() is restored.
    if (text() != current) {
        load(current);
        QTextCursor restored = textCursor();
        restored.setPosition(cursor);
        setTextCursor(restored);
    }
}

void DBMemo::updateRecord()
{
    Field *field = m_source->writableField(m_fieldName);
    if (field && text() != field->asString())
        field->setAsString(text());
}

bool DBMemo::holdsChange() const
{
    const Field *field = m_source ? m_source->field(m_fieldName) : nullptr;
    return field && text() != field->asString();
}

} // namespace clinora
