// Sets up a Clinora data folder for a fresh installation.

#include "data_folder_setup.h"
#include "errors.h"
#include "folders.h"
#include "sample_records.h"
#include "server_setup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Builds the data folder in one of three ways, then adds the sample records and the group's access
// where asked for. A clinora::Error from any step ends the run with its message on stderr and exit
// code 1; otherwise the folder's path goes to stdout and the code is 0.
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
    const QCommandLineOption server(
        QStringLiteral("servidor"),
        QStringLiteral("guarda o cadastro no banco de dados PostgreSQL da <conexão> (por exemplo "
                       "\"host=servidor dbname=clinora user=clinora\"; a senha fica no arquivo "
                       ".pgpass): cria nele as tabelas, se estiver vazio, e grava servidor.cfg na "
                       "pasta de dados"),
        QStringLiteral("conexão"));
    parser.addOption(server);
    const QCommandLineOption import(
        QStringLiteral("importar"),
        QStringLiteral("com --servidor: leva para o banco de dados, que deve estar vazio, o "
                       "cadastro e os arquivos de exames da pasta de dados de um computador só "
                       "<pasta>"),
        QStringLiteral("pasta"));
    parser.addOption(import);
    parser.addPositionalArgument(
        QStringLiteral("pasta"),
        QStringLiteral("pasta de dados (padrão: %1)").arg(clinora::defaultDataFolder()));
    // process() itself ends the program for --help or an unknown option, so the code below runs
    // with a command line that parsed.
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    const QString folder = arguments.isEmpty() ? clinora::defaultDataFolder() : arguments.first();
    QTextStream err(stderr);
    try {
        // The group is looked up first, so that a mistyped name leaves no folder behind.
        const unsigned groupId = parser.isSet(group) ? clinora::groupId(parser.value(group)) : 0;
        // The option combinations are checked before any step that writes, so a refused
        // combination leaves neither a folder nor tables behind.
        if (parser.isSet(import) && !parser.isSet(server))
            throw clinora::Error(QStringLiteral("--importar só vale junto com --servidor."));
        // Made-up patients would be mixed into the clinic's real register.
        if (parser.isSet(import) && parser.isSet(samples))
            throw clinora::Error(QStringLiteral("--exemplos não vale junto com --importar."));
        // The import has to be tested first: it requires --servidor as well, so the next branch
        // would also match and would set the folder up without bringing the register over.
        if (parser.isSet(import))
            clinora::importDataFolder(parser.value(import), folder, parser.value(server));
        else if (parser.isSet(server))
            clinora::createServerDataFolder(folder, parser.value(server));
        else
            clinora::createDataFolder(folder);
        // addSampleRecords receives just the folder and finds the database from it, so the folder
        // must already be set up by one of the branches above.
        if (parser.isSet(samples))
            clinora::addSampleRecords(folder);
        // Access is handed over last, when the files written by the steps above exist. groupId is
        // 0 when no group was given, and this test keeps that 0 from being used.
        if (parser.isSet(group))
            clinora::shareDataFolder(folder, groupId);
    } catch (const clinora::Error &error) {
        err << error.message() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "Pasta de dados criada: " << folder << Qt::endl;
    return 0;
}
