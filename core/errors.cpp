/*
 * Converts text strictly: blanks around the number pass, but "", "12a" or a value beyond int
 * raises ConvertError.
 */
#include "errors.h"

namespace clinora {

int toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace clinora
