// The preview player's edit settings: crop, rotation and output size, the three watermarks, the
// picture values, sound levels and bands, the layer, the subtitle style and the track choice, and
// the snapshot of the frame on show.
#include "media/ui/LVPlayerManager.h"

#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "media/LVInfoClass.h"
#include "media/LVPlayerClass.h"

#include <QImage>

#include <numeric>

namespace {

// Limits the rectangle at the right and bottom edges. The corner goes first because the sides are
// limited by what it leaves: x 0.75 and width 0.5 give width 0.25, and an x of 1.2 becomes 1 with
// width 0.
void clampRect(VEFrameRect *rect)
{
    if (rect->x >= 1)
        rect->x = 1;
    if (rect->y >= 1)
        rect->y = 1;
    if (rect->width >= 1 - rect->x)
        rect->width = 1 - rect->x;
    if (rect->height >= 1 - rect->y)
        rect->height = 1 - rect->y;
}

bool turnedSideways(int rotation)
{
    return rotation % 180 != 0;
}

QSize sidewaysIf(bool swap, int width, int height)
{
    return swap ? QSize(height, width) : QSize(width, height);
}

// A time range as the engine takes it: start low, start high, end low, end high.
template <typename Op> void pushRange(Op op, const VETimeRange &range)
{
    // A start of 4,294,967,298 goes out as low 2 and high 1. The casts keep the bits, so a low
    // half with its top bit set travels as a negative int.
    op(int(quint32(range.start)), int(quint32(range.start >> 32)), int(quint32(range.end)),
        int(quint32(range.end >> 32)));
}

// The pointer belongs to the string and must not outlive it; an empty string becomes null.
const char *textOrNull(const std::string &text)
{
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

// Works on its own copy and pushes in two passes: a first choice of rectangle and size, then, for
// custom 0 or 1, a branch that sets both again and so has the last word. Other custom values keep
// the first pass. The stored and announced crop is the clamped one, with rectangle 2 fitted when
// custom is 1.
void LVPlayerManager::setCropSettings(VECropSettings c)
{
    if (!hasPlayer())
        return;
    LVPlayerClass *p = m_player;
    clampRect(&c.rect1);
    clampRect(&c.rect2);
    p->setRotation(c.rotation);
    p->cropOp126(c.transformValue);
    const bool customPreview = c.enabled != 0 && c.custom == 1 && c.mode != 2;
    if (customPreview) {
        p->cropOp172(0, c.fillColor);
        p->setCropRect(c.rect2.x, c.rect2.y, c.rect2.width, c.rect2.height);
    } else {
        p->cropOp172(c.mode == 2 ? 0 : c.enabled, c.fillColor);
        p->setCropRect(c.rect1.x, c.rect1.y, c.rect1.width, c.rect1.height);
    }
    const bool sideways = turnedSideways(c.rotation);
    QSize output(c.sizeWidth, c.sizeHeight);
    if (c.enabled != 0 && c.custom == 1) {
        const QSize frame = p->videoSize();
        // A quarter turn swaps the sides, so a 1920 x 1080 frame gives a 1080 x 1920 output.
        output = sidewaysIf(sideways, frame.width(), frame.height());
    } else if (c.mode == 2) {
        output = sidewaysIf(sideways, c.sizeWidth, c.sizeHeight);
    }
    p->setOutputSize(output.width(), output.height());

    // Rectangle 1 and the given size are the base here. Mode 2 then sends 0 to cropOp172 and swaps
    // the size for a quarter turn; otherwise a nonzero enabled replaces the 1.
    if (c.custom == 0) {
        p->setCropRect(c.rect1.x, c.rect1.y, c.rect1.width, c.rect1.height);
        p->cropOp172(1, c.fillColor);
        p->setOutputSize(c.sizeWidth, c.sizeHeight);
        if (c.mode == 2) {
            p->cropOp172(0, c.fillColor);
            const QSize size = sidewaysIf(sideways, c.sizeWidth, c.sizeHeight);
            p->setOutputSize(size.width(), size.height());
        } else if (c.enabled != 0) {
            p->cropOp172(c.enabled, c.fillColor);
            p->setOutputSize(c.sizeWidth, c.sizeHeight);
        }
    } else if (c.custom == 1) {
        fitCropToOutput(&c);
        p->setCropRect(c.rect2.x, c.rect2.y, c.rect2.width, c.rect2.height);
        p->cropOp172(0, c.fillColor);
        const QSize size = sidewaysIf(sideways, m_requestedSize.width(), m_requestedSize.height());
        p->setOutputSize(size.width(), size.height());
    }
    m_crop = c;
    emit emitCropAreaChange(m_crop);
}

// Rectangle 2 becomes the centre of rectangle 1 with the shape of the requested box.
void LVPlayerManager::fitCropToOutput(VECropSettings *c)
{
    if (!hasPlayer() || !m_player->hasVideo())
        return;
    const bool sideways = turnedSideways(c->rotation);
    // Turned to match the picture before rotation, whose sides are used below.
    const QSize box = sidewaysIf(sideways, m_requestedSize.width(), m_requestedSize.height());
    // A box without an area has no shape to fit to: the rectangle stays as it is.
    if (box.width() <= 0 || box.height() <= 0) {
        writeLog("[UI] crop: no requested size to fit the custom crop to; kept as it is");
        return;
    }
    // The media's own picture size: the player's frames already have the requested size.
    const QSize video = m_info && m_info->isValid() && m_info->videoWidth() > 0
        ? QSize(m_info->videoWidth(), m_info->videoHeight())
        : m_player->videoSize();
    const QSize display = m_player->displaySize();
    const double w1 = c->rect1.width;
    const double h1 = c->rect1.height;
    // f and g are the width and height of the shape to fit; only their ratio enters the result, so
    // each branch can use its own units.
    double f;
    double g;
    if (c->sizeWidth != 0 && c->sizeHeight != 0 && c->mode != 1) {
        f = c->sizeWidth;
        g = c->sizeHeight;
    } else if ((c->sizeWidth != 0 && c->sizeHeight != 0) || display.width() == 0 || display.height() == 0) {
        f = w1 * video.width();
        g = h1 * video.height();
    } else {
        // Corrects for pixels that are not square. Video of 720 x 576 shown as 1024 x 576 gives
        // across 589,824 and down 414,720, reduced by 9,216 to 64 and 45; the whole frame then has
        // f 46,080 and g 25,920, which is 16:9. The 64-bit products leave room for large sizes.
        const qint64 across = qint64(display.width()) * video.height();
        const qint64 down = qint64(display.height()) * video.width();
        const qint64 k = std::gcd(across, down);
        f = w1 * video.width() * double(across / k);
        g = h1 * video.height() * double(down / k);
    }
    const double W = box.width();
    const double H = box.height();
    VEFrameRect &r = c->rect2;
    // Cross-multiplied test of whether the box is wider than the shape; if so the height shrinks,
    // otherwise the width, and the cut is shared equally by both sides. A whole 1920 x 1080
    // picture in a 1080 x 1080 box keeps height 1 and gets width 0.5625 at x 0.21875. Equal shapes
    // make rectangle 2 the same as rectangle 1.
    if (g * W > f * H) {
        r.height = h1 * (f * H) / (g * W);
        r.y = c->rect1.y + (h1 - r.height) / 2;
        r.width = w1;
        r.x = c->rect1.x;
    } else {
        r.width = w1 * (g * W) / (f * H);
        r.x = c->rect1.x + (w1 - r.width) / 2;
        r.height = h1;
        r.y = c->rect1.y;
    }
}

// Expects the layer to be selected and the update begun by pushWatermark. A full push also sends
// the strings, and with an empty image sends null for both; a partial push of an empty image sends
// nothing.
void LVPlayerManager::pushImageLayer(const VEImageWatermarkSettings &image, bool full)
{
    LVPlayerClass *p = m_player;
    if (image.image.empty()) {
        if (full) {
            p->wmOp879(nullptr);
            p->wmOp877(nullptr);
        }
        return;
    }
    if (full) {
        p->wmOp879(image.image.c_str());
        p->wmOp877(textOrNull(image.secondString));
    }
    p->wmOp949(image.value);
    if (!full)
        p->wmOp1081(image.shown);
    p->wmSetImagePosition(image.posX, image.posY);
    p->overlayOp1099(image.scaleX, image.scaleY);
    p->wmOp441(image.secondValue);
    p->overlayOp978(image.alpha);
    p->wmOp349(image.layerWord);
    p->wmOp1081(image.shown);
    p->wmOp284(image.secondPairX, image.secondPairY);
    p->wmOp285(image.modeWord);
    p->wmOp192(image.sourceRect.x, image.sourceRect.y, image.sourceRect.width, image.sourceRect.height);
    pushRange([p](int a, int b, int c, int d) { p->wmOp1136(a, b, c, d); }, image.timeRange1);
    pushRange([p](int a, int b, int c, int d) { p->wmOp725(a, b, c, d); }, image.timeRange2);
}

// Follows the image layer's rule: empty text is sent as null on a full push and ignored on a
// partial one, and no other text value goes out with it.
void LVPlayerManager::pushTextLayer(const VETextWatermarkSettings &text, bool full)
{
    LVPlayerClass *p = m_player;
    if (text.text.empty()) {
        if (full)
            p->wmSetText(nullptr);
        return;
    }
    if (full)
        p->wmSetText(text.text.c_str());
    p->wmOp341(text.alpha);
    p->wmSetTextPosition(text.posX, text.posY);
    p->wmOp1063(text.value);
    p->wmOp683(text.styles[0]);
    p->wmOp752(text.fontSize);
    p->wmSetTextFont(text.engineFontFamily().c_str());
    // The cast keeps the ARGB bits: 0xFFFFFFFF arrives as -1.
    p->wmOp859(int(text.color1));
    p->wmOp549(int(text.color3));
    p->wmOp797(text.ratio2);
    p->wmOp1258(int(text.color2));
    p->wmOp609(text.ratio1);
    p->wmOp1034(text.styles[1]);
    p->wmOp665(text.styles[2]);
    p->wmOp786(text.styles[3]);
    p->wmSetTextScale(text.scaleX, text.scaleY);
    p->wmOp87(text.shown);
    p->wmOp55(text.secondValue);
    p->wmOp965(text.reserved1[0]);
    p->wmOp384(text.reserved1[1]);
    pushRange([p](int a, int b, int c, int d) { p->wmOp785(a, b, c, d); }, text.timeRange);
}

// Pushes without storing: m_watermark stays as it was and no signal is sent, unlike setWatermark.
void LVPlayerManager::applyWatermark(VEWatermarkSettings watermark, int index)
{
    pushWatermark(watermark, index, true);
}

void LVPlayerManager::updateWatermark(VEWatermarkSettings watermark, int index)
{
    pushWatermark(watermark, index, false);
}

// Image layer first, then text, into the engine layer of the index, as one update.
void LVPlayerManager::pushWatermark(const VEWatermarkSettings &watermark, int index, bool full)
{
    if (!m_player)
        return;
    m_selectedWatermarkIndex = index;
    m_player->beginUpdate();
    m_player->wmSelectLayer(index);
    // Validity guards just the values, so beginUpdate and endUpdate stay paired in either case.
    if (m_player->isValid()) {
        pushImageLayer(watermark.image, full);
        pushTextLayer(watermark.text, full);
        if (full)
            m_player->wmOp556(0);
    }
    m_player->endUpdate();
}

void LVPlayerManager::setWatermark(VEWatermarkSettings watermark, int index, bool readBack)
{
    storeWatermark(watermark, index, readBack, true);
}

void LVPlayerManager::changeWatermark(VEWatermarkSettings watermark, int index, bool readBack)
{
    storeWatermark(watermark, index, readBack, false);
}

// A full store pushes every value and reads back only the layers that exist, text position too; a
// change pushes the values without the strings and reads back sizes and the image's position.
void LVPlayerManager::storeWatermark(const VEWatermarkSettings &watermark, int index, bool readBack, bool full)
{
    // With a negative index nothing is stored, pushed or announced.
    if (index < 0)
        return;
    m_watermark = watermark;
    m_watermarkIndex = m_selectedWatermarkIndex = index;
    pushWatermark(watermark, index, full);
    VEWatermarkSettings read = watermark;
    if (readBack && m_player) {
        nxc_player *h = m_player->handle();
        m_player->op701();
        // A full push has just sent null for an empty text, so its size is taken as 0 without
        // asking the player; the image below follows the same rule.
        if (full && read.text.text.empty()) {
            read.text.width = read.text.height = 0;
        } else {
            read.text.width = nxc_player_wm_get_text_width(h);
            read.text.height = nxc_player_wm_get_text_height(h);
            if (full) {
                read.text.posX = nxc_player_wm_get_text_x(h);
                read.text.posY = nxc_player_wm_get_text_y(h);
            }
        }
        if (full && read.image.image.empty()) {
            read.image.width = read.image.height = 0;
        } else {
            read.image.width = nxc_player_wm_get_image_width(h);
            read.image.height = nxc_player_wm_get_image_height(h);
            read.image.posX = nxc_player_wm_get_image_x(h);
            read.image.posY = nxc_player_wm_get_image_y(h);
        }
    }
    m_watermark = read;
    emit emitWatermarkRectChange(m_watermark, index);
}

void LVPlayerManager::applyVideoAdjustments(int first, int, int third, int fourth, int fifth)
{
    if (!hasPlayer())
        return;
    m_player->cropOp894(first);
    m_player->cropOp188(third);
    m_player->cropOp114(fifth);
    m_player->cropOp387(fourth);
}

void LVPlayerManager::applyAudioLevels(int volume, int speed, int rate)
{
    if (!hasPlayer())
        return;
    m_player->setVolume(volume);
    m_player->setSpeed(speed);
    m_player->setRate(rate);
}

void LVPlayerManager::applyAudioBands(VEAudioBands bands)
{
    if (hasPlayer())
        m_player->setAudioBands(bands.first(), bands.second(), bands.count());
    bands.clear();
}

// Sends the whole layer as one update. Without withFile the file call is left out; with it, an
// empty name goes as null.
void LVPlayerManager::pushLayerSettings(const VELayerSettings &layer, int extra, bool withFile)
{
    if (!hasPlayer())
        return;
    LVPlayerClass *p = m_player;
    p->beginUpdate();
    p->audioOp249(extra);
    if (withFile)
        p->audioOp497(textOrNull(layer.file));
    // The values go out in the order 1, 0, 3, 2, as each call takes a fixed index.
    p->audioOp839(layer.values[1]);
    p->audioOp494(layer.values[0]);
    p->audioOp899(layer.values[3]);
    p->audioOp618(layer.values[2]);
    pushRange([p](int a, int b, int c, int d) { p->audioOp193(a, b, c, d); }, layer.timeRange1);
    pushRange([p](int a, int b, int c, int d) { p->audioOp744(a, b, c, d); }, layer.timeRange2);
    p->endUpdate();
}

void LVPlayerManager::applyLayerSettings(VELayerSettings layer, int extra)
{
    pushLayerSettings(layer, extra, true);
}

void LVPlayerManager::updateLayerSettings(VELayerSettings layer, int extra)
{
    pushLayerSettings(layer, extra, false);
}

// Sends every value each time, one by one, without the update bracket that watermarks and layers
// use.
void LVPlayerManager::applyTextStyle(VETextStyle t)
{
    if (!hasPlayer())
        return;
    LVPlayerClass *p = m_player;
    p->editOp1240(t.alpha);
    p->editOp723(int(quint32(t.value)), int(quint32(t.value >> 32)));
    p->editOp42(t.styles[0]);
    p->editOp696(t.fontFamily.c_str());
    p->editOp257(t.fontSize);
    p->editOp492(t.styles[1]);
    p->editOp1125(int(t.color3));
    p->editOp1151(t.ratio2);
    p->editOp304(t.scaleX, t.scaleY);
    p->editOp301(int(t.color2));
    p->editOp1052(t.ratio1);
    p->editOp178(int(t.color1));
    p->editOp1178(t.styles[3]);
    p->editOp1004(t.styles[2]);
    p->editOp889(t.margin1);
    p->editOp1050(t.margin2);
    p->editOp986(t.secondValue);
    p->editOp314(t.reserved1[0]);
    p->editOp912(t.reserved1[1]);
}

// Checks choices against the file last opened, so it does nothing before a successful openMedia.
void LVPlayerManager::applyTrackSelection(VEStreamSelection s)
{
    if (!hasPlayer() || !m_info || !m_info->isValid())
        return;
    // Mode -1 takes stream -1 if there is one, else the index if that exists; if neither does, no
    // audio stream is selected here.
    if (s.audioMode == -1 && m_info->hasAudioStream(-1))
        m_player->selectAudioStream(-1);
    else if (m_info->hasAudioStream(s.audioIndex))
        m_player->selectAudioStream(s.audioIndex);

    // A mode of -1, -2 or -3 whose check fails falls through to the plain index, which is sent
    // without a check.
    if (s.subtitleMode == -1 && m_info->hasSubtitleStream(-1))
        m_player->selectSubtitleStream(-1);
    else if (s.subtitleMode == -2 && m_info->checkSubtitleSource(1))
        m_player->op771(1);
    else if (s.subtitleMode == -3 && m_info->hasSubtitleStream(-1))
        m_player->loadSubtitleFile(s.subtitleFile.c_str());
    else
        m_player->selectSubtitleStream(s.subtitleIndex);
}

bool LVPlayerManager::saveSnapshot(const QString &path, const QString &format)
{
    if (!hasPlayer())
        return false;
    void *bitmap = m_player->grabFrame(0, 0, 0);
    if (!bitmap)
        return false;
    // A bitmap file image: its length is the file-size field at byte 2.
    const auto *bytes = static_cast<const uchar *>(bitmap);
    // Assembled byte by byte, low byte first, so the host's byte order does not matter: 36 10 0E
    // 00 in hexadecimal gives 921,654.
    const quint32 length
        = quint32(bytes[2]) | quint32(bytes[3]) << 8 | quint32(bytes[4]) << 16 | quint32(bytes[5]) << 24;
    QImage image;
    // Decoding copies the picture out of the bitmap, which is released after the save, whether or
    // not that succeeded.
    image.loadFromData(bytes, int(length));
    const bool saved = saveImageAtomically(image, path, format.toLower().toUtf8());
    m_player->releaseFrame(bitmap);
    return saved;
}
