// What the toolkit's tests share: the staged skin images, a strip of four known colours whose
// drawn frame can be read back, and the colours the menu skin gives.
#pragma once

#include "ui/style/QLVMenu.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QString>
#include <QWidget>

namespace skintest {

// The stand-in for Tahoma at 12 px, the size the skins are drawn for.
inline QFont tahoma12()
{
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    return font;
}

inline QString image(const QString &relative)
{
    return QStringLiteral(VIDORRA_STAGE_DIR "/image/") + relative;
}

// Red, green, blue and yellow frames side by side; the last frame takes any odd columns.
inline QImage fourColourStrip(int width, int height)
{
    QImage strip(width, height, QImage::Format_ARGB32);
    const QColor colours[4] = { Qt::red, Qt::green, Qt::blue, Qt::yellow };
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            strip.setPixelColor(x, y, colours[qMin(3, x / qMax(1, width / 4))]);
    return strip;
}

// The widget's centre pixel as it paints itself.
inline QColor centreColour(QWidget *widget)
{
    return widget->grab().toImage().pixelColor(widget->width() / 2, widget->height() / 2);
}

// The colours the menu skin gives.
inline void skinMenu(QLVMenu *menu, int itemHeight)
{
    menu->setPanelWidth(1);
    menu->setFrameColor(QColor(102, 102, 102));
    menu->setEmptyAreaColor(QColor(49, 49, 49));
    menu->setItemBackgroundColor(QColor(49, 49, 49));
    menu->setTextColor(Qt::white);
    menu->setSelectedBackgroundColor(QColor(24, 24, 24));
    menu->setDisabledTextColor(QColor(102, 102, 102));
    menu->setDisabledBackgroundColor(QColor(49, 49, 49));
    menu->setSeparatorColor(QColor(102, 102, 102));
    menu->setItemHeight(itemHeight);
}

} // namespace skintest
