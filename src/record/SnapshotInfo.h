// The library record of a saved snapshot picture, with its small thumbnail file.
#pragma once

#include "media/records/ConvertedInfo.h"

#include <QImage>
#include <QString>

// Describes the picture at path and saves its 60x45 thumbnail into the temporary data folder
// unless a thumbnail of that name is there already. A picture that does not load still gives a
// record (size 0x0, no thumbnail file, thumbnail path set).
ConvertedInfo makeSnapshotInfo(const QString &path);

// Saves the picture scaled to fit 60x45 (aspect kept) at thumbnailPath in the image format
// given, unless a file is there already; written whole or not at all (writeRemakeableFile), so
// a thumbnail that exists after a kill or a full disk is complete. Recordings name theirs after
// their output file.
void saveThumbnailOnce(const QImage &picture, const QString &thumbnailPath, const QString &format);
// The same, over a file that is there: the thumbnail of a file that changed. False (with a log
// line) when nothing was written.
bool writeThumbnail(const QImage &picture, const QString &thumbnailPath, const QString &format);
// "<temporary data folder>/<MD5 of the media path>.<format>": where a library file's thumbnail goes.
QString thumbnailPathOf(const QString &mediaPath, const QString &format);
// The picture scaled as a thumbnail shows it (60x45 at most, aspect kept).
QImage thumbnailPicture(const QImage &picture);
