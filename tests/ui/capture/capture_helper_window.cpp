// A window of another process for the area selector's tests: shown at the given geometry, it
// prints "window <id>" once exposed and "press <x> <y>" (global) for every mouse press.
// With "child" it also holds a native child window at (50, 40), 120 x 80, and prints "child <id>".
// Usage: capture_helper_window x y width height [frameless|framed] [child]
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

class HelperWindow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        std::printf("press %d %d\n", event->globalPos().x(), event->globalPos().y());
        std::fflush(stdout);
    }
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        std::printf("window %llu\n", static_cast<unsigned long long>(winId()));
        std::fflush(stdout);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    HelperWindow window;
    if (args.size() > 5 && args.at(5) == QLatin1String("frameless"))
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("capture helper"));
    window.setStyleSheet(QStringLiteral("background: #408040"));
    window.setAutoFillBackground(true);
    window.setGeometry(args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt(), args.at(4).toInt());
    if (args.size() > 6 && args.at(6) == QLatin1String("child")) {
        auto *child = new QWidget(&window);
        child->setAttribute(Qt::WA_NativeWindow);
        child->setGeometry(50, 40, 120, 80);
        child->setStyleSheet(QStringLiteral("background: #804040"));
        child->setAutoFillBackground(true);
        std::printf("child %llu\n", static_cast<unsigned long long>(child->winId()));
        std::fflush(stdout);
    }
    window.show();
    return app.exec();
}
