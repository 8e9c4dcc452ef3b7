// One file as the recordings library lists it: a finished recording, a saved snapshot or an
// entry of the older library file. Plain value, copied freely.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct ConvertedInfo {
    QString thumbnailPath;
    QString filePath;
    QString preferencePath;
    QString resolutionText; // "%1*%2"
    QString durationText;
    QString sizeText;
    QString createTimeText; // "dd-MM-yyyy hh:mm"
    QString format;
    QString extension;
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString extraText;
    QStringList extraList;
    // Seconds since 1970 when built from a file; the older library file stores milliseconds.
    qint64 createTime = 0;
    qint64 duration = 0; // microseconds
    qint64 fileSize = 0; // bytes
    bool videoFile = false;
    bool newFile = false;
    bool imageFile = false;
    int width = 0;
    int height = 0;

    void clear() { *this = ConvertedInfo(); }
};
