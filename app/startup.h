#pragma once

#include <QString>
#include <memory>
#include <vector>

class QApplication;
class QObject;

namespace clinora {

class DataFolderLock;
class TDm2;
class TForm1;
class TForm3;
class TForm24;
class TForm26;

/// Everything the start-up creates, once each and in order; destroyed in reverse order.
class Startup {
public:
    /// Creates the main window on the given folders and then the other windows. An error raised
    /// here ends the program.
    Startup(const QString &programFolder, const QString &dataFolder);
    ~Startup();

    /// Raised when the database cannot be used; the data module has reported why already.
    struct DatabaseUnusable {};

    TForm1 *Form1() const { return m_form1.get(); }
    TDm2 *dataModule() const { return m_dm2.get(); }
    TForm24 *Form24() const;
    TForm26 *Form26() const;

private:
    void destroyWindows();

    std::unique_ptr<DataFolderLock> m_lock;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TDm2> m_dm2;
    /// The windows of the start-up's table, in the order of their creation.
    std::vector<std::unique_ptr<QObject>> m_windows;
};

/// The program: start-up, then the message loop until the main window closes. Returns the
/// exit code (1 when the start-up failed).
int runClinodesk(QApplication &app, const QString &programFolder, const QString &dataFolder);

} // namespace clinora
