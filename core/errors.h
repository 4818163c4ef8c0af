#pragma once

#include <QString>
#include <exception>

namespace clinora {

/// Base of every error the program raises; its message is what the standard error box shows.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const { return m_message; }
    /// The kind of error, as the data module's start-up message names it.
    virtual QString typeName() const { return QStringLiteral("Error"); }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

/// A file that is missing or cannot be read or written.
class InOutError : public Error {
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("EInOutError"); }
};

/// Text that does not convert to the type asked for.
class ConvertError : public Error {
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("EConvertError"); }
};

/// A failure of the database or of a dataset operation.
class DatabaseError : public Error {
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("EDatabaseError"); }
};

/// A picture that cannot be loaded.
class PictureError : public Error {
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("EInvalidGraphic"); }
};

/// Converts decimal text to an integer, or raises "'%s' is not a valid integer value".
int toInteger(const QString &text);

} // namespace clinora
