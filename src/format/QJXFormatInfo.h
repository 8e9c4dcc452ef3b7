// The output format in effect, resolved against the catalogue (bit rates in bit/s), and the small
// observer arrangement that publishes it: one subject per format manager holds the shared store;
// the manager and the format views observe it, and whoever changes it wakes the others.
#pragma once

#include "edit/observer/QVEBaseObserver.h"

#include <QString>

namespace MEDIA_FORMAT {

class QJXFormatInfo {
public:
    QJXFormatInfo() { reset(); }
    virtual ~QJXFormatInfo() = default;
    QJXFormatInfo(const QJXFormatInfo &) = default;
    QJXFormatInfo &operator=(const QJXFormatInfo &) = default;

    virtual void reset();
    bool operator==(const QJXFormatInfo &other) const;
    bool operator!=(const QJXFormatInfo &other) const { return !(*this == other); }

    bool audioOnlyPreset; // the preset's edit model is audio
    bool mediaTypeSourceFile;
    bool lossless;
    bool sourceFile;
    int quality;
    QString format; // container name without its description
    QString suffix;
    QString videoCodec; // codec tags
    int width;
    int height;
    int fps;
    int scale;
    int videoBitRate; // bit/s
    QString audioCodec;
    int channels;
    int sampleRate;
    int audioBitRate; // bit/s
    int bitDepth;
    quint32 autoMask; // FormatAutoFlag values left on automatic
    QString categorie;
    QString mediaType;
    QString encoder;
};

// Holds the one format info a manager and its views share.
class QJXBaseFormatSetting {
public:
    QJXBaseFormatSetting() = default;
    virtual ~QJXBaseFormatSetting();
    QJXBaseFormatSetting(const QJXBaseFormatSetting &) = delete;
    QJXBaseFormatSetting &operator=(const QJXBaseFormatSetting &) = delete;

    virtual bool get(QJXFormatInfo &out);
    virtual bool set(const QJXFormatInfo &in);
    // Created (reset) on first use.
    virtual QJXFormatInfo *info();

private:
    QJXFormatInfo *m_info = nullptr;
};

class QJXFormatSettingObserver;

class QJXFormatSettingSubject : public QVEBaseObserverSubject {
public:
    // Stores the setting (not owned) and tells every observer to update.
    virtual void setSetting(QJXBaseFormatSetting *setting);
    virtual QJXBaseFormatSetting *setting() const { return m_setting; }
    // Wakes every observer except the one that made the change, in attachment order.
    virtual void notifyOthers(QJXFormatSettingObserver *except);

private:
    QJXBaseFormatSetting *m_setting = nullptr;
};

class QJXFormatSettingObserver : public QVEBaseObserver {
public:
    void update() override;
    // Views re-read the format info here.
    virtual void onFormatInfoChanged() { }
    // Stores a different info and wakes the other observers; an equal one changes nothing.
    virtual void setFormatInfo(const QJXFormatInfo &info);
    // A reset info while the observer is not attached.
    virtual QJXFormatInfo formatInfo();
    virtual QJXFormatSettingSubject *formatSubject();
    virtual QJXBaseFormatSetting *formatSetting();
};

} // namespace MEDIA_FORMAT
