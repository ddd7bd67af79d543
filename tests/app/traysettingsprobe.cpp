// Reads "x" from the window settings, then, once told on its standard input,
// stores "x" = 77 and lets the settings save as the program does (through the
// event loop). Prints what it read and "saved" at the end.
#include "globals.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("x=%s\n", qPrintable(traySettings->value(QStringLiteral("x")).toString()));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    traySettings->setValue(QStringLiteral("x"), 77);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    std::printf("x=%s saved\n", qPrintable(traySettings->value(QStringLiteral("x")).toString()));
    return 0;
}
