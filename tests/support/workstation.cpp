// A workstation for tests: the program's start-up and windows on a data folder, in a process of
// its own, driven by commands on standard input, one per line. Each command's answer is one line
// on standard output:
//   lista                 the patient list shown: "nomes A|B|C" as its grid shows them
//   nomes                 the names the list shows now
//   atualizar             the list's "Atualizar" clicked: the names again
//   editar <código>       the patient editor opened on a patient: "ok"
//   nome <texto>          the editor's name typed over, key by key: "ok"
//   gravar                the editor's save clicked: "mensagens" and what the boxes said
//   fechar                the editor closed: "ok"
//   sair                  the program ends
// A failure is told as "erro <message>".

#include "dataset.h"
#include "db_edit.h"
#include "db_grid.h"
#include "errors.h"
#include "main_window.h"
#include "patient_editor.h"
#include "patient_list_window.h"
#include "scripted_dialogs.h"
#include "session.h"
#include "single_windows.h"
#include "startup.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <iostream>
#include <memory>
#include <string>

using namespace clinora;

namespace {

class Workstation {
public:
    explicit Workstation(Startup &startup) : m_startup(startup) {}

    QString run(const QString &command, const QString &argument)
    {
        if (command == QLatin1String("lista"))
            return showList();
        if (command == QLatin1String("nomes"))
            return names();
        if (command == QLatin1String("atualizar")) {
            QTest::mouseClick(list()->Button2, Qt::LeftButton);
            return names();
        }
        if (command == QLatin1String("editar")) {
            m_editor = std::make_unique<TForm9>(m_startup.Form1(), argument.toInt());
            m_editor->show();
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("nome"))
            return typeName(argument);
        if (command == QLatin1String("gravar"))
            return save();
        if (command == QLatin1String("fechar")) {
            m_editor.reset();
            return QStringLiteral("ok");
        }
        return QStringLiteral("erro comando desconhecido: ") + command;
    }

private:
    TForm8 *list() const { return static_cast<TForm8 *>(singleWindow(SingleWindow::PatientList)); }

    QString showList()
    {
        showSingleWindow(SingleWindow::PatientList);
        return names();
    }

    QString names() const
    {
        QApplication::processEvents();
        const QAbstractItemModel *model = list()->DBGrid1->model();
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown.append(model->index(row, 1).data().toString());
        return QStringLiteral("nomes ") + shown.join(u'|');
    }

    QString typeName(const QString &text)
    {
        DBEdit *name = m_editor->DBEdit3;
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Delete);
        QTest::keyClicks(name, text);
        return QStringLiteral("ok");
    }

    QString save()
    {
        m_dialogs.clear();
        QTest::mouseClick(m_editor->BitBtn1, Qt::LeftButton);
        QStringList texts;
        for (const ScriptedDialogs::Shown &shown : m_dialogs.shown())
            texts.append(shown.text);
        return QStringLiteral("mensagens ") + texts.join(u'|').replace(u'\n', u' ');
    }

    Startup &m_startup;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TForm9> m_editor;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    QTextStream out(stdout);
    // What the start-up shows, a refusal to open among it, is told as the error.
    ScriptedDialogs startupDialogs;
    try {
        Startup startup(QStringLiteral("/opt/clinora"), app.arguments().at(1));
        Session() = {1, QStringLiteral("admin"), true};
        Workstation workstation(startup);
        out << "pronto" << Qt::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            const QString command = text.section(u' ', 0, 0);
            if (command == QLatin1String("sair"))
                break;
            QString answer;
            try {
                answer = workstation.run(command, text.section(u' ', 1));
            } catch (const Error &error) {
                answer = QStringLiteral("erro ") + error.message();
            }
            out << answer << Qt::endl;
        }
    } catch (const Error &error) {
        out << "erro " << error.message() << Qt::endl;
        return 1;
    } catch (const Startup::DatabaseUnusable &) {
        out << "erro " << startupDialogs.shown().value(0).text << Qt::endl;
        return 1;
    }
    return 0;
}
