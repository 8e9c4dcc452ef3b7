/*
 * Keeps one shared format info and spreads changes to it among observers. An observer takes a copy
 * with formatInfo, edits it and passes it to setFormatInfo, which reaches the store through the
 * subject and then wakes the other observers. Replacing the whole store through setSetting wakes
 * all of them instead.
 */
#include "format/QJXFormatInfo.h"

namespace MEDIA_FORMAT {

// The constructor relies on this to initialise the plain members, so a new field has to be set
// here and compared in operator==.
void QJXFormatInfo::reset()
{
    audioOnlyPreset = false;
    mediaTypeSourceFile = false;
    lossless = false;
    sourceFile = false;
    quality = 0;
    format.clear();
    suffix.clear();
    videoCodec.clear();
    width = 0;
    height = 0;
    fps = 0;
    scale = 1;
    videoBitRate = 0;
    audioCodec.clear();
    channels = 0;
    sampleRate = 0;
    audioBitRate = 0;
    bitDepth = 0;
    autoMask = 0;
    categorie.clear();
    mediaType.clear();
    encoder.clear();
}

// setFormatInfo uses this to decide whether anything changed. A field left out here could change
// without being stored or announced.
bool QJXFormatInfo::operator==(const QJXFormatInfo &other) const
{
    return audioOnlyPreset == other.audioOnlyPreset && mediaTypeSourceFile == other.mediaTypeSourceFile
        && lossless == other.lossless && sourceFile == other.sourceFile && quality == other.quality
        && format == other.format && suffix == other.suffix && videoCodec == other.videoCodec && width == other.width
        && height == other.height && fps == other.fps && scale == other.scale && videoBitRate == other.videoBitRate
        && audioCodec == other.audioCodec && channels == other.channels && sampleRate == other.sampleRate
        && audioBitRate == other.audioBitRate && bitDepth == other.bitDepth && autoMask == other.autoMask
        && categorie == other.categorie && mediaType == other.mediaType && encoder == other.encoder;
}

QJXBaseFormatSetting::~QJXBaseFormatSetting()
{
    delete m_info;
}

// The object stays the same for the setting's whole life, since set copies into it rather than
// replacing it.
QJXFormatInfo *QJXBaseFormatSetting::info()
{
    if (!m_info)
        m_info = new QJXFormatInfo;
    return m_info;
}

bool QJXBaseFormatSetting::get(QJXFormatInfo &out)
{
    QJXFormatInfo *held = info();
    // A caller may pass the very object info returned; there is nothing to copy then.
    if (&out != held)
        out = *held;
    return true;
}

bool QJXBaseFormatSetting::set(const QJXFormatInfo &in)
{
    QJXFormatInfo *held = info();
    if (&in != held)
        *held = in;
    return true;
}

// Stored before notifying, so that woken observers already read the new setting. The previous one
// is not deleted, as the subject does not own it.
void QJXFormatSettingSubject::setSetting(QJXBaseFormatSetting *setting)
{
    m_setting = setting;
    notify();
}

void QJXFormatSettingSubject::notifyOthers(QJXFormatSettingObserver *except)
{
    // By index over the live list: a woken view may detach itself or others.
    for (int i = 0; i < observers().size(); ++i) {
        QVEBaseObserver *observer = observers().at(i);
        if (observer == except)
            continue;
        // Observers of another kind may be attached too; they are skipped.
        if (auto *formatObserver = dynamic_cast<QJXFormatSettingObserver *>(observer))
            formatObserver->onFormatInfoChanged();
    }
}

void QJXFormatSettingObserver::update()
{
    onFormatInfoChanged();
}

QJXFormatSettingSubject *QJXFormatSettingObserver::formatSubject()
{
    return dynamic_cast<QJXFormatSettingSubject *>(subject());
}

QJXBaseFormatSetting *QJXFormatSettingObserver::formatSetting()
{
    QJXFormatSettingSubject *owner = formatSubject();
    return owner ? owner->setting() : nullptr;
}

// The result is a copy, so edits take effect only through setFormatInfo.
QJXFormatInfo QJXFormatSettingObserver::formatInfo()
{
    QJXFormatInfo info;
    if (QJXBaseFormatSetting *setting = formatSetting())
        setting->get(info);
    return info;
}

void QJXFormatSettingObserver::setFormatInfo(const QJXFormatInfo &info)
{
    QJXBaseFormatSetting *setting = formatSetting();
    if (!setting)
        return;
    QJXFormatInfo stored;
    setting->get(stored);
    // This comparison also ends echoes: a view that writes the same info back while being woken
    // changes nothing and wakes nobody.
    if (stored == info || !setting->set(info))
        return;
    if (QJXFormatSettingSubject *owner = formatSubject())
        owner->notifyOthers(this);
}

} // namespace MEDIA_FORMAT
