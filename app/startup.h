#pragma once

#include <QString>
#include <memory>

class QApplication;

namespace clinora {

class DataFolderLock;
class TDm2;
class TForm1;
class TForm3;
class TForm4;
class TForm5;
class TForm8;
class TForm9;
class TForm10;
class TForm11;
class TForm13;
class TForm14;
class TForm15;
class TForm16;
class TForm17;
class TForm18;
class TForm19;
class TForm20;
class TForm21;
class TForm22;
class TForm23;
class TForm24;
class TForm25;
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
    TForm24 *Form24() const { return m_form24.get(); }
    TForm26 *Form26() const { return m_form26.get(); }

private:
    std::unique_ptr<DataFolderLock> m_lock;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TDm2> m_dm2;
    std::unique_ptr<TForm4> m_form4;
    std::unique_ptr<TForm5> m_form5;
    std::unique_ptr<TForm8> m_form8;
    std::unique_ptr<TForm9> m_form9;
    std::unique_ptr<TForm10> m_form10;
    std::unique_ptr<TForm11> m_form11;
    std::unique_ptr<TForm13> m_form13;
    std::unique_ptr<TForm14> m_form14;
    std::unique_ptr<TForm15> m_form15;
    std::unique_ptr<TForm16> m_form16;
    std::unique_ptr<TForm17> m_form17;
    std::unique_ptr<TForm18> m_form18;
    std::unique_ptr<TForm19> m_form19;
    std::unique_ptr<TForm20> m_form20;
    std::unique_ptr<TForm21> m_form21;
    std::unique_ptr<TForm22> m_form22;
    std::unique_ptr<TForm23> m_form23;
    std::unique_ptr<TForm24> m_form24;
    std::unique_ptr<TForm25> m_form25;
    std::unique_ptr<TForm26> m_form26;
};

/// The program: start-up, then the message loop until the main window closes. Returns the
/// exit code (1 when the start-up failed).
int runClinodesk(QApplication &app, const QString &programFolder, const QString &dataFolder);

} // namespace clinora
