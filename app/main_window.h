#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace clinora {

/// The main window: menu, toolbar and status bar through which every other window is reached.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    /// Records the program folder and the data folder, then reads the first-run flag.
    TForm1(const QString &programFolder, const QString &dataFolder, QWidget *parent = nullptr);

    int SetupFlag = 0;

    QMenu *Arquivo1;
    QAction *Trocar1;
    QAction *Sair1;
    QMenu *Editar1;
    QAction *Configuraes1;
    QMenu *Locais1;
    QAction *Estabelecimento1;
    QAction *usuarios1;
    QAction *Pacientes1;
    QAction *Consultas1;
    QAction *Agenda1;
    QMenu *Relatrios1;
    QAction *Clientes1;
    QAction *Usurios1;
    QAction *Consultas2;
    QAction *MalaDireta1;
    QMenu *Ajuda1;
    QAction *Manual1;
    QAction *Sobre1;

    QToolBar *ToolBar1;
    QToolButton *ToolButton1;
    QToolButton *ToolButton3;
    QToolButton *ToolButton5;
    QToolButton *ToolButton9;
    QToolButton *ToolButton7;

    /// The text of the status bar's only panel.
    QString statusText() const;
    void setStatusText(const QString &text);

    /// Runs once, when the window is first shown: first-run setup or login.
    void FormShow();

    void Trocar1Click();
    void ToolButton7Click();
    void Sair1Click();
    void Configuraes1Click();
    void Estabelecimento1Click();
    void usuarios1Click();
    void ToolButton1Click();
    void Pacientes1Click();
    void ToolButton3Click();
    void Consultas1Click();
    void ToolButton5Click();
    void Agenda1Click();
    void Clientes1Click();
    void Usurios1Click();
    void Consultas2Click();
    void MalaDireta1Click();
    void Manual1Click();
    void Sobre1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const QString &programFolder, const QString &dataFolder);
    void createMenu();
    void createToolBar();
    QToolButton *addToolButton(const QString &caption, const QString &icon, bool enabled);
    void showLoginWindow();
    /// Whether the register lies on a server whose admin has a password already.
    bool registerSetUpElsewhere();

    QLabel *m_statusPanel;
    bool m_shown = false;
};

} // namespace clinora
