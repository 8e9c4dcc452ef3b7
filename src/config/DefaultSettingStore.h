// The legacy defaults file "VideoDefaultSetting.xml": under the root "ROOTITEM" one element
// per section, each key an attribute of it, plus the list of recently used capture regions.
// Every call opens and parses the whole file; the writing calls rewrite it.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

// One recently used capture region.
struct RecordRegionInfo {
    QString text; // the region's name
    QRect rect { 0, 0, 0, 0 };

    bool operator==(const RecordRegionInfo &other) const { return text == other.text && rect == other.rect; }
};

// The file holds a few sections and at most 50 regions, a few kilobytes; since every call parses
// it whole, a larger one is taken as damaged rather than read again and again at start.
constexpr qint64 kMaxDefaultSettingFileSize = 1024 * 1024;

// The per-user defaults file: the data folder + "/VideoDefaultSetting.xml".
QString defaultSettingFilePath();
// Whether the per-user defaults file was found damaged in this run, and where it was kept aside
// (empty when it could not be moved).
bool defaultSettingFileWasDamaged(QString *keptAs = nullptr);

// Each call takes an optional file path; an empty one means the per-user defaults file.
// The key's value on the first section element; the default when the file, the section, the
// attribute or its text is missing. A missing file is created empty; nothing is written.
QString readDefaultSettingValue(
    const QString &section, const QString &key, const QString &defaultValue, const QString &path = QString());
// The same answer; a missing section element is appended and the document is written back.
QString readSettingValue(
    const QString &section, const QString &key, const QString &defaultValue, const QString &path = QString());
// Sets the key on every section element of that name and writes the document back; a missing
// file or section takes nothing.
void writeSettingValue(
    const QString &section, const QString &key, const QString &value, const QString &path = QString());
// Appends the regions of "RecentUsedRegion" (at most its first 50 nodes) to the list, in file
// order; creates that element, empty, when the file has none.
void loadRecentRegions(QList<RecordRegionInfo> &list, const QString &path = QString());
