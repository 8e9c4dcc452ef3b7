// The pictures a screen recording takes from its frames: the snapshot the user asks for and the
// thumbnail of the file, each encoded and written on a thread of its own.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <future>

class RecordPictures : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RecordPictures() override;

    // A recording into outputPath starts: its first frame makes the thumbnail.
    void begin(const QString &outputPath);
    // The next frame is saved as a picture at path.
    void askSnapshot(const QString &path);
    void forgetSnapshot() { m_snapshotPending = false; }
    // True while a frame is wanted for a picture even when the engine wants none.
    bool wanted() const { return m_snapshotPending || m_thumbnailPath.isEmpty(); }
    bool snapshotPending() const { return m_snapshotPending; }
    bool thumbnailWanted() const { return m_thumbnailPath.isEmpty(); }
    // Takes the pictures waiting for a frame from image, which may go on to the engine.
    void take(const QImage &image);
    // Returns once the pictures asked for are written.
    void waitForThumbnail();
    void waitForSnapshot();
    QString thumbnailPath() const { return m_thumbnailPath; }

signals:
    void snapshotSaved(QString path);

private:
    void saveSnapshot(const QImage &image);
    void saveThumbnail(const QImage &image);

    QString m_outputPath;
    QString m_snapshotPath;
    bool m_snapshotPending = false;
    QString m_thumbnailPath;
    std::future<void> m_thumbnailWrite;
    std::future<void> m_snapshotWrite;
};
