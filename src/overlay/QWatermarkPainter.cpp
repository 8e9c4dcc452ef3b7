/*
 * Draws an image watermark and then a text watermark into a frame held in memory.
 * OnDrawWatermarkEx brings the frame into a 32-bit format the blend can write, and drawInto runs
 * the two drawing steps. Each step works out where its copies go, gets a blend-ready
 * WatermarkLayer and passes it with the top-left corners to blendWatermarkTiles; small single
 * pictures and oversized text go through QPainter instead. Pictures, layers and rendered text are
 * kept in members between frames and rebuilt when their inputs change. These members have no lock,
 * so one instance must not draw on two threads at once.
 */
#include "overlay/QWatermarkPainter.h"

#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/WatermarkSetting.h"
#include "overlay/WatermarkLayout.h"
#include "record/base/CParallelTask.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Frames whose pixels sit in memory as blue, green, red, alpha, which the blend writes directly.
bool isBgra32(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

// One character per line: a line break goes in front of every character after the first,
// except in front of line breaks and inside a surrogate pair.
QString verticalText(QString text)
{
    // Runs from the end so that an insertion does not move the characters still to be visited:
    // "ABC" becomes "AB\nC", then "A\nB\nC". A character that follows an existing line break still
    // gets its own, so "A\nB" comes out with an empty line in between.
    for (int i = text.size() - 1; i >= 1; --i) {
        if (text.at(i) == QLatin1Char('\n') || text.at(i).isLowSurrogate())
            continue;
        text.insert(i, QLatin1Char('\n'));
    }
    return text;
}

// Beyond this many pixels the rendered text box is not kept; the text is drawn cell by cell.
qint64 textCacheLimit(const QSize &frame)
{
    // The 4LL keeps the product in 64 bits. A 1920 x 1080 frame allows 8,294,400 pixels, while 320
    // x 240 would give 307,200 and is raised to 1,048,576.
    return std::max<qint64>(4LL * frame.width() * frame.height(), 1 << 20);
}

} // namespace

double watermarkScale(const QSize &frame)
{
    // A 1920-pixel-wide frame that is fitted to a width of 480 gives 4.0. An empty fit takes the
    // 1.0 branch, which avoids dividing by zero.
    const QRect fitted = fitSizeInRect(kWatermarkPreviewBox, frame.width(), frame.height());
    return fitted.width() > 0 ? double(frame.width()) / fitted.width() : 1.0;
}

bool QWatermarkPainter::TextKey::operator==(const TextKey &other) const
{
    // The opacity is left out because it does not change where the text can reach;
    // drawTextWatermark compares it separately. A new input to the rendering has to be added here,
    // or stale text stays on the frames.
    return text == other.text && font == other.font && color == other.color && box == other.box && angle == other.angle
        && scale == other.scale && subPixel == other.subPixel && dotsPerMeterX == other.dotsPerMeterX
        && dotsPerMeterY == other.dotsPerMeterY;
}

QWatermarkPainter::QWatermarkPainter(QObject *parent)
    : QObject(parent)
    , m_parallelTask(std::make_unique<CParallelTask>(4, 0))
{
    m_parallelTask->setReuseThreads(true);
}

// Defined here, where CParallelTask is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
QWatermarkPainter::~QWatermarkPainter() = default;

void QWatermarkPainter::setPaintDevice(QImage *image)
{
    if (image)
        m_target = image;
}

void QWatermarkPainter::setScale(double scale)
{
    m_scale = scale;
}

void QWatermarkPainter::setTextSetting(WatermarkTextSetting *setting)
{
    // Only the pointer is kept and every draw reads through it, so the record must outlive the
    // draws. A null pointer leaves the earlier record in use.
    if (setting)
        m_textSetting = setting;
}

void QWatermarkPainter::setImageSetting(WatermarkImageSetting *setting)
{
    if (setting)
        m_imageSetting = setting;
}

void QWatermarkPainter::setBackgroundImage(QImage image)
{
    // A deep copy, so later writes to the caller's pixels do not show up in the background.
    m_backgroundImage = image.copy();
}

void QWatermarkPainter::setClearBeforeDraw(bool clear)
{
    m_clearBeforeDraw = clear;
}

bool QWatermarkPainter::decodeSource(const QString &path)
{
    // Stored before decoding, so that derivedPicture can tell a file that has already failed from
    // a new path.
    m_cachedImagePath = path;
    QImage image;
    if (!image.load(path)) {
        // A file whose name does not match its content: decode by the content alone.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            image.loadFromData(file.readAll());
    }
    if (image.isNull())
        writeLog("The watermark picture \"%s\" cannot be decoded; the frames go without it.", qUtf8Printable(path));
    // Assigned on failure too: the null image replaces the previous picture, which would otherwise
    // be drawn under the new path.
    m_sourceImage = image;
    return !image.isNull();
}

QWatermarkPainter::Picture QWatermarkPainter::transformSource(double factor, const WatermarkImageSetting &setting) const
{
    Picture picture;
    // Rounded to the nearest pixel: 333 pixels at factor 0.5 give 167. These two sizes stay those
    // of the unrotated picture, and the layout uses them for spacing and alignment.
    picture.sw = int(m_sourceImage.width() * factor + 0.5);
    picture.sh = int(m_sourceImage.height() * factor + 0.5);
    if (m_sourceImage.isNull() || picture.sw < 1 || picture.sh < 1)
        return Picture();
    QImage image = m_sourceImage.scaled(picture.sw, picture.sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Mirroring comes before rotation; the other way round, the picture would lean to the opposite
    // side.
    if (setting.bMirrorH || setting.bMirrorV)
        image = image.mirrored(setting.bMirrorH, setting.bMirrorV);
    if (setting.setting.angle % 360 != 0)
        image = image.transformed(QTransform().rotate(setting.setting.angle), Qt::SmoothTransformation);
    picture.image = image;
    return picture;
}

// Fixes path, scale, mirroring and angle into one picture that drawImageWatermark prefers over a
// derived one, so a change to any of these needs another call. Opacity, position and tiling are
// still read on each draw. The setting and the scale must be set first: a scale of 2.0 with dScale
// 50 gives the factor 1.0.
bool QWatermarkPainter::loadWatermarkImage()
{
    if (!m_imageSetting || m_imageSetting->strImagePath.isEmpty() || !QFileInfo::exists(m_imageSetting->strImagePath))
        return false;
    m_preparedImage.reset();
    decodeSource(m_imageSetting->strImagePath);
    const Picture picture = transformSource(m_scale * m_imageSetting->dScale / 100.0, *m_imageSetting);
    if (picture.image.isNull()) {
        m_preparedValid = false;
        return false;
    }
    m_preparedImage = std::make_unique<QImage>(picture.image);
    m_preparedWidth = picture.sw;
    m_preparedHeight = picture.sh;
    m_preparedValid = true;
    return true;
}

const QWatermarkPainter::Picture *QWatermarkPainter::derivedPicture(const WatermarkImageSetting &setting)
{
    // A picture that has decoded is not read from disk again while its path stays the same.
    if (m_cachedImagePath != setting.strImagePath || m_sourceImage.isNull()) {
        // A file that failed to decode is tried again only when it changes.
        const QFileInfo info(setting.strImagePath);
        const bool retry = m_cachedImagePath != setting.strImagePath || info.lastModified() != m_failedModified;
        if (!retry)
            return nullptr;
        if (!decodeSource(setting.strImagePath)) {
            // Remembering the file time spares the following frames another attempt at the same
            // unreadable file.
            m_failedModified = info.lastModified();
            return nullptr;
        }
    }
    const double factor = m_scale * setting.dScale / 100.0;
    DerivedPicture &cached = m_derived;
    // The source's cacheKey changes with every new decode, so a reloaded picture is transformed
    // again even if all settings match. The returned pointer refers to m_derived and holds only
    // until the next rebuild.
    if (cached.picture.image.isNull() || cached.sourceKey != m_sourceImage.cacheKey() || cached.factor != factor
        || cached.mirrorH != setting.bMirrorH || cached.mirrorV != setting.bMirrorV
        || cached.angle != setting.setting.angle) {
        cached.sourceKey = m_sourceImage.cacheKey();
        cached.factor = factor;
        cached.mirrorH = setting.bMirrorH;
        cached.mirrorV = setting.bMirrorV;
        cached.angle = setting.setting.angle;
        cached.picture = transformSource(factor, setting);
    }
    return cached.picture.image.isNull() ? nullptr : &cached.picture;
}

const WatermarkLayer &QWatermarkPainter::imageLayer(const Picture &picture, int alpha, bool needsBlend)
{
    ImageLayer &cached = m_imageLayer;
    // WatermarkLayer multiplies the opacity into its pixels, so a new opacity needs a new layer.
    // The reference returned is to the member and shows the new content after a rebuild.
    if (cached.layer.isNull() || cached.pictureKey != picture.image.cacheKey() || cached.alpha != alpha
        || cached.needsBlend != needsBlend) {
        cached.pictureKey = picture.image.cacheKey();
        cached.alpha = alpha;
        cached.needsBlend = needsBlend;
        cached.layer = WatermarkLayer(picture.image, alpha, needsBlend);
    }
    return cached.layer;
}

void QWatermarkPainter::drawImageWatermark(QImage &target)
{
    const WatermarkImageSetting &setting = *m_imageSetting;
    // Checked on every frame, so a picture deleted during a recording leaves the next frame.
    if (setting.strImagePath.isEmpty() || !QFileInfo::exists(setting.strImagePath))
        return;
    Picture prepared;
    const Picture *picture = nullptr;
    if (m_preparedValid && m_preparedImage && !m_preparedImage->isNull()) {
        // Copying a QImage shares its pixels and its cacheKey, so imageLayer recognises the
        // prepared picture from frame to frame.
        prepared = Picture { *m_preparedImage, m_preparedWidth, m_preparedHeight };
        picture = &prepared;
    } else {
        picture = derivedPicture(setting);
    }
    if (!picture)
        return;
    const int pw = picture->image.width();
    const int ph = picture->image.height();
    const int alpha = setting.setting.alpha;
    // Slanted rotation leaves transparent corners even on an opaque picture, so any rotation asks
    // for blending. Without blending, the layer copies whole rows.
    const bool needsBlend = picture->image.hasAlphaChannel() || alpha != 255 || setting.setting.angle % 360 != 0;
    m_corners.clear();
    if (setting.bTiled) {
        // The gap lies on both sides of a tile, hence twice: a width of 200 with a space of 10 at
        // scale 2.0 steps by 240. The unrotated size keeps the spacing the same at every angle.
        const int stepX = int(picture->sw + 2 * setting.nTileSpace * m_scale + 0.5);
        const int stepY = int(picture->sh + 2 * setting.nTileSpace * m_scale + 0.5);
        for (const QPoint &centre : watermarkTileCentres(target.size(), stepX, stepY, setting.nTileStaggered))
            m_corners.emplace_back(centre.x() - pw / 2, centre.y() - ph / 2);
    } else {
        const QPointF centre = watermarkCentre(
            setting.nAlign, target.size(), picture->sw / 2, picture->sh / 2, setting.dPosX, setting.dPosY);
        const int cx = int(centre.x());
        const int cy = int(centre.y());
        // One short side is enough: 300 x 40 is painted here, 41 x 41 is blended. The layer is
        // bypassed, so the painter has to apply the opacity itself.
        if (picture->sw <= 40 || picture->sh <= 40) {
            // A small picture is not worth the pool.
            QPainter painter(&target);
            painter.setOpacity(alpha / 255.0);
            painter.translate(cx, cy);
            painter.drawImage(-(pw / 2), -(ph / 2), picture->image);
            return;
        }
        const QRect box(cx - pw / 2, cy - ph / 2, pw, ph);
        if (!box.intersects(target.rect()))
            return;
        m_corners.push_back(box.topLeft());
    }
    blendWatermarkTiles(*m_parallelTask, imageLayer(*picture, alpha, needsBlend), m_corners, target);
}

void QWatermarkPainter::drawTextWatermark(QImage &target)
{
    const WatermarkTextSetting &setting = *m_textSetting;
    if (setting.strText.isEmpty())
        return;
    // The point size is kept within 1 to 1000 and the box scaled to match; the settings record
    // itself stays as the editor left it (it may be drawn from the webcam thread).
    double scaleX = setting.dScaleX;
    double scaleY = setting.dScaleY;
    double pointSize = scaleX * setting.dPointSize / 100.0;
    // When the point size hits a limit, the box takes the percentage that leads to that limit. 500
    // points at 300 percent would be 1500, so the font gets 1000 and the box 200 percent; 12
    // points at 5 percent become 1 point and about 8.33 percent.
    if (pointSize < 1.0) {
        pointSize = 1.0;
        if (setting.dPointSize > 0.0)
            scaleX = scaleY = 100.0 / setting.dPointSize;
    } else if (pointSize > 1000.0) {
        pointSize = 1000.0;
        scaleX = scaleY = 100000.0 / setting.dPointSize;
    }
    TextKey key;
    key.font = QFont();
    key.font.setFamily(setting.strFontName);
    key.font.setPointSizeF(pointSize);
    key.font.setWeight(setting.setting.bold ? 75 : 50);
    key.font.setItalic(setting.setting.italic != 0);
    key.font.setUnderline(setting.setting.underline != 0);
    key.font.setStrikeOut(setting.setting.strikeout != 0);
    key.text = setting.bVertically ? verticalText(setting.strText) : setting.strText;
    key.color = setting.colorText.rgba();
    key.angle = setting.nAngle;
    key.scale = m_scale;
    // Point sizes turn into pixels through the device resolution, so the off-screen box takes over
    // the frame's values to match its text size.
    key.dotsPerMeterX = target.dotsPerMeterX();
    key.dotsPerMeterY = target.dotsPerMeterY();

    // The box in preview pixels and its size in frame pixels.
    const int bw = std::max(0, int((setting.nWidth + 2 * setting.nMarginH) * scaleX / 100.0));
    const int bh = std::max(0, int(setting.nHeight * scaleY / 100.0));
    const int tw = int(bw * m_scale + 0.5);
    const int th = int(bh * m_scale + 0.5);
    // Centres the box on the origin with whole-number corners, so that rotation turns about the
    // cell centre: width 100 starts at -50, width 101 at -51.
    key.box = QRectF(int(-(bw * 0.5 + 0.5)), int(-(bh * 0.5 + 0.5)), bw, bh);

    std::vector<QPointF> centres;
    if (setting.bTiled) {
        const int stepX = int(tw + 2 * setting.nTileSpace * m_scale);
        const int stepY = int(th + 2 * setting.nTileSpace * m_scale);
        for (const QPoint &centre : watermarkTileCentres(target.size(), stepX, stepY, setting.nTileStaggered))
            centres.emplace_back(centre);
    } else {
        centres.push_back(watermarkCentre(
            setting.nAlign, target.size(), int(tw * 0.5 + 0.5), int(th * 0.5 + 0.5), setting.dPosX, setting.dPosY));
    }
    if (centres.empty())
        return;
    // Every cell centre has the same fraction (tiled ones have none), so one rendering serves all.
    const QPointF whole(std::floor(centres.front().x()), std::floor(centres.front().y()));
    // Floor keeps the fraction from 0 up to 1 for negative centres too: -3.75 splits into -4 and
    // 0.25.
    key.subPixel = centres.front() - whole;

    TextLayer &cached = m_textLayer;
    if (!(cached.key == key)) {
        // The painter clips the text to its box, so the rotated box (and a pixel or two of
        // antialiased edge) is all it can reach.
        QTransform transform;
        // Must apply the same shift, rotation and scale in the same order as the painter below, or
        // the extent would not cover the text.
        transform.translate(key.subPixel.x(), key.subPixel.y());
        transform.rotate(key.angle);
        transform.scale(key.scale, key.scale);
        const QRectF reach = transform.mapRect(key.box).adjusted(-2, -2, 2, 2);
        const int left = int(std::floor(reach.left()));
        const int top = int(std::floor(reach.top()));
        cached.key = key;
        cached.extent = QRect(left, top, int(std::ceil(reach.right())) - left, int(std::ceil(reach.bottom())) - top);
        cached.rendered = QRect();
        cached.layer = WatermarkLayer();
    }

    // Only the part of the box that some cell shows inside the frame is rendered.
    QRect needed;
    // Moves the frame into each cell's own coordinates. With a centre at x = 50 the frame starts
    // at -50, so an extent from -100 to 99 is cut to -50 to 99. The union serves all cells with
    // one rendering.
    for (const QPointF &centre : centres) {
        const QPoint cell(int(std::floor(centre.x())), int(std::floor(centre.y())));
        needed |= cached.extent & target.rect().translated(-cell);
    }
    if (needed.isEmpty())
        return;
    const int alpha = setting.setting.alpha;
    // A single cell never needs more than the frame's own area, so only the union over several
    // cells can pass the limit.
    if (qint64(needed.width()) * needed.height() > textCacheLimit(target.size())) {
        paintTextCells(target, key, alpha, centres);
        return;
    }
    // The text without opacity is not kept, so a change of opacity alone also renders it again.
    if (cached.layer.isNull() || cached.rendered != needed || cached.alpha != alpha) {
        QImage box(needed.size(), QImage::Format_ARGB32_Premultiplied);
        box.setDotsPerMeterX(key.dotsPerMeterX);
        box.setDotsPerMeterY(key.dotsPerMeterY);
        // A new QImage has uninitialised pixels, which would otherwise show around the letters.
        box.fill(Qt::transparent);
        QPainter painter(&box);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(QColor::fromRgba(key.color));
        painter.setFont(key.font);
        // Puts the cell centre at its place inside the cut-out: with needed.left() at -50 and a
        // fraction of 0.25, it lands at x = 50.25.
        painter.translate(key.subPixel.x() - needed.left(), key.subPixel.y() - needed.top());
        painter.rotate(key.angle);
        painter.scale(key.scale, key.scale);
        painter.drawText(key.box, Qt::AlignCenter, key.text);
        painter.end();
        cached.rendered = needed;
        cached.alpha = alpha;
        cached.layer = WatermarkLayer(box, alpha, true);
    }
    // Adds the cut-out's offset to each whole centre: 50 and -50 give column 0. The fraction is
    // already in the rendering and must not be added again.
    m_corners.clear();
    for (const QPointF &centre : centres)
        m_corners.emplace_back(int(std::floor(centre.x())) + needed.left(), int(std::floor(centre.y())) + needed.top());
    blendWatermarkTiles(*m_parallelTask, cached.layer, m_corners, target);
}

void QWatermarkPainter::paintTextCells(
    QImage &target, const TextKey &key, int alpha, const std::vector<QPointF> &centres)
{
    QPainter painter(&target);
    painter.setOpacity(alpha / 255.0);
    painter.setPen(QColor::fromRgba(key.color));
    painter.setFont(key.font);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QPointF &centre : centres) {
        // Without the reset, each cell's shift, rotation and scale would pile up on those of the
        // cell before.
        painter.resetTransform();
        painter.translate(centre);
        painter.rotate(key.angle);
        painter.scale(key.scale, key.scale);
        painter.drawText(key.box, Qt::AlignCenter, key.text);
    }
}

void QWatermarkPainter::drawInto(QImage &target)
{
    if (m_clearBeforeDraw) {
        QPainter painter(&target);
        // Source mode replaces the pixels, alpha included, instead of blending the background over
        // the previous frame.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, m_backgroundImage);
    }
    // The picture goes first, so the text lies on top where they overlap.
    if (m_imageSetting)
        drawImageWatermark(target);
    if (m_textSetting)
        drawTextWatermark(target);
}

bool QWatermarkPainter::OnDrawWatermarkEx()
{
    if (!m_target || (!m_textSetting && !m_imageSetting))
        return false;
    if (m_target->isNull())
        return true;
    // blendWatermarkTiles checks only for 32 bits a pixel, not for the channel order, so the
    // format has to be settled here.
    if (isBgra32(m_target->format())) {
        drawInto(*m_target);
    } else {
        // The blend writes four bytes a pixel in blue, green, red, alpha order: draw into such a
        // copy and hand the result back in the frame's own format.
        QImage work = m_target->convertToFormat(QImage::Format_ARGB32);
        // The frame object then receives a new pixel buffer, so pointers into its pixels taken
        // before the draw do not see the result.
        drawInto(work);
        *m_target = work.convertToFormat(m_target->format());
    }
    return true;
}
