#pragma once

#include "data_source.h"

#include <QPlainTextEdit>

namespace clinora {

/// A multi-line text bound to a memo field. Any change of its text that the control did not
/// load itself puts the record into editing, so that it is written at the next post.
class DBMemo : public QPlainTextEdit, public DataAwareControl {
    Q_OBJECT

public:
    explicit DBMemo(QWidget *parent = nullptr);
    ~DBMemo() override;

    void bind(DataSource *source, const QString &fieldName);
    /// The text as stored, lines separated by CR LF.
    QString text() const;
    /// Replaces the text (given as stored); like typing, this puts the record into editing.
    void setText(const QString &text);

    void reload() override;
    void updateRecord() override;
    bool holdsChange() const override;

private:
    void changed();
    void fieldWritten(int fieldIndex);
    void load(const QString &text);

    DataSource *m_source = nullptr;
    QString m_fieldName;
    bool m_loading = false;
};

} // namespace clinora
