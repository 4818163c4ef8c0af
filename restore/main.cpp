// restaura: puts the database of a backup archive back into the data folder.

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
