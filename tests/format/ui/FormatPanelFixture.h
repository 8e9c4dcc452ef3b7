// A small catalogue for the encoder panels: one video container with a preset that offers "Auto"
// and one that does not, two video codecs (one encoding by a quality scale, without audio) and
// an audio-only container. Codec tags the built-in tables do not know keep the titles given here.
#pragma once

#include "format/FormatTestSupport.h"

#include "common/TestSupport.h"

#include <QComboBox>
#include <QTemporaryDir>

namespace panelfixture {

// Builds a catalogue from text templates, loads it from a temporary file and hands out its
// presets, with helpers that work the panels' combo boxes. catalogueText() fills the templates,
// Fixture::load() writes and loads the result, and preset() walks the loaded tree. load() must
// have succeeded before a preset is asked for, because the walk starts at the catalogue it
// creates. pick() and choose() tell a user's choice from the program's by keyboard focus.
const QByteArray kCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<FormatConfig>
    <VideoBitRateList>
        <BitRate name="VB_SD" lowData="1000" highData="4000" midData="2000">
            <item value="4000"/><item value="1000"/><item value="3000"/><item value="2000"/>
        </BitRate>
        <BitRate name="VB_HD" lowData="1500" highData="5000" midData="2500">
            <item value="1000"/><item value="1500"/><item value="2000"/><item value="2500"/>
            <item value="3000"/><item value="4000"/><item value="5000"/>
        </BitRate>
        <BitRate name="VB_UHD" lowData="12000" highData="35000" midData="20000">
            <item value="10000"/><item value="20000"/><item value="35000"/>
        </BitRate>
    </VideoBitRateList>
    <AudioBitRateList>
        <BitRate name="AB_Mono" lowData="32" highData="64" midData="48">
            <item value="32"/><item value="48"/><item value="64"/>
        </BitRate>
        <BitRate name="AB_Stereo" lowData="64" highData="192" midData="128">
            <item value="192"/><item value="64"/><item value="128"/><item value="96"/>
        </BitRate>
    </AudioBitRateList>
    <ResolutionList>
        <Resolution name="SD" width="640" height="480" bitRate="VB_SD"/>
        <Resolution name="HD" width="1280" height="720" bitRate="VB_HD"/>
        <Resolution name="UHD" width="3840" height="2160" bitRate="VB_UHD"/>
    </ResolutionList>
    <SampleRateList>
        <SampleRate name="SR_Three"><item value="48000"/><item value="22050"/><item value="44100"/></SampleRate>
    </SampleRateList>
    <FrameRateList>
        <FrameRate name="FR_Fix">
            <item value="25" fps="25" scale="1"/>
            <item value="23.976" fps="24000" scale="1001"/>
            <item value="12.5" fps="25" scale="2"/>
            <item value="29.97" fps="30000" scale="1001"/>
            <item value="59.94" fps="60000" scale="1001"/>
            <item value="24" fps="24" scale="1"/>
        </FrameRate>
    </FrameRateList>
    <ChannelsList>
        <Channels name="Mono" value="1" bitRate="AB_Mono"/>
        <Channels name="Stereo" value="2" bitRate="AB_Stereo"/>
    </ChannelsList>
    <Categories>
        <item name="Video" srotId="1" platform="All"/>
        <item name="Audio" srotId="2" platform="All"/>
    </Categories>
    <MediaTypes>
        <item categorie="Video" name="BOX" icon="box.png" srotId="1" format="mp4" suffix="mp4" sourceFile="0" platform="All"/>
        <item categorie="Audio" name="SND" icon="snd.png" srotId="1" format="wav" suffix="wav" sourceFile="0" platform="All"/>
    </MediaTypes>
    <Encoders>
        %ENCODER Open 1 0
        %ENCODER Closed 0 0
        <Encoder categorie="Audio" mediaType="SND" name="Tone" srotId="1" platform="All" format="default" suffix="default" editModel="1" formatAuto="496" lossless="0" sourceFile="0" isFinish="1">
            <Default>
                <ACode title="Acc" name="FXA1"/><Channels value="2"/><SampleRate value="44100"/>
                <ABitRate value="128"/><BitDepth value="0"/><SetModel value="1"/><UseAutoFlags value="0"/>
            </Default>
            %AUDIOCODECS
        </Encoder>
    </Encoders>
</FormatConfig>
)";

// Template for both video presets: %1 is the name, %2 the source-file flag and %3 the sort key.
// The audio placeholder stands in the FXV1 item alone, which leaves FXQ1 without audio codecs.
const QByteArray kEncoder = R"(
        <Encoder categorie="Video" mediaType="BOX" name="%1" srotId="%3" platform="All" format="default" suffix="default" editModel="0" formatAuto="511" lossless="0" sourceFile="%2" isFinish="1">
            <Default>
                <VCode title="Avc" name="FXV1"/><Resolution width="1280" height="720"/>
                <FrameRate value="25" fps="25" scale="1"/><VBitRate value="2000"/><Quality value="0"/>
                <ACode title="Acc" name="FXA1"/><Channels value="2"/><SampleRate value="44100"/>
                <ABitRate value="128"/><BitDepth value="0"/><SetModel value="1"/><UseAutoFlags value="0"/>
            </Default>
            <VCode>
                <item codecName="FXV1" codecTitle="Avc" srotId="1" useQuality="0" useBitRate="1">
                    <FrameRate name="FR_Fix"/>
                    <Resolution><item value="UHD"/><item value="SD"/><item value="HD"/></Resolution>
                    %AUDIOCODECS
                </item>
                <item codecName="FXQ1" codecTitle="Qsc" srotId="2" useQuality="1" useBitRate="0">
                    <FrameRate name="FR_Fix"/>
                    <Resolution><item value="SD"/><item value="HD"/></Resolution>
                </item>
            </VCode>
        </Encoder>)";

// Goes into three places: the FXV1 item of both video presets, and the audio preset directly. Acc
// works with a bit rate and Pcm with a bit depth. The values are names of entries in the
// catalogue's lists: "Stereo" there refers to "AB_Stereo" with the rates 192, 64, 128 and 96, so
// renaming an entry means changing it here too.
const QByteArray kAudioCodecs = R"(
                    <ACode>
                        <item codecName="FXA1" codecTitle="Acc" srotId="1" useBitRate="1">
                            <Channels><item value="Mono"/><item value="Stereo"/></Channels>
                            <SampleRate name="SR_Three"/>
                        </item>
                        <item codecName="FXP1" codecTitle="Pcm" srotId="2" useBitDepth="1" useBitRate="0">
                            <Channels><item value="Stereo"/></Channels>
                            <SampleRate name="SR_Three"/>
                            <BitDepth><item value="24"/><item value="16"/></BitDepth>
                        </item>
                    </ACode>)";

inline QByteArray catalogueText()
{
    QByteArray text = kCatalogue;
    auto encoder = [](const char *name, const char *sourceFile, const char *sortId) {
        // The three-argument arg() fills the markers by number and not by place, so %3 standing
        // before %2 in the template does no harm. %AUDIOCODECS has no digit after its percent sign
        // and comes through unchanged.
        return QString::fromUtf8(kEncoder)
            .arg(QLatin1String(name), QLatin1String(sourceFile), QLatin1String(sortId))
            .toUtf8();
    };
    // The whole placeholder is search text and must match the catalogue letter for letter; its
    // digits are not read. The values come from the arguments: Open gets source flag 1 and sort
    // key 1, Closed gets 0 and 2.
    text.replace("%ENCODER Open 1 0", encoder("Open", "1", "1"));
    text.replace("%ENCODER Closed 0 0", encoder("Closed", "0", "2"));
    // Has to come after the two encoder blocks, because they bring in this placeholder themselves.
    // One call replaces all three occurrences; done first, it would leave the raw marker in both
    // video presets.
    text.replace("%AUDIOCODECS", kAudioCodecs);
    return text;
}

struct Fixture {
    // Deletes its folder when destroyed. Members go in reverse order, so the catalogue is released
    // before the folder it was loaded from.
    QTemporaryDir dir;
    std::unique_ptr<formattest::Catalogue> catalogue;

    bool load()
    {
        const QString path = dir.filePath(QStringLiteral("FormatConfig.xml"));
        // When the file cannot be written, the catalogue pointer stays null and no preset may be
        // asked for.
        if (!testsupport::writeFile(path, catalogueText()))
            return false;
        catalogue = formattest::loadCatalogue(path, 2);
        return catalogue->loaded;
    }

    MEDIA_FORMAT::MediaEncoderChunk *preset(const QString &category, const QString &type, const QString &name) const
    {
        // A name missing at one level makes the node null, and the null is passed on to the end.
        // The cast also yields null for a node that is no preset, so one check by the caller
        // covers both cases.
        QFEBaseChunk *node = catalogue->root->childByName(category);
        node = node ? node->childByName(type) : nullptr;
        node = node ? node->childByName(name) : nullptr;
        return dynamic_cast<MEDIA_FORMAT::MediaEncoderChunk *>(node);
    }
    // Open and Closed come from one template and differ in name, source-file flag and sort key, so
    // a difference between their panels stems from these.
    MEDIA_FORMAT::MediaEncoderChunk *open() const { return preset("Video", "BOX", "Open"); }
    MEDIA_FORMAT::MediaEncoderChunk *closed() const { return preset("Video", "BOX", "Closed"); }
    MEDIA_FORMAT::MediaEncoderChunk *tone() const { return preset("Audio", "SND", "Tone"); }
};

// Keeps the list's order, so comparing the result with a QStringList checks the sorting as well as
// the contents.
inline QStringList entries(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// A choice as the user makes it: the list has the keyboard focus, its entry becomes current and
// the list reports the pick. Without focus the same change is the program's.
inline bool pick(QComboBox *list, const QString &text, bool focused = true)
{
    if (focused)
        list->setFocus(Qt::MouseFocusReason);
    else if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    // A focus request can fail, for instance while the window is not active. The pick is then
    // refused, since the panel would take a user's choice for the program's or the reverse.
    if (focused != list->hasFocus())
        return false;
    const int index = list->findText(text);
    if (index < 0)
        return false;
    // Changing the index in code does not emit textActivated, which Qt keeps for choices by the
    // user, so the signal is emitted by hand. If the entry is current already, this line emits
    // nothing and the activation is all a listener hears.
    list->setCurrentIndex(index);
    emit list->textActivated(list->itemText(index));
    return true;
}

// The same choice made so that the list's text changes: when the entry is shown already, the
// program first moves the list to another one (a list that reports its text only when it
// changes would not hear the choice otherwise).
inline bool choose(QComboBox *list, const QString &text, bool focused)
{
    if (list->currentText() == text) {
        // Entry 1 when the first is shown, otherwise entry 0. A list with a single entry has
        // nothing to move to: 1 >= 1, and the choice fails.
        const int other = list->currentIndex() == 0 ? 1 : 0;
        // Made without focus so that the detour counts as the program's. It clears the focus,
        // which the final pick sets again if asked to.
        if (other >= list->count() || !pick(list, list->itemText(other), false))
            return false;
    }
    return pick(list, text, focused);
}

} // namespace panelfixture
