#include "record/RecordPictures.h"

#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/SnapshotInfo.h"

RecordPictures::~RecordPictures()
{
    waitForThumbnail();
    waitForSnapshot();
}

void RecordPictures::begin(const QString &outputPath)
{
    m_outputPath = outputPath;
    m_thumbnailPath.clear();
}

void RecordPictures::askSnapshot(const QString &path)
{
    m_snapshotPath = path;
    m_snapshotPending = true;
}

void RecordPictures::take(const QImage &image)
{
    if (m_snapshotPending)
        saveSnapshot(image);
    if (m_thumbnailPath.isEmpty())
        saveThumbnail(image);
}

// The picture goes on to the engine, which may draw into it where it lies: the writer gets a copy
// of its own, and encodes and writes it on a thread of its own. The signal follows on the GUI
// thread once the file is there.
void RecordPictures::saveSnapshot(const QImage &image)
{
    m_snapshotPending = false;
    const QByteArray format = currentProjectSetting()->general.strSnapshotFormat.toLatin1();
    const QImage copy = image.copy();
    const QString path = m_snapshotPath;
    waitForSnapshot();
    m_snapshotWrite = std::async(std::launch::async, [this, copy, path, format] {
        const bool saved = saveImageAtomically(copy, path, format);
        QMetaObject::invokeMethod(
            this,
            [this, path, saved] {
                if (saved)
                    emit snapshotSaved(path);
                else
                    writeLog("[UI] snapshot could not be saved: %s", path.toUtf8().constData());
            },
            Qt::QueuedConnection);
    });
}

void RecordPictures::waitForSnapshot()
{
    if (m_snapshotWrite.valid())
        m_snapshotWrite.get();
}

void RecordPictures::saveThumbnail(const QImage &image)
{
    // Named after the output, so a second recording to the same path keeps the first thumbnail.
    m_thumbnailPath = thumbnailPathOf(m_outputPath, QStringLiteral("JPG"));
    // Only the small copy is made here; encoding and writing it happen on a thread of their own.
    const QImage small = thumbnailPicture(image);
    const QString path = m_thumbnailPath;
    waitForThumbnail();
    m_thumbnailWrite
        = std::async(std::launch::async, [small, path] { saveThumbnailOnce(small, path, QStringLiteral("JPG")); });
}

void RecordPictures::waitForThumbnail()
{
    if (m_thumbnailWrite.valid())
        m_thumbnailWrite.get();
}
