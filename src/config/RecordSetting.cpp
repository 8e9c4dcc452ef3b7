/*
 * Resets and loads the recording options through one table, fileKeys, whose entries pair a
 * function that gives a field its default with one that exchanges it with the defaults file.
 * setDefaults and loadFromDefaultFile both walk that table, so a field's default and its file form
 * stay together. The area and the sort order travel as texts and are checked on the way back. The
 * recent regions are filled only while the list is empty, then grow at the front through
 * pushRecentRegion; foldRecentRegions brings their labels to one spelling.
 */
#include "config/RecordSetting.h"

#include "app/base/GlobalHelpers.h"

#include <QFile>
#include <QObject>

#include <algorithm>

namespace {
const char *const kAreaSection = "XML_RECORD_AREA";
const char *const kAreaKey = "Area_value";
const QPoint kDefaultPosition(0, 0);
// A newly constructed record holds -1,-1 as its size; this size comes in with setDefaults or with
// an area text that cannot be read.
const QSize kDefaultSize(640, 480);
// 250 parts of five per region make 50 regions, the same limit as maxRecentRegions.
const int maxLegacyRegionParts = 250;
const int legacyRegionParts = 5; // label, x, y, width, height

// Position 10,20 with size 800x600 gives "10*20_800*600", the form parseAreaText takes apart.
QString areaText(const QPoint &position, const QSize &size)
{
    return QStringLiteral("%1*%2_%3*%4").arg(position.x()).arg(position.y()).arg(size.width()).arg(size.height());
}

// The sort order is kept as texts. A missing "Sort_Ascend" reads as "2", which is not "1" and so
// descending, though a new record sorts ascending.
RecordKey<RecordSetting> sortModeKey()
{
    return { [](RecordSetting &r) { r.eSortMode = 0; },
        [](RecordSetting &r, DefaultFileKeys &keys) {
            // Starts from the current mode so that a save has it to write. After the exchange a
            // text other than "1" or "2" becomes 0, which keeps eSortMode within 0 to 2.
            QString text = QString::number(r.eSortMode);
            keys.text("History_Sort", "Sort_Mode", text, QStringLiteral("0"));
            r.eSortMode = text == QLatin1String("1") ? 1 : text == QLatin1String("2") ? 2 : 0;
        } };
}

RecordKey<RecordSetting> sortAscendKey()
{
    return { [](RecordSetting &r) { r.bSortAscend = true; },
        [](RecordSetting &r, DefaultFileKeys &keys) {
            QString text = r.bSortAscend ? QStringLiteral("1") : QStringLiteral("2");
            keys.text("History_Sort", "Sort_Ascend", text, QStringLiteral("2"));
            r.bSortAscend = text == QLatin1String("1");
        } };
}
} // namespace

RecordSetting::RecordSetting() = default;

RecordSetting::~RecordSetting() = default;

// Copies field by field, so a new field must be added here by hand, while the defaulted copy
// constructor takes it up by itself.
RecordSetting &RecordSetting::operator=(const RecordSetting &other)
{
    if (this == &other)
        return *this;
    n_watermark_background = other.n_watermark_background;
    windowInfo.assign(other.windowInfo);
    gameWindowInfo.assign(other.gameWindowInfo);
    posRec = other.posRec;
    szRec = other.szRec;
    bKeepScale = other.bKeepScale;
    nScaleW = other.nScaleW;
    nScaleH = other.nScaleH;
    lstPreset = other.lstPreset;
    lstRecent = other.lstRecent;
    bSystemAudio = other.bSystemAudio;
    bSystemAudioUsable = other.bSystemAudioUsable;
    bMicAudio = other.bMicAudio;
    bMicAudioUsable = other.bMicAudioUsable;
    bDlgTop = other.bDlgTop;
    eSortMode = other.eSortMode;
    bSortAscend = other.bSortAscend;
    return *this;
}

// Clears the list first because both the reset and the load call this, and the presets would
// otherwise pile up.
void RecordSetting::fillPresets()
{
    lstPreset.clear();
    const auto preset = [this](const QString &text, int width, int height) {
        lstPreset.append({ text, QRect(0, 0, width, height) });
    };
    preset(QStringLiteral("1920x1080 (16:9) ") + QObject::tr("Full HD"), 1920, 1080);
    preset(QStringLiteral("1280x720 (16:9) ") + QObject::tr("HD"), 1280, 720);
    preset(QStringLiteral("854x480 (16:9)"), 854, 480);
    preset(QStringLiteral("1024x768 (4:3)"), 1024, 768);
    preset(QStringLiteral("640x480 (4:3)"), 640, 480);
    preset(QStringLiteral("480x360 (4:3)"), 480, 360);
}

// windowInfo and gameWindowInfo have no entry, so neither a reset nor a load changes the picked
// windows.
RecordKeys<RecordSetting> RecordSetting::fileKeys()
{
    using R = RecordSetting;
    return {
        { [](R &r) { r.fillPresets(); }, [](R &r, DefaultFileKeys &) { r.fillPresets(); } },
        { [](R &r) { r.lstRecent.clear(); }, [](R &r, DefaultFileKeys &) { r.restoreRecentRegions(); } },
        // Not in the file, and back to 0 whenever it is read.
        { [](R &r) { r.n_watermark_background = 0; }, [](R &r, DefaultFileKeys &) { r.n_watermark_background = 0; } },
        { [](R &r) {
             r.posRec = kDefaultPosition;
             r.szRec = kDefaultSize;
         },
            [](R &r, DefaultFileKeys &keys) {
                QString area = areaText(r.posRec, r.szRec);
                keys.text(kAreaSection, kAreaKey, area, areaText(kDefaultPosition, kDefaultSize));
                parseAreaText(area, r.posRec, r.szRec);
            } },
        fileKey("XML_KEEP_SCALE", "KEEP_SCALE", &R::bKeepScale, false),
        defaultOnly(&R::nScaleW, 1),
        defaultOnly(&R::nScaleH, 1),
        fileKey("XML_AUDIO_RECORD_TYPE", "BOOL_SYSTEM_AUDIO_", &R::bSystemAudio, true),
        defaultOnly(&R::bSystemAudioUsable, false),
        fileKey("XML_AUDIO_RECORD_TYPE", "BOOL_MIC_AUDIO_", &R::bMicAudio, false),
        defaultOnly(&R::bMicAudioUsable, false),
        defaultOnly(&R::bDlgTop, false),
        sortModeKey(),
        sortAscendKey(),
    };
}

void RecordSetting::setDefaults()
{
    resetRecord(*this, fileKeys());
}

// "10*20_800*600" splits at "_" into "10*20" and "800*600", and each half at its "*". "10*20_800"
// still gives position 10,20, but the size stays 640x480 and the text in the file is replaced. A
// part that is not a number reads as 0.
void RecordSetting::parseAreaText(const QString &text, QPoint &position, QSize &size)
{
    position = kDefaultPosition;
    size = kDefaultSize;
    const int split = text.indexOf(QLatin1Char('_'));
    if (split >= 0) {
        const QString left = text.left(split);
        const QString right = text.mid(split + 1);
        const int leftStar = left.indexOf(QLatin1Char('*'));
        const int rightStar = right.indexOf(QLatin1Char('*'));
        if (leftStar >= 0)
            position = QPoint(left.left(leftStar).toInt(), left.mid(leftStar + 1).toInt());
        if (rightStar >= 0)
            size = QSize(right.left(rightStar).toInt(), right.mid(rightStar + 1).toInt());
        // Only a text with both separators in place leaves here; the others fall through to the
        // write-back.
        if (leftStar >= 0 && rightStar >= 0)
            return;
    }
    writeSettingValue(QLatin1String(kAreaSection), QLatin1String(kAreaKey), areaText(kDefaultPosition, kDefaultSize));
}

// Unlike the watermark records, this one is not reset first, so values without a key survive the
// load.
void RecordSetting::loadFromDefaultFile()
{
    exchangeRecord(*this, fileKeys(), DefaultFileKeys::Load);
}

void RecordSetting::restoreRecentRegions()
{
    // A list that already has entries is left alone, so loading twice neither doubles the regions
    // nor drops those of this run.
    if (!QFile::exists(defaultSettingFilePath()) || !lstRecent.isEmpty())
        return;
    loadRecentRegions(lstRecent);
    if (!lstRecent.isEmpty())
        return;
    // The older text is consulted only when the region list gave nothing.
    const QString legacy
        = readDefaultSettingValue(QStringLiteral("RecentlyUsedRegion"), QStringLiteral("Region"), QString());
    // Seven parts, for example, give one region: the group at 0 fits, the one at 5 would need ten.
    // Labels are taken over as stored and get the shown form in foldRecentRegions.
    const QStringList parts = legacy.split(QLatin1Char('_'), Qt::SkipEmptyParts).mid(0, maxLegacyRegionParts);
    // A trailing group with fewer than five parts is incomplete and left out.
    for (int i = 0; i + legacyRegionParts <= parts.size(); i += legacyRegionParts) {
        lstRecent.append({ parts[i],
            QRect(parts[i + 1].toInt(), parts[i + 2].toInt(), parts[i + 3].toInt(), parts[i + 4].toInt()) });
    }
}

// Works on a copy, since QString::replace changes the string it is called on.
QString RecordSetting::regionLabel(const QString &text)
{
    return QString(text).replace(QLatin1Char('*'), QLatin1Char('x'));
}

void RecordSetting::pushRecentRegion()
{
    const RecordRegionInfo region { regionLabel(sizeToText(szRec.width(), szRec.height())), QRect(posRec, szRec) };
    // Both labels are compared in the shown form, so a stored "640*480" matches "640x480" when the
    // rectangles are equal too.
    const auto same = std::find_if(lstRecent.cbegin(), lstRecent.cend(), [&](const RecordRegionInfo &entry) {
        return entry.rect == region.rect && regionLabel(entry.text) == region.text;
    });
    // The entry found goes, also when it is already first: its label may have the older form.
    if (same != lstRecent.cend())
        lstRecent.removeAt(int(same - lstRecent.cbegin()));
    lstRecent.prepend(region);
    // One entry was added at most, so taking one off the old end is enough for a list that was
    // within the limit before.
    if (lstRecent.size() > maxRecentRegions)
        lstRecent.removeLast();
}

// The list is newest first, so the entry met first is the one to keep and later equals are
// dropped. The loop variable is a copy whose label can be changed without touching lstRecent.
void RecordSetting::foldRecentRegions()
{
    QList<RecordRegionInfo> folded;
    for (RecordRegionInfo entry : qAsConst(lstRecent)) {
        entry.text = regionLabel(entry.text);
        if (!folded.contains(entry))
            folded.append(entry);
    }
    lstRecent = folded;
}
