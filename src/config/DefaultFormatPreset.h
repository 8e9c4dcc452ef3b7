// The stored format presets of "VideoDefaultFormatSetting.xml" in the per-user data folder:
// under the document element one element per preset, named by its "Format_ID" attribute, whose
// first child holds the encoder values as attributes. The program only reads this file.
#pragma once

#include <QString>
#include <optional>

struct DefaultFormatPreset {
    bool audioOnly = false;
    QString videoEncoder;
    QString videoResolution;
    QString videoFrameRate;
    QString videoBitRate;
    QString videoQuality;
    QString audioEncoder;
    QString audioChannel;
    QString audioSampleRate;
    QString audioBitRate;
};

// The data folder + "/VideoDefaultFormatSetting.xml".
QString defaultFormatPresetFilePath();

// The first preset whose "Format_ID" is formatId (exact). None for a missing file (which is not
// created), an unknown identifier or a preset without a value element; a file that does not
// parse is kept aside by isValidFile and has no presets. The record is the caller's own copy.
// An empty path means the per-user file.
std::optional<DefaultFormatPreset> defaultFormatPreset(const QString &formatId, const QString &path = QString());

// An attribute of the preset element itself (not of its value element); empty when the file,
// the preset or the attribute is missing.
QString defaultFormatPresetAttribute(const QString &formatId, const QString &name, const QString &path = QString());
