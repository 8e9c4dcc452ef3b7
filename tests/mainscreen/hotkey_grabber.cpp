// Another X client holding a key: grabs the key symbol given (decimal) on the root window, prints
// "grabbed" or "failed" and keeps the grab until its standard input closes.
#include "platform/GlobalKeyGrab.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const quint32 keysym = argc > 1 ? quint32(QByteArray(argv[1]).toUInt()) : 0;
    QVector<GlobalKeyPair> pairs;
    const bool grabbed = grabGlobalKey(keysym, 0, &pairs) == GlobalKeyGrabResult::Grabbed;
    std::printf("%s\n", grabbed ? "grabbed" : "failed");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return grabbed ? app.exec() : 1;
}
