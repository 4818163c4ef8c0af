#pragma once

#include <QObject>

namespace clinora {

/// Swallows ALT+F4 in every window of the program and says so; installed once for the whole
/// application and kept until it ends.
class BlockAltF4 : public QObject {
    Q_OBJECT

public:
    /// Installs the filter on the application, once.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace clinora
