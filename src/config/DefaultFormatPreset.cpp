/*
 * Finds a preset by its identifier in an XML file and returns either its encoder values as a
 * record or one attribute of the preset element. Both lookups share one search, which parses the
 * file again on each call, so a changed file takes effect at the next lookup.
 */
#include "config/DefaultFormatPreset.h"

#include "app/base/AppPaths.h"
#include "config/XmlDocumentReader.h"

#include <QDomDocument>
#include <QFileInfo>

namespace {

const QString kFormatId = QStringLiteral("Format_ID");

// The first preset element of that identifier; a null element when the file is missing or
// unreadable or no preset has it.
QDomElement findPreset(const QString &formatId, const QString &path, QDomDocument &document)
{
    const QString file = path.isEmpty() ? defaultFormatPresetFilePath() : path;
    // The tree is parsed into the caller's document, which must outlive the returned element,
    // because the element only refers to nodes of that tree.
    if (!QFileInfo::exists(file) || !isValidFile(file, document))
        return QDomElement();
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement preset = node.toElement();
        // A comment or text node converts to a null element, whose attribute is empty, so it
        // cannot match a non-empty identifier.
        if (preset.attribute(kFormatId) == formatId)
            return preset;
    }
    return QDomElement();
}

} // namespace

QString defaultFormatPresetFilePath()
{
    return appDataPath() + QStringLiteral("/VideoDefaultFormatSetting.xml");
}

std::optional<DefaultFormatPreset> defaultFormatPreset(const QString &formatId, const QString &path)
{
    QDomDocument document;
    const QDomElement preset = findPreset(formatId, path, document);
    if (preset.isNull() || !preset.hasChildNodes())
        return std::nullopt;
    const QDomElement values = preset.firstChild().toElement();
    auto read = [&values](const char *name) { return values.attribute(QLatin1String(name)).trimmed(); };
    DefaultFormatPreset record;
    // Only an exact "Y" means audio only; "y" or a missing attribute counts as video. For an
    // audio-only preset the video texts stay empty, even if the file has them.
    record.audioOnly = values.attribute(QStringLiteral("OnlyAudio")) == QLatin1String("Y");
    if (!record.audioOnly) {
        record.videoEncoder = read("V_Encoder");
        record.videoResolution = read("V_Resolution");
        record.videoFrameRate = read("V_FrameRate");
        record.videoBitRate = read("V_BitRate");
        record.videoQuality = read("V_Quality");
    }
    record.audioEncoder = read("A_Encoder");
    record.audioChannel = read("A_Channel");
    record.audioSampleRate = read("A_SampleRate");
    record.audioBitRate = read("A_BitRate");
    return record;
}

QString defaultFormatPresetAttribute(const QString &formatId, const QString &name, const QString &path)
{
    QDomDocument document;
    const QDomElement preset = findPreset(formatId, path, document);
    // The value element is not needed here, so a preset without children still answers.
    return preset.isNull() ? QString() : preset.attribute(name);
}
