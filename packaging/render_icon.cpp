// Draws the program's scalable icon as a square PNG of a given size, for the icon theme's
// fixed-size folders: render_icon <icon.svg> <size> <output.png>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool sizeValid = false;
    const int size = arguments.value(2).toInt(&sizeValid);
    QTextStream err(stderr);
    if (arguments.size() != 4 || !sizeValid || size <= 0) {
        err << "uso: render_icon <icone.svg> <tamanho> <saida.png>" << Qt::endl;
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        err << "SVG inválido: " << arguments.at(1) << Qt::endl;
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    if (!image.save(arguments.at(3), "PNG")) {
        err << "Não foi possível gravar " << arguments.at(3) << Qt::endl;
        return 1;
    }
    return 0;
}
