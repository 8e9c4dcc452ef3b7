// One media-information handle of the engine, safe to ask when there is none.
#pragma once

#include "engine/nxc_info.h"

#include <QObject>

class LVInfoClass : public QObject {
    Q_OBJECT
public:
    explicit LVInfoClass(QObject *parent = nullptr);
    ~LVInfoClass() override;

    // -1 the usual handle; 2 a tag reader, which reads the header only (see nxc_info_create).
    void create(int mode = -1);
    bool isValid() const { return m_handle != nullptr; }
    bool open(const char *utf8Path);
    bool openAlt(const char *utf8Path);

    bool hasVideo() const;
    int videoWidth() const;
    int videoHeight() const;
    // The UTF-8 value, or for "cover_image" an nxc_blob; null when absent.
    const void *metadata(const char *key) const;
    void *thumbnail(int a, int b, int c, int d, int e, int f) const;
    bool releaseThumbnail(void *bytes) const;
    bool hasAudioStream(int index) const;
    bool checkStream(int index) const;
    bool hasSubtitleStream(int index) const;
    bool checkSubtitleSource(int index) const;
    int chapterCount() const;
    qint64 chapterStart(int index) const;
    qint64 chapterDuration(int index) const;
    const char *chapterTitle(int index) const; // "" without one
    qint64 duration() const;

private:
    nxc_info *m_handle = nullptr;
};
