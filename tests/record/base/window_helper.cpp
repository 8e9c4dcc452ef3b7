// Shows top-level windows for the window tests, from arguments "title:x,y,w,h[:kind]" where kind
// is "tool" (a utility window), "through" (the pointer passes through it) or "bare" (no frame). Prints "ready" once
// every window is exposed, then runs until killed.
#include <QApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<QWidget *> windows;
    const QRegularExpression pattern(QStringLiteral("^(.+):(-?\\d+),(-?\\d+),(\\d+),(\\d+)(?::(\\w+))?$"));
    for (const QString &arg : app.arguments().mid(1)) {
        const QRegularExpressionMatch m = pattern.match(arg);
        if (!m.hasMatch()) {
            std::fprintf(stderr, "bad window: %s\n", qPrintable(arg));
            return 2;
        }
        auto *w = new QWidget;
        w->setWindowTitle(m.captured(1));
        if (m.captured(6) == QLatin1String("tool"))
            w->setWindowFlag(Qt::Tool);
        else if (m.captured(6) == QLatin1String("through"))
            w->setWindowFlag(Qt::WindowTransparentForInput);
        else if (m.captured(6) == QLatin1String("bare"))
            w->setWindowFlag(Qt::FramelessWindowHint);
        w->setGeometry(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
        w->show();
        windows.append(w);
    }
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QWidget *w : qAsConst(windows)) {
            if (!w->windowHandle() || !w->windowHandle()->isExposed())
                return;
        }
        poll->stop();
        std::printf("ready\n");
        std::fflush(stdout);
    });
    poll->start(20);
    return app.exec();
}
