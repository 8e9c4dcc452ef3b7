// What a media file carries besides pictures and sound: tags, cover, chapters; and the edited tags
// written back through the audio tag writer.
#pragma once

#include "media/records/VEAudioTagInfo.h"
#include "media/records/VEEditConfig.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <string>

class LVInfoClass;

class LVInfoManager : public QObject {
    Q_OBJECT
public:
    explicit LVInfoManager(QObject *parent = nullptr);
    ~LVInfoManager() override;

    // The mode as LVInfoClass::create takes it.
    void createInfoHandle(int mode = -1);
    // Opens the file for the readers; the result is whether that stream of it can be used.
    bool openFile(const QString &path, int streamIndex, bool alternate);
    // The tags of the file opened, all of them known; none known when no file was opened.
    VEAudioTagInfo readAudioTags() const;
    // True only when the tag writer opened the file and saved the tags. Only the tags the record
    // knows, and the texts it holds, are written; the file's others stay as they are.
    bool writeAudioTags(const QString &path, const VEAudioTagInfo &tags);
    bool writeAudioTags(const VEAudioTagInfo &tags, const QString &path) { return writeAudioTags(path, tags); }
    bool saveAudioTags(const VEAudioTagInfo &tags) { return writeAudioTags(m_path, tags); }
    // The cover picture (else the video's first picture) scaled so its shorter side is size.
    QImage coverImage(int size) const;
    QList<VEChapterInfo> chapterList() const;

    // The picture scaled so its shorter side is size; pictures no larger are returned unchanged.
    static QImage scaleCover(const QImage &image, int size);

private:
    LVInfoClass *m_info = nullptr;
    QString m_path;
    bool m_opened = false; // the engine opened the file at m_path
};

// A short container name for showing, from the engine's demuxer names and the file's major brand.
std::string containerNameFromDemuxer(const std::string &demuxer, const std::string &majorBrand);
