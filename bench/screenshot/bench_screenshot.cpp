// The screenshot dialog at 1920x1080 over a frozen picture holding 500 annotations of every kind
// (lines, rectangles, ellipses, arrows, tags, texts, 50-point pen and highlighter strokes and ten
// erasers spread among them, so most items are clipped by younger erasers). Measures:
//   - a full repaint of the canvas (limit 16 ms),
//   - a repaint per mouse move while one more rectangle is dragged (limit 8 ms),
//   - composeImage, the saved picture (limit 0.5 s).
// Prints median, 99th percentile and worst in milliseconds of wall time and of the GUI thread's
// CPU time (the fairer figure on a loaded machine; the limits apply to it). Needs a 1920x1080
// screen (the harness's Xvfb): composeImage scales by the screen's size.
#include "screenshot/QLVGraphicsPaintObject.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/QScreenToolBoxCtr.h"
#include "screenshot/ui/QLVScreenDrawView.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "screenshot/ui/QLVScreenShotDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kItems = 500;
constexpr int kErasers = 10;
constexpr int kStrokePoints = 50;

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall and CPU milliseconds of each run of a step.
struct Samples {
    std::vector<double> wall, cpu;
    template <class Step> void time(Step step)
    {
        QElapsedTimer clock;
        const double cpuStart = threadCpuMs();
        clock.start();
        step();
        wall.push_back(clock.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
};

struct Figures {
    double median, p99, worst;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    return { ms[n / 2], ms[std::min(n - 1, size_t(n * 0.99))], ms.back() };
}

bool print(const char *what, const Samples &samples, double limit)
{
    const Figures w = figures(samples.wall);
    const Figures c = figures(samples.cpu);
    const bool ok = c.median <= limit;
    std::printf("%s (limit %.1f ms)%s\n", what, limit, ok ? "" : "  OVER");
    std::printf("  wall: n=%-4zu median %8.3f ms  p99 %8.3f ms  worst %8.3f ms\n", samples.wall.size(), w.median, w.p99,
        w.worst);
    std::printf("  CPU:  n=%-4zu median %8.3f ms  p99 %8.3f ms  worst %8.3f ms\n", samples.cpu.size(), c.median, c.p99,
        c.worst);
    return ok;
}

QImage frozenPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kWidth, kHeight);
    gradient.setColorAt(0, QColor(30, 60, 90));
    gradient.setColorAt(1, QColor(200, 180, 120));
    painter.fillRect(image.rect(), gradient);
    return image;
}

QPainterPath stroke(QRandomGenerator &random)
{
    QPointF at(random.bounded(kWidth - 200) + 100, random.bounded(kHeight - 200) + 100);
    QPainterPath path(at);
    for (int i = 1; i < kStrokePoints; ++i) {
        at += QPointF(random.bounded(21) - 10, random.bounded(21) - 10);
        path.lineTo(at);
    }
    return path;
}

GraphicsItemState annotation(int index, QRandomGenerator &random)
{
    static const int kinds[] = { ScreenDrawItemType::Line, ScreenDrawItemType::Rect, ScreenDrawItemType::Path,
        ScreenDrawItemType::Ellipse, ScreenDrawItemType::Text, ScreenDrawItemType::Arrow, ScreenDrawItemType::SortTag,
        ScreenDrawItemType::Marker };
    GraphicsItemState state;
    // Every 50th item is an eraser, so each eraser is younger than a tenth of the items.
    state.type = index % (kItems / kErasers) == kItems / kErasers - 1 ? ScreenDrawItemType::Eraser : kinds[index % 8];
    state.id = 1000 + index;
    const QPointF corner(random.bounded(kWidth - 300), random.bounded(kHeight - 200));
    const QSizeF size(40 + random.bounded(200), 30 + random.bounded(150));
    state.shapeRect = QRectF(corner, size);
    state.line = QLineF(corner, corner + QPointF(size.width(), size.height()));
    state.path = stroke(random);
    state.point = corner;
    state.value = state.type == ScreenDrawItemType::Text ? QVariant(QStringLiteral("Note %1").arg(index))
                                                         : QVariant(index % 30 + 1);
    QScreenToolBoxCtr::styleFromPro(state.style, ScreenDrawPro(), state.type);
    return state;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLVScreenShotDlg dialog;
    dialog.setGeometry(0, 0, kWidth, kHeight);
    dialog.setScreenImage(frozenPicture());
    dialog.show();
    dialog.selectRegion(QRect(0, 0, kWidth, kHeight));
    QLVScreenDrawScene *scene = dialog.canvas()->scene();
    QRandomGenerator random(42);
    for (int i = 0; i < kItems; ++i)
        scene->restoreItem(annotation(i, random), false);
    scene->updateItemCount();
    QWidget *viewport = dialog.canvas()->view()->viewport();
    app.processEvents();
    std::printf("screenshot canvas %dx%d, %d annotations (%d erasers, %d-point strokes), platform %s\n", kWidth,
        kHeight, kItems, kErasers, kStrokePoints, qPrintable(QGuiApplication::platformName()));

    bool ok = true;
    Samples repaint;
    for (int i = 0; i < 40; ++i)
        repaint.time([&] { viewport->repaint(); });
    ok &= print("full repaint", repaint, 16);

    // One more rectangle dragged across the screen: the move, then the repaint it causes.
    Samples moves;
    scene->setCurrentTool(ScreenDrawItemType::Rect);
    GraphicsItemState dragged = annotation(0, random);
    dragged.type = ScreenDrawItemType::Rect;
    dragged.id = 100000;
    dragged.shapeRect = QRectF(300, 300, 1, 1);
    QGraphicsItem *rect = scene->restoreItem(dragged, true);
    QLVGraphicsPaintObject *drawing = paintObjectOf(rect);
    drawing->updateStartPoint(QPointF(300, 300));
    drawing->setDrawing(true);
    for (int i = 1; i <= 200; ++i) {
        moves.time([&] {
            drawing->updateMovePoint(QPointF(300 + i * 5, 300 + i * 3));
            app.processEvents();
        });
    }
    drawing->setDrawing(false);
    ok &= print("repaint per move while dragging a rectangle", moves, 8);

    Samples compose;
    for (int i = 0; i < 10; ++i) {
        QImage out;
        compose.time([&] { dialog.composeImage(out); });
        if (out.size() != QSize(kWidth, kHeight)) {
            std::printf("composeImage gave %dx%d\n", out.width(), out.height());
            return 1;
        }
    }
    ok &= print("composeImage", compose, 500);
    return ok ? 0 : 2;
}
