// restaura: puts the register of a backup archive back into the data folder, or into the server
// database the data folder works on.

#include "application_setup.h"
#include "restore_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    clinora::setUpApplication(app, QStringLiteral("Restaura"));
    clinora::restore::TForm1 form;
    form.show();
    return app.exec();
}
