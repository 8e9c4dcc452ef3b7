// Prints the analytics client id this installation sends, so a test can compare two runs.
#include "app/base/MachineIdentifier.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%s\n", analyticsClientId(QStringLiteral("361")).toUtf8().constData());
    return 0;
}
