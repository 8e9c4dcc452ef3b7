// Plain-coloured windows of another process for the window picker's tests.
// Usage: picker_helper_window "<title>:<x>,<y>,<w>,<h>:<colour>" ...
// Prints "window <title> <id>" once each is shown; reads "colour <title> <colour>" lines on
// standard input, repaints that window and answers "coloured <title>" once the X server has it.
#include <QApplication>
#include <QMap>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMap<QString, QWidget *> windows;
    for (const QString &spec : app.arguments().mid(1)) {
        const QStringList parts = spec.split(QLatin1Char(':'));
        const QStringList g = parts.value(1).split(QLatin1Char(','));
        if (parts.size() < 3 || g.size() != 4)
            return 2;
        auto *w = new QWidget;
        w->setWindowTitle(parts.at(0));
        w->setGeometry(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
        w->setStyleSheet(QStringLiteral("background: %1").arg(parts.at(2)));
        w->setAutoFillBackground(true);
        w->show();
        windows.insert(parts.at(0), w);
        std::printf("window %s %llu\n", qPrintable(parts.at(0)), static_cast<unsigned long long>(w->winId()));
    }
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) {
            app.quit();
            return;
        }
        const QStringList words = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '));
        if (words.size() == 3 && words[0] == QLatin1String("colour") && windows.contains(words[1])) {
            windows[words[1]]->setStyleSheet(QStringLiteral("background: %1").arg(words[2]));
            windows[words[1]]->repaint();
            // The answer means the X server holds the new look.
            QGuiApplication::sync();
            std::printf("coloured %s\n", qPrintable(words[1]));
            std::fflush(stdout);
        }
    });
    return app.exec();
}
