// A window of another process that reports the clicks it receives, for the tests that check a
// click passes through the program's own windows.
// Usage: click_probe_window <x> <y> <w> <h>
// Prints "window <id>" once shown and "click <x> <y>" (window coordinates) for every press.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

class Probe : public QWidget {
protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        std::printf("click %d %d\n", event->pos().x(), event->pos().y());
        std::fflush(stdout);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 5)
        return 2;
    Probe probe;
    probe.setWindowTitle(QStringLiteral("click probe"));
    probe.setWindowFlags(Qt::FramelessWindowHint);
    probe.setGeometry(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    probe.setStyleSheet(QStringLiteral("background: #2040c0"));
    probe.setAutoFillBackground(true);
    probe.show();
    std::printf("window %llu\n", static_cast<unsigned long long>(probe.winId()));
    std::fflush(stdout);
    return app.exec();
}
