// Sets up a Clinora data folder for a fresh installation.

#include "data_folder_setup.h"
#include "errors.h"
#include "folders.h"
#include "sample_records.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Turns the command line into one setup run: look up the group, create the folder, add sample
// records if asked, then share it. The samples need the database to exist, and sharing comes last
// so that it covers what the earlier steps wrote. A clinora::Error from these steps is printed on
// standard error and gives exit code 1; success names the folder and gives 0.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clinora-install"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Cria a pasta de dados do Clinora."));
    parser.addHelpOption();
    const QCommandLineOption samples(
        QStringLiteral("exemplos"),
        QStringLiteral("acrescenta pacientes e consultas fictícios, para experimentar o programa"));
    parser.addOption(samples);
    const QCommandLineOption group(
        QStringLiteral("grupo"),
        QStringLiteral("entrega a pasta ao <grupo>, cujos membros a usam; os demais usuários não "
                       "têm acesso a ela"),
        QStringLiteral("grupo"));
    parser.addOption(group);
    parser.addPositionalArgument(
        QStringLiteral("pasta"),
        QStringLiteral("pasta de dados (padrão: %1)").arg(clinora::defaultDataFolder()));
    // Ends the program by itself for the help option or an unknown one, so nothing is created
    // then.
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    const QString folder = arguments.isEmpty() ? clinora::defaultDataFolder() : arguments.first();
    QTextStream err(stderr);
    try {
        // The group is looked up first, so that a mistyped name leaves no folder behind.
        const unsigned groupId = parser.isSet(group) ? clinora::groupId(parser.value(group)) : 0;
        clinora::createDataFolder(folder);
        if (parser.isSet(samples))
            clinora::addSampleRecords(folder);
        // Without the option groupId is just a filler 0, so the option is tested again, not the
        // number.
        if (parser.isSet(group))
            clinora::shareDataFolder(folder, groupId);
    } catch (const clinora::Error &error) {
        err << error.message() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "Pasta de dados criada: " << folder << Qt::endl;
    return 0;
}
