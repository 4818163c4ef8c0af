/*
 * Starts the program on its own folder and the default data folder.
 */
#include "folders.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return clinora::runClinodesk(app, clinora::runningProgramFolder(),
                                 clinora::defaultDataFolder());
}
