// Reads the window's place from the window settings, then, once told on its
// standard input, moves it to x = 77 and saves as the program does after a
// place settles. Prints what it read ("x=" alone when nothing was) and
// "saved" at the end.
#include "settings/windowsettings.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QByteArray shownX(const WindowSettings &settings)
{
    const auto place = settings.position();
    return place ? QByteArray::number(place->x()) : QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    WindowSettings settings;
    std::printf("x=%s\n", shownX(settings).constData());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    settings.setPosition(QPoint(77, 6));
    settings.sync();
    std::printf("x=%s saved\n", shownX(settings).constData());
    return 0;
}
