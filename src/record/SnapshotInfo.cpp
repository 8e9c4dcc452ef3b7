#include "record/SnapshotInfo.h"

#include "app/base/AppPaths.h"
#include "app/base/CMd5.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "media/records/MediaDuration.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

namespace {

constexpr int kThumbnailWidth = 60;
constexpr int kThumbnailHeight = 45;

// The text after the last "." of the file name; the whole name when it has none.
QString extensionOf(const QString &path)
{
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

// Thumbnails are written in the format chosen for snapshots, spelled as the settings store it.
QString snapshotFormat()
{
    const QProjectSetting *setting = CSettingHolder::instance()->projectSetting();
    // Tools and tests that build records without loading the settings get the common format.
    return setting ? setting->general.strSnapshotFormat : QStringLiteral("jpg");
}

} // namespace

// Named by the MD5 of the media's path, so snapshots at one path share one thumbnail.
QString thumbnailPathOf(const QString &mediaPath, const QString &format)
{
    const std::string digest = CMd5::hexOf(mediaPath.toUtf8().toStdString());
    return tempDataPath() + QLatin1Char('/') + QString::fromStdString(digest) + QLatin1Char('.') + format;
}

void saveThumbnailOnce(const QImage &picture, const QString &thumbnailPath, const QString &format)
{
    if (QFileInfo::exists(thumbnailPath) || picture.isNull())
        return;
    writeThumbnail(picture, thumbnailPath, format);
}

bool writeThumbnail(const QImage &picture, const QString &thumbnailPath, const QString &format)
{
    if (picture.isNull())
        return false;
    const QImage thumbnail = thumbnailPicture(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!thumbnail.save(&buffer, format.toLatin1().constData())) {
        writeLog("[UI] thumbnail: cannot encode a picture as \"%s\"", qUtf8Printable(format));
        return false;
    }
    // Whole or not at all: the list may be painting the thumbnail it replaces. Not waited onto the
    // disk: a thumbnail is made again from its file, and a hundred synced writes would hold up
    // the list's check of changed files by seconds.
    if (!writeRemakeableFile(thumbnailPath, bytes)) {
        writeLog("[UI] thumbnail: cannot write \"%s\"", qUtf8Printable(thumbnailPath));
        return false;
    }
    return true;
}

QImage thumbnailPicture(const QImage &picture)
{
    return picture.scaled(kThumbnailWidth, kThumbnailHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
}

ConvertedInfo makeSnapshotInfo(const QString &path)
{
    const QImage picture(path);
    if (picture.isNull())
        writeLog("[UI] snapshot: cannot load the picture \"%s\"", qUtf8Printable(path));

    ConvertedInfo info;
    info.filePath = path;
    info.extension = extensionOf(path);
    info.format = info.extension;

    const QFileInfo file(path);
    const QDateTime created = fileCreationTime(path);
    info.sizeText = formatFileSize(quint64(file.size()));
    info.createTimeText = created.toString(QStringLiteral("dd-MM-yyyy hh:mm"));
    info.durationText = durationTextOfFile(path);
    info.duration = mediaDurationOfFile(path);
    info.resolutionText = sizeToText(picture.width(), picture.height());

    info.videoFile = true;
    info.newFile = true;
    info.imageFile = true;
    info.createTime = created.toSecsSinceEpoch();
    info.fileSize = file.size();
    info.width = picture.width();
    info.height = picture.height();

    const QString format = snapshotFormat();
    info.thumbnailPath = thumbnailPathOf(path, format);
    saveThumbnailOnce(picture, info.thumbnailPath, format);
    return info;
}
