// Drawing, text and shell helpers shared by every skinned window and control. The path and
// folder functions and CAppInfo live in app/base (AppPaths.h, CAppInfo.h).
#pragma once

#include <QPainterPath>
#include <QRect>
#include <QString>

class QFont;
class QImage;
class QPainter;
class QPixmap;

// Draws the source rect of the picture stretched into the target rect. Each sets the painter's
// smooth pixmap transformation hint and leaves it set.
void drawPixmapSmooth(QPainter *painter, const QRect &target, const QRect &source, const QPixmap &pixmap);
void drawImageSmooth(QPainter *painter, const QRect &target, const QRect &source, const QImage &image);

// Draws the whole image into the target: as nine patches whose corners are a third of the
// smaller of target and image (cropped, never scaled), or stretched whole.
void drawImageNinePatch(QPainter *painter, const QRect &target, const QImage &image, bool ninePatch);

// A rounded rectangle of quadratic corners; the radius is capped at half the shorter side.
QPainterPath roundedRectPath(double x, double y, double width, double height, double radius);

// The text with line feeds inserted so that every line fits the width in the font; a word
// wider than the width is broken inside the word.
QString wrapText(const QString &text, const QFont &font, int maxWidth);

// True when the two values differ by less than 1e-6.
bool fuzzyEqual(double a, double b);

// Opens the file manager on the folder holding the file, with the file selected
// (org.freedesktop.FileManager1 over D-Bus); without that service, or when it refuses, opens the
// folder with xdg-open. When that fails too, a message box gives the file's path. Returns false
// only when the file does not exist; the rest is learnt in the event loop.
bool showFileInExplorer(const QByteArray &utf8Path);
