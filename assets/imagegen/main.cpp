// Draws every image the program ships from a table of (path, kind, size, options):
// four-state button strips, nine-patch frames, icons with vector glyphs, in one dark palette.
// Usage: imagegen <table> <output folder>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cstdio>

namespace {

const QColor kWindow(28, 28, 30);
const QColor kPanel(40, 40, 44);
const QColor kBorder(62, 62, 68);
const QColor kText(235, 235, 235);
const QColor kMuted(120, 120, 120);
const QColor kAccent(33, 242, 215);
const QColor kRecord(226, 59, 64);

using Options = QMap<QString, QString>;

QColor colorOption(const Options &o, const QString &key, const QColor &fallback)
{
    const QString v = o.value(key);
    if (v.isEmpty())
        return fallback;
    if (v == QLatin1String("accent"))
        return kAccent;
    if (v == QLatin1String("record"))
        return kRecord;
    if (v == QLatin1String("text"))
        return kText;
    if (v == QLatin1String("muted"))
        return kMuted;
    return QColor(v);
}

// A glyph drawn into a square box with a pen of the given colour.
void drawGlyph(QPainter &p, const QString &glyph, const QRectF &box, const QColor &color)
{
    const qreal s = qMin(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const qreal w = qMax<qreal>(1.5, s / 10);
    QPen pen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF in = r.adjusted(s * 0.25, s * 0.25, -s * 0.25, -s * 0.25);
    auto poly = [&](std::initializer_list<QPointF> pts, bool fill) {
        QPolygonF polygon;
        for (const QPointF &pt : pts)
            polygon << QPointF(r.left() + pt.x() * s, r.top() + pt.y() * s);
        if (fill) {
            p.setBrush(color);
            p.drawPolygon(polygon);
            p.setBrush(Qt::NoBrush);
        } else {
            p.drawPolyline(polygon);
        }
    };
    if (glyph == QLatin1String("close")) {
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomLeft());
    } else if (glyph == QLatin1String("min")) {
        p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
    } else if (glyph == QLatin1String("max")) {
        p.drawRect(in);
    } else if (glyph == QLatin1String("restore")) {
        const qreal d = s * 0.1;
        p.drawRect(in.adjusted(0, d, -d, 0));
        p.drawPolyline(QPolygonF() << QPointF(in.left() + d, in.top() + d) << QPointF(in.left() + d, in.top())
                                   << QPointF(in.right(), in.top()) << QPointF(in.right(), in.bottom() - d)
                                   << QPointF(in.right() - d, in.bottom() - d));
    } else if (glyph == QLatin1String("menu")) {
        for (int i = 0; i < 3; ++i) {
            const qreal y = in.top() + in.height() * (0.15 + 0.35 * i);
            p.drawLine(QPointF(in.left(), y), QPointF(in.right(), y));
        }
    } else if (glyph == QLatin1String("plus") || glyph == QLatin1String("minus")) {
        p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
        if (glyph == QLatin1String("plus"))
            p.drawLine(QPointF(in.center().x(), in.top()), QPointF(in.center().x(), in.bottom()));
    } else if (glyph == QLatin1String("check")) {
        poly({{0.27, 0.52}, {0.43, 0.68}, {0.74, 0.34}}, false);
    } else if (glyph == QLatin1String("down")) {
        poly({{0.3, 0.4}, {0.7, 0.4}, {0.5, 0.64}}, true);
    } else if (glyph == QLatin1String("up")) {
        poly({{0.3, 0.6}, {0.7, 0.6}, {0.5, 0.36}}, true);
    } else if (glyph == QLatin1String("left")) {
        poly({{0.6, 0.3}, {0.6, 0.7}, {0.36, 0.5}}, true);
    } else if (glyph == QLatin1String("right") || glyph == QLatin1String("play")) {
        poly({{0.38, 0.28}, {0.38, 0.72}, {0.72, 0.5}}, true);
    } else if (glyph == QLatin1String("record")) {
        p.setBrush(kRecord);
        p.setPen(Qt::NoPen);
        p.drawEllipse(r.center(), s * 0.28, s * 0.28);
    } else if (glyph == QLatin1String("stop")) {
        p.setBrush(color);
        p.drawRect(in.adjusted(s * 0.03, s * 0.03, -s * 0.03, -s * 0.03));
    } else if (glyph == QLatin1String("pause")) {
        p.drawLine(QPointF(r.left() + s * 0.4, in.top()), QPointF(r.left() + s * 0.4, in.bottom()));
        p.drawLine(QPointF(r.left() + s * 0.6, in.top()), QPointF(r.left() + s * 0.6, in.bottom()));
    } else if (glyph == QLatin1String("camera")) {
        p.drawRoundedRect(QRectF(r.left() + s * 0.18, r.top() + s * 0.32, s * 0.46, s * 0.36), s * 0.06, s * 0.06);
        poly({{0.64, 0.44}, {0.82, 0.34}, {0.82, 0.66}, {0.64, 0.56}}, false);
    } else if (glyph == QLatin1String("mic")) {
        p.drawRoundedRect(QRectF(r.left() + s * 0.4, r.top() + s * 0.2, s * 0.2, s * 0.36), s * 0.1, s * 0.1);
        p.drawArc(QRectF(r.left() + s * 0.3, r.top() + s * 0.3, s * 0.4, s * 0.36), 180 * 16, 180 * 16);
        p.drawLine(QPointF(r.center().x(), r.top() + s * 0.66), QPointF(r.center().x(), r.top() + s * 0.8));
    } else if (glyph == QLatin1String("speaker")) {
        poly({{0.2, 0.4}, {0.34, 0.4}, {0.5, 0.26}, {0.5, 0.74}, {0.34, 0.6}, {0.2, 0.6}, {0.2, 0.4}}, false);
        p.drawArc(QRectF(r.left() + s * 0.4, r.top() + s * 0.34, s * 0.28, s * 0.32), -60 * 16, 120 * 16);
    } else if (glyph == QLatin1String("gear")) {
        p.drawEllipse(r.center(), s * 0.12, s * 0.12);
        p.drawEllipse(r.center(), s * 0.26, s * 0.26);
    } else if (glyph == QLatin1String("folder")) {
        poly({{0.18, 0.3}, {0.4, 0.3}, {0.46, 0.36}, {0.82, 0.36}, {0.82, 0.72}, {0.18, 0.72}, {0.18, 0.3}}, false);
    } else if (glyph == QLatin1String("screen")) {
        p.drawRect(QRectF(r.left() + s * 0.18, r.top() + s * 0.24, s * 0.64, s * 0.42));
        p.drawLine(QPointF(r.left() + s * 0.36, r.top() + s * 0.78), QPointF(r.left() + s * 0.64, r.top() + s * 0.78));
    } else if (glyph == QLatin1String("ring")) {
        p.drawEllipse(r.center(), s * 0.35, s * 0.35);
    } else if (glyph == QLatin1String("dot")) {
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(r.center(), s * 0.35, s * 0.35);
    } else if (glyph == QLatin1String("logo")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(r.adjusted(s * 0.06, s * 0.06, -s * 0.06, -s * 0.06), s * 0.22, s * 0.22);
        p.setBrush(kWindow);
        p.drawEllipse(r.center(), s * 0.26, s * 0.26);
        p.setBrush(kRecord);
        p.drawEllipse(r.center(), s * 0.14, s * 0.14);
    } else if (!glyph.isEmpty()) {
        // An unknown glyph name shows its first letter, so a missing drawing is easy to spot.
        QFont f;
        f.setPixelSize(int(s * 0.6));
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, glyph.left(1).toUpper());
    }
}

// Frame with rounded corners, a 1 px border and a soft shadow margin (nine-patch source).
QImage drawFrame(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int shadow = o.value(QStringLiteral("shadow"), QStringLiteral("0")).toInt();
    const qreal radius = o.value(QStringLiteral("radius"), QStringLiteral("6")).toDouble();
    for (int i = shadow; i > 0; --i) {
        QColor c(0, 0, 0, 40 / i);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(shadow - i, shadow - i, w - 2 * (shadow - i), h - 2 * (shadow - i)), radius + i,
                          radius + i);
    }
    const QRectF body(shadow + 0.5, shadow + 0.5, w - 2 * shadow - 1, h - 2 * shadow - 1);
    p.setPen(QPen(colorOption(o, QStringLiteral("border"), kBorder), 1));
    p.setBrush(colorOption(o, QStringLiteral("fill"), kWindow));
    p.drawRoundedRect(body, radius, radius);
    return img;
}

// Four states side by side: normal, hover, pressed, disabled.
QImage drawStrip(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int cell = w / 4;
    const QString style = o.value(QStringLiteral("style"), QStringLiteral("plain"));
    const QString glyph = o.value(QStringLiteral("glyph"));
    const QColor glyphColor = colorOption(o, QStringLiteral("color"), kText);
    for (int state = 0; state < 4; ++state) {
        const QRectF box(state * cell + 0.5, 0.5, cell - 1, h - 1);
        QColor fill;
        QColor border;
        QColor ink = glyphColor;
        if (style == QLatin1String("accent")) {
            const QColor base = colorOption(o, QStringLiteral("base"), kAccent);
            fill = state == 0 ? base.darker(115) : state == 1 ? base : state == 2 ? base.darker(140) : kPanel;
            border = fill;
            ink = state == 3 ? kMuted : QColor(20, 20, 20);
        } else if (style == QLatin1String("flat")) {
            fill = state == 0 ? QColor(0, 0, 0, 0) : state == 1 ? QColor(255, 255, 255, 28)
                 : state == 2 ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 0);
            border = QColor(0, 0, 0, 0);
            if (state == 3)
                ink = kMuted;
            if (state == 1 && glyph == QLatin1String("close"))
                fill = QColor(210, 50, 50);
        } else {
            fill = state == 0 ? kPanel : state == 1 ? kPanel.lighter(130) : state == 2 ? kWindow : kWindow;
            border = state == 1 ? kAccent : kBorder;
            if (state == 3)
                ink = kMuted;
        }
        p.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
        p.setBrush(fill);
        const qreal radius = o.value(QStringLiteral("radius"), QStringLiteral("4")).toDouble();
        p.drawRoundedRect(box, radius, radius);
        if (!glyph.isEmpty())
            drawGlyph(p, glyph, box.adjusted(cell * 0.15, h * 0.15, -cell * 0.15, -h * 0.15), ink);
    }
    return img;
}

QImage drawIcon(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawGlyph(p, o.value(QStringLiteral("glyph")), QRectF(0, 0, w, h), colorOption(o, QStringLiteral("color"), kText));
    return img;
}

QImage drawSolid(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(colorOption(o, QStringLiteral("color"), kWindow));
    return img;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: imagegen <table> <output folder>\n");
        return 2;
    }
    QFile table(QString::fromLocal8Bit(argv[1]));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fprintf(stderr, "imagegen: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QTextStream in(&table);
    int count = 0;
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QRegExp(QStringLiteral("\\s+")));
        if (fields.size() < 4) {
            fprintf(stderr, "imagegen: line %d: expected path kind width height [key=value...]\n", lineNumber);
            return 1;
        }
        Options options;
        for (int i = 4; i < fields.size(); ++i)
            options.insert(fields[i].section(QLatin1Char('='), 0, 0), fields[i].section(QLatin1Char('='), 1));
        const QString kind = fields[1];
        const int w = fields[2].toInt();
        const int h = fields[3].toInt();
        QImage image;
        if (kind == QLatin1String("frame"))
            image = drawFrame(w, h, options);
        else if (kind == QLatin1String("strip4"))
            image = drawStrip(w, h, options);
        else if (kind == QLatin1String("icon"))
            image = drawIcon(w, h, options);
        else if (kind == QLatin1String("solid"))
            image = drawSolid(w, h, options);
        else {
            fprintf(stderr, "imagegen: line %d: unknown kind %s\n", lineNumber, qPrintable(kind));
            return 1;
        }
        const QString path = out.filePath(fields[0]);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path)) {
            fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
            return 1;
        }
        ++count;
    }
    printf("imagegen: %d images\n", count);
    return 0;
}
