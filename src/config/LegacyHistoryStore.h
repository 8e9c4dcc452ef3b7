// The older library file "History.xml" in the per-user data folder: one "Path_item" per file
// with its "Converted_path_" and a "CONVERTED_INFO_" element whose attributes hold the record.
// The library imports it once; these are the three operations the import uses.
#pragma once

#include "media/records/ConvertedInfo.h"

#include <QList>
#include <QString>

// appDataPath() + "/History.xml".
QString legacyHistoryFilePath();

// Appends one new record per entry in file order (the list owns them). Backslashes in the paths
// become "/". Every entry marked new is reported new once: the marks are cleared in the file,
// which is written back once after the walk. A missing or unreadable file adds nothing.
void loadConvertedInfos(QList<ConvertedInfo *> *records, const QString &path = legacyHistoryFilePath());
// Adds an entry for the record's file, or updates the first entry of that file, and writes the
// file. Paths are compared with "\" read as "/", as loading and removal compare them, so a record
// loaded from a backslash entry updates that entry instead of adding a second one.
bool saveConvertedInfo(const ConvertedInfo &record, const QString &path = legacyHistoryFilePath());
// Removes every entry of the file path ("\" read as "/") and writes the file once when any went.
bool removeConvertedInfo(const QString &filePath, const QString &path = legacyHistoryFilePath());
