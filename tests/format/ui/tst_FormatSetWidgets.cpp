// The audio and video parameter widgets, the encoder parameter panel and the settings panel of
// the preference pages over a small fixture catalogue, without a display: what each list offers
// and selects, what a user's choice changes and what the program's own changes leave alone.
#include "FormatPanelFixture.h"

#include "app/base/AppPaths.h"
#include "format/ui/QAudioSetWidget.h"
#include "format/ui/QFormatSetWgt.h"
#include "format/ui/QFormatSetWidget.h"
#include "format/ui/QSingleQualityWgt.h"
#include "format/ui/QVideoSetWidget.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/ApplicationStyle.h"
#include "ui/style/QLVBaseButton.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using namespace MEDIA_FORMAT;
using panelfixture::entries;
using panelfixture::pick;

// Lets the codec vector travel in a QVariant, which is how QSignalSpy stores the argument of
// emitAudioCodeChange and how the tests read it back.
Q_DECLARE_METATYPE(std::vector<MEDIA_FORMAT::AudioCodecInfo>)

namespace {

// A list of the parameter rows is as wide as the column, or as its longest entry needs to show
// whole between its margins and clear of its arrow.
int neededWidth(const QLVSDComboBox *list, int columnWidth)
{
    // Starting from the column width means that a list is never narrower than its column. With a
    // column of 80 and an entry that needs 104, the list is 104 wide.
    int width = columnWidth;
    for (int i = 0; i < list->count(); ++i)
        width = std::max(width, list->widthShowingWhole(list->itemText(i)));
    return width;
}

// Where the lists of a row start: equal gaps before, between and after them.
QVector<int> rowLefts(const QWidget *row, const QList<QLVSDComboBox *> &lists, int columnWidth)
{
    int total = 0;
    for (const QLVSDComboBox *list : lists)
        total += neededWidth(list, columnWidth);
    // A row of n lists has n + 1 gaps, and the division drops the remainder. Five lists of 80 in a
    // row of 600 leave 200 / 6 = 33, so they start at 33, 146, 259, 372 and 485, and the 2 spare
    // pixels end up at the right.
    const int gap = (row->width() - total) / (lists.size() + 1);
    QVector<int> lefts;
    int left = gap;
    for (const QLVSDComboBox *list : lists) {
        lefts << left;
        left += neededWidth(list, columnWidth) + gap;
    }
    return lefts;
}

// The "Auto" flags of the video side: 0x1 codec, 0x2 size, 0x4 frame rate and 0x8 bit rate.
constexpr quint32 kAllVideoBits = 0xf;
// The flags the audio widget keeps as its own. They share one word with the video flags without
// overlapping, so the panel can join both sides with a plain OR.
constexpr quint32 kAllAudioBits = 0x1f0;

// Types into an editable list as the user does and ends the edit with Enter.
void typeInto(QComboBox *list, const QString &text)
{
    // Focus comes first because a field's "Auto" flag follows only the list that has it. The list
    // must be editable, since otherwise there is no line edit to type into.
    list->setFocus(Qt::MouseFocusReason);
    // With everything selected, the typed text replaces the current entry and is not added to it.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), text);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
}

} // namespace

// Tests the two parameter widgets first, then the two panels that combine them, over the presets
// of one fixture. Each test gets a new host window from init, builds its widgets inside it through
// hosted, audioFor or videoFor, and loses them again in cleanup. The fixture is loaded once and
// shared, so tests that need a different preset change a copy. Of its presets, open offers "Auto"
// entries, closed does not, and tone is the audio-only one.
class tst_FormatSetWidgets : public QObject {
    Q_OBJECT

    panelfixture::Fixture m_fixture;
    // Owns all widgets made by hosted. Resetting it deletes them, so pointers to them must not be
    // kept from one test to the next.
    std::unique_ptr<QWidget> m_host;

    // A fresh widget in the shown, active host window, so that focus means what it does for a
    // user.
    template <class Widget> Widget *hosted()
    {
        // The host is the parent and deletes the widget. A test may ask for several; they lie on
        // top of each other at the same place, which does not matter for checks on their contents.
        auto *widget = new Widget(m_host.get());
        widget->setGeometry(0, 0, 600, 300);
        widget->show();
        return widget;
    }

    // An audio widget bound to the preset, showing its codecs.
    QAudioSetWidget *audioFor(MediaEncoderChunk *preset)
    {
        auto *audio = hosted<QAudioSetWidget>();
        // The preset comes first because it decides whether the lists offer "Auto". The codecs
        // then fill the lists, and the values are selected last, when there are entries to select.
        audio->setEncoderChunk(*preset);
        // An audio preset keeps its audio codecs itself, while a video preset keeps them under
        // each video codec. The first video codec stands for the preset here, so there must be at
        // least one.
        audio->setAudioCodecInfo(preset->editModel == MediaEncoderChunk::EditAudio
                ? preset->audioCodecs
                : preset->videoCodecs.front().audioCodecs);
        // Passing true also takes over the "Auto" flags of the record, not just its values.
        audio->setDefaultInfo(preset->defInfo, true);
        return audio;
    }

    // Uses the same order as audioFor: preset, codecs, values. The steps are not neutral for the
    // bit rate, as videoListsOfAPreset shows: filling the lists of the open preset replaces the
    // stored 2000 with 2500.
    QVideoSetWidget *videoFor(MediaEncoderChunk *preset)
    {
        auto *video = hosted<QVideoSetWidget>();
        video->setEncoderChunk(*preset);
        video->setVideoCodecInfo(preset->videoCodecs);
        video->setDefaultInfo(preset->defInfo, true);
        return video;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<std::vector<AudioCodecInfo>>();
        // Registered under the bare name as well, because signals that spell the type without its
        // namespace are looked up by that text.
        qRegisterMetaType<FormatSetModel>("FormatSetModel");
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        initApplicationStyle(nullptr);
        QVERIFY(m_fixture.load());
        // Stops the run if one of the three presets is missing, as the tests dereference them
        // unchecked.
        QVERIFY(m_fixture.open() && m_fixture.closed() && m_fixture.tone());
    }

    // Runs before every test function and again for each data row, so no row sees lists or flags
    // changed by another.
    void init()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_host->show();
        QApplication::setActiveWindow(m_host.get());
        // Keyboard focus works only in the active window. Without this wait the tests that depend
        // on a focused list could run too early and see no change of flags.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get(), testsupport::kDesktopAnswerMs));
    }

    void cleanup() { m_host.reset(); }

    // --- the audio widget ---

    void audioListsOfAPreset()
    {
        // The open preset allows "Auto", which comes first in every list, yet the preset's own
        // values are what is selected.
        QAudioSetWidget *audio = audioFor(m_fixture.open());
        QCOMPARE(entries(audio->encoderList()), QStringList({ "Auto", "Acc", "Pcm" }));
        QCOMPARE(entries(audio->channelList()), QStringList({ "Auto", "1", "2" }));
        QCOMPARE(entries(audio->sampleList()), QStringList({ "Auto", "22050 Hz", "44100 Hz", "48000 Hz" }));
        QCOMPARE(entries(audio->bitRateList()), QStringList({ "Auto", "64 kbps", "96 kbps", "128 kbps", "192 kbps" }));
        QCOMPARE(audio->encoderList()->currentText(), QString("Acc"));
        QCOMPARE(audio->channelList()->currentText(), QString("2"));
        QCOMPARE(audio->sampleList()->currentText(), QString("44100 Hz"));
        QCOMPARE(audio->bitRateList()->currentText(), QString("128 kbps"));
        // The codec decides which of the two lists is shown: "Acc" is described by a bit rate,
        // "Pcm" by a bit depth.
        QVERIFY(audio->bitRateShown());
        QVERIFY(!audio->bitDepthShown());

        // Without the preset's source-file flag no list offers "Auto".
        QAudioSetWidget *closed = audioFor(m_fixture.closed());
        QCOMPARE(entries(closed->encoderList()), QStringList({ "Acc", "Pcm" }));
        QCOMPARE(entries(closed->channelList()), QStringList({ "1", "2" }));
    }

    void automaticFieldsShowAuto()
    {
        QAudioSetWidget *audio = audioFor(m_fixture.open());
        MediaDefInfo info = audio->workingInfo();
        // Marks channels and sample rate as automatic. Those two lists then show "Auto", while the
        // bit rate, whose flag 0x80 is clear, still shows its number.
        info.useAutoFlags = 0x20 | 0x40;
        audio->setDefaultInfo(info, true);
        QCOMPARE(audio->channelList()->currentText(), QString("Auto"));
        QCOMPARE(audio->sampleList()->currentText(), QString("Auto"));
        QCOMPARE(audio->bitRateList()->currentText(), QString("128 kbps"));
        QCOMPARE(audio->currentAutoFlags(), quint32(0x60));
        // Without the preset's "Auto" entries the values are shown.
        QAudioSetWidget *closed = audioFor(m_fixture.closed());
        info = closed->workingInfo();
        // The flag is given although this preset has no "Auto" entry to show for it, so the list
        // falls back to the value, 2 channels.
        info.useAutoFlags = 0x20;
        closed->setDefaultInfo(info, true);
        QCOMPARE(closed->channelList()->currentText(), QString("2"));
    }

    // With no codecs to describe, "Auto" is the one entry left in each list, and the chosen codec
    // is an empty record that callers have to test before use.
    void emptyCodecListLeavesOnlyAuto()
    {
        QAudioSetWidget *audio = hosted<QAudioSetWidget>();
        audio->setEncoderChunk(*m_fixture.open());
        audio->setAudioCodecInfo({});
        QCOMPARE(entries(audio->encoderList()), QStringList({ "Auto" }));
        for (QComboBox *list :
            { static_cast<QComboBox *>(audio->channelList()), static_cast<QComboBox *>(audio->sampleList()),
                static_cast<QComboBox *>(audio->bitRateList()), static_cast<QComboBox *>(audio->bitDepthList()) })
            QCOMPARE(entries(list), QStringList({ "Auto" }));
        QVERIFY(!audio->chosenCodec().codec);
    }

    void codecWithoutRecordIsSkipped()
    {
        std::vector<AudioCodecInfo> list;
        list.emplace_back(); // a tag the tables do not know: no codec record
        // The usable codecs are added behind the empty one, so the widget has to get past the
        // first element to find them.
        list.insert(list.end(), m_fixture.closed()->videoCodecs.front().audioCodecs.begin(),
            m_fixture.closed()->videoCodecs.front().audioCodecs.end());
        QAudioSetWidget *audio = hosted<QAudioSetWidget>();
        // A copy, because the codec title is changed next and the other tests share the fixture's
        // preset.
        MediaEncoderChunk preset = *m_fixture.closed();
        // A codec that the list does not have, so the widget cannot simply select the stored one
        // and has to choose a replacement.
        preset.defInfo.audioCodec.setTitle("Gone");
        preset.defInfo.audioCodec.setName("GONE");
        audio->setEncoderChunk(preset);
        audio->setAudioCodecInfo(list);
        QCOMPARE(entries(audio->encoderList()), QStringList({ "Acc", "Pcm" }));
        // The first entry that has a codec stands in for the unknown one.
        QCOMPARE(audio->workingInfo().audioCodec.title(), QString("Acc"));
        QCOMPARE(audio->workingInfo().audioCodec.name(), QString("FXA1"));
    }

    // The fixture offers 22050, 44100 and 48000. A rate below all of them takes the smallest, as
    // with indexNotAbove in the rules.
    void sampleRateFollowsThePreviousValue_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<QString>("shown");
        QTest::newRow("44100 stays") << 44100 << "44100 Hz";
        QTest::newRow("8000 takes the smallest") << 8000 << "22050 Hz";
        QTest::newRow("96000 takes the largest") << 96000 << "48000 Hz";
    }

    void sampleRateFollowsThePreviousValue()
    {
        QFETCH(int, previous);
        QFETCH(QString, shown);
        QAudioSetWidget *audio = audioFor(m_fixture.closed());
        MediaDefInfo info = audio->workingInfo();
        info.sampleRate = previous;
        // Changing the codec as well makes the widget fill the sample-rate list again, and that is
        // when the previous rate is matched to an entry.
        info.audioCodec.setTitle("Pcm");
        audio->setDefaultInfo(info, false);
        QCOMPARE(audio->sampleList()->currentText(), shown);
        // The stored rate has to follow the entry shown. For 96000 both end at 48000, so a rate
        // the codec lacks is not kept.
        QCOMPARE(audio->workingInfo().sampleRate, leadingSample(shown));
    }

    // The middle value of this layout is 128. It lifts lower rates and leaves higher ones: 64 and
    // 96 become 128, while 192 stays.
    void bitRateOfAChannelLayout_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("selected");
        QTest::newRow("96 rises to the middle value") << 96 << 128;
        QTest::newRow("192 stays") << 192 << 192;
        QTest::newRow("64 rises to the middle value") << 64 << 128;
    }

    void bitRateOfAChannelLayout()
    {
        QFETCH(int, current);
        QFETCH(int, selected);
        QAudioSetWidget *audio = audioFor(m_fixture.closed());
        MediaDefInfo info = audio->workingInfo();
        info.audioBitRate = current;
        audio->setDefaultInfo(info, false);
        // Setting a record does not lift its rate. That happens only with the channel choice on
        // the next line, so the two steps are checked apart.
        QCOMPARE(audio->workingInfo().audioBitRate, current);
        // Calls the handler directly because "2" is already the selected entry, and selecting it
        // again need not raise a change.
        audio->OnCmdChannelChange("2");
        QCOMPARE(audio->workingInfo().audioBitRate, selected);
        QCOMPARE(audio->bitRateList()->currentText(), QStringLiteral("%1 kbps").arg(selected));
        QCOMPARE(audio->workingInfo().channels, 2);
    }

    void bitDepthCodecSwapsTheBitRateList()
    {
        QAudioSetWidget *audio = audioFor(m_fixture.closed());
        QVERIFY(pick(audio->encoderList(), "Pcm"));
        QVERIFY(audio->bitDepthShown());
        QVERIFY(!audio->bitRateShown());
        // Stored order; no depth is above the previous 0 of a bit-rate codec: the first stays.
        QCOMPARE(entries(audio->bitDepthList()), QStringList({ "24 bit", "16 bit" }));
        QCOMPARE(audio->workingInfo().bitDepth, 24);
        MediaDefInfo info = audio->workingInfo();
        // No entry equals 20, and of the two only 16 is not above it, so 16 is expected when the
        // list is filled again.
        info.bitDepth = 20;
        audio->setDefaultInfo(info, false);
        // The same codec is handed over once more to have the depth list refilled with 20 as the
        // previous value.
        audio->OnCmdCodecChange("Pcm");
        QCOMPARE(audio->bitDepthList()->currentText(), QString("16 bit"));
        QCOMPARE(audio->workingInfo().bitDepth, 16);
        QVERIFY(pick(audio->encoderList(), "Acc"));
        QVERIFY(!audio->bitDepthShown());
        QVERIFY(audio->bitRateShown());

        // Switched off, the widget leaves both lists as they are.
        QAudioSetWidget *fixed = hosted<QAudioSetWidget>();
        // Both switches are turned off before the codecs arrive, since filling the lists is what
        // would otherwise show one and hide the other.
        fixed->setAutoShowBitRate(false);
        fixed->setAutoShowBitDepth(false);
        fixed->setEncoderChunk(*m_fixture.closed());
        fixed->setAudioCodecInfo(m_fixture.closed()->videoCodecs.front().audioCodecs);
        QVERIFY(pick(fixed->encoderList(), "Pcm"));
        // Although "Pcm" is a bit-depth codec, the bit rate stays on show and the bit depth stays
        // hidden.
        QVERIFY(fixed->bitRateShown());
        QVERIFY(!fixed->bitDepthShown());
    }

    // Only a choice in the list that has the keyboard focus sets or clears a field's "Auto".
    void onlyTheFocusedListChangesAutoFlags_data()
    {
        // The number is an index into the array of lists in the test function, so both have to
        // keep the same order.
        QTest::addColumn<int>("list"); // 0 codec, 1 channels, 2 sample rate, 3 bit rate
        QTest::addColumn<quint32>("bit");
        QTest::newRow("codec") << 0 << quint32(0x10);
        QTest::newRow("channels") << 1 << quint32(0x20);
        QTest::newRow("sample rate") << 2 << quint32(0x40);
        QTest::newRow("bit rate") << 3 << quint32(0x80);
    }

    void onlyTheFocusedListChangesAutoFlags()
    {
        QFETCH(int, list);
        QFETCH(quint32, bit);
        QAudioSetWidget *audio = audioFor(m_fixture.open());
        QComboBox *lists[] = { audio->encoderList(), audio->channelList(), audio->sampleList(), audio->bitRateList() };
        QComboBox *target = lists[list];
        // The last entry is a real value in all four lists, as "Auto" comes first where it is
        // offered.
        const QString value = target->itemText(target->count() - 1);
        QCOMPARE(audio->currentAutoFlags(), quint32(0));

        // The last argument says whether the list gets the focus first. The four steps go through
        // both cases for setting the flag and then both for clearing it.
        QVERIFY(panelfixture::choose(target, "Auto", false));
        QCOMPARE(audio->currentAutoFlags(), quint32(0));
        QVERIFY(panelfixture::choose(target, "Auto", true));
        QCOMPARE(audio->currentAutoFlags(), bit);
        QVERIFY(panelfixture::choose(target, value, false));
        QCOMPARE(audio->currentAutoFlags(), bit);
        QVERIFY(panelfixture::choose(target, value, true));
        QCOMPARE(audio->currentAutoFlags(), quint32(0));

        // A record given with its flags replaces them.
        MediaDefInfo info = audio->workingInfo();
        // Contains the video flags too. The audio widget must drop 0xf and keep 0x1f0, otherwise
        // it would report flags that belong to the other side.
        info.useAutoFlags = 0x1ff;
        audio->setDefaultInfo(info, true);
        QCOMPARE(audio->currentAutoFlags(), kAllAudioBits);
    }

    // Choosing "Auto" does more than set the flag: the working value returns to the preset's
    // 44100, so the picked 48000 does not linger behind it.
    void autoTakesThePresetValue()
    {
        QAudioSetWidget *audio = audioFor(m_fixture.open());
        QVERIFY(pick(audio->sampleList(), "48000 Hz"));
        QCOMPARE(audio->workingInfo().sampleRate, 48000);
        QVERIFY(pick(audio->sampleList(), "Auto"));
        QCOMPARE(audio->workingInfo().sampleRate, 44100);
        MediaDefInfo out;
        audio->getDefaultInfo(out);
        // The record handed out carries the flag together with the value; 0x40 is the sample
        // rate's.
        QCOMPARE(out.useAutoFlags, quint32(0x40));
    }

    // The widget remembers the user's own rate apart from the rate in use. High quality puts 192
    // in use and small size 64, but a return to custom brings back the 96 picked before.
    void customBitRateFollowsEveryChange()
    {
        QAudioSetWidget *audio = audioFor(m_fixture.closed());
        MediaDefInfo info = audio->workingInfo();
        info.setModel = FormatSetHighQuality;
        audio->setDefaultInfo(info, true);
        QCOMPARE(audio->currentModel(), FormatSetHighQuality);
        QVERIFY(pick(audio->bitRateList(), "96 kbps"));
        QCOMPARE(audio->workingInfo().audioBitRate, 96);
        QCOMPARE(audio->customBitRate(), 96);
        // Another parameter changes while 96 is in use, and the remembered rate must still be 96
        // afterwards.
        QVERIFY(pick(audio->sampleList(), "48000 Hz"));
        QCOMPARE(audio->customBitRate(), 96);
        audio->OnSetModelChange(FormatSetCustom);
        QCOMPARE(audio->workingInfo().audioBitRate, 96);
        audio->OnSetModelChange(FormatSetHighQuality);
        QCOMPARE(audio->workingInfo().audioBitRate, 192);
        QCOMPARE(audio->bitRateList()->currentText(), QString("192 kbps"));
        audio->OnSetModelChange(FormatSetSmallSize);
        QCOMPARE(audio->workingInfo().audioBitRate, 64);
    }

    void entriesWithoutNumbersChangeNothing()
    {
        QAudioSetWidget *audio = audioFor(m_fixture.closed());
        // Both added entries read as 0, one because it is 0 and the other because it has no
        // digits. Zero counts as "no value", so the working record keeps 128 and 44100.
        audio->bitRateList()->addItem("0 kbps");
        audio->sampleList()->addItem("rate");
        QSignalSpy changes(audio, &QAudioSetWidget::emitFormatChange);
        QVERIFY(pick(audio->bitRateList(), "0 kbps"));
        QVERIFY(pick(audio->sampleList(), "rate"));
        QCOMPARE(audio->workingInfo().audioBitRate, 128);
        QCOMPARE(audio->workingInfo().sampleRate, 44100);
        // The change signal still comes once for each pick, even though neither value moved. A
        // receiver must not take the signal as proof of a new value.
        QCOMPARE(changes.count(), 2);
    }

    // --- the video widget ---

    void videoListsOfAPreset()
    {
        // "12.5 fps" shows that the frame rates are listed as the catalogue has them; cutting to
        // whole numbers happens only on a pick.
        QVideoSetWidget *video = videoFor(m_fixture.open());
        QCOMPARE(entries(video->encoderList()), QStringList({ "Auto", "Avc", "Qsc" }));
        QCOMPARE(entries(video->resolutionList()), QStringList({ "Auto", "640x480", "1280x720", "3840x2160" }));
        QCOMPARE(entries(video->frameRateList()),
            QStringList({ "Auto", "12.5 fps", "23.976 fps", "24 fps", "25 fps", "29.97 fps", "59.94 fps" }));
        QCOMPARE(entries(video->bitRateList()),
            QStringList(
                { "Auto", "1000 kbps", "1500 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "4000 kbps", "5000 kbps" }));
        QCOMPARE(video->encoderList()->currentText(), QString("Avc"));
        QCOMPARE(video->resolutionList()->currentText(), QString("1280x720"));
        QCOMPARE(video->frameRateList()->currentText(), QString("25 fps"));
        // The codec list was refilled ("Auto" came first), so the stored 2000 kbps gave way to the
        // middle value of the size's bit rates, as a new codec choice does.
        QCOMPARE(video->bitRateList()->currentText(), QString("2500 kbps"));
        QCOMPARE(video->workingInfo().videoBitRate, 2500);
        QCOMPARE(video->qualityList()->count(), 11);
        QCOMPARE(video->qualityList()->itemText(10), QString("100%"));
        // Without that refill the stored rate stays.
        QCOMPARE(videoFor(m_fixture.closed())->workingInfo().videoBitRate, 2000);
        QVERIFY(!video->qualityShown());
        QVERIFY(video->bitRateShown());
    }

    // Sizes are matched by area, as in the rules: 320x240 is smaller than every entry and takes
    // the smallest, and 1920x1080 takes the next one below it.
    void resolutionFollowsThePreviousSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1920x1080 takes 1280x720") << 1920 << 1080 << "1280x720";
        QTest::newRow("320x240 takes 640x480") << 320 << 240 << "640x480";
        QTest::newRow("4K stays") << 3840 << 2160 << "3840x2160";
    }

    void resolutionFollowsThePreviousSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, shown);
        QVideoSetWidget *video = hosted<QVideoSetWidget>();
        // The width and height are changed in a copy. setDefaultInfo is not called on purpose of
        // the check: the size has to come from filling the lists alone.
        MediaEncoderChunk preset = *m_fixture.closed();
        preset.defInfo.width = width;
        preset.defInfo.height = height;
        video->setEncoderChunk(preset);
        video->setVideoCodecInfo(preset.videoCodecs);
        QCOMPARE(video->resolutionList()->currentText(), shown);
        QCOMPARE(panelfixture::entries(video->resolutionList()).indexOf(shown) >= 0, true);
        // The working record must hold the entry's size and not the preset's, or the list would
        // show one size while another was stored.
        QCOMPARE(QStringLiteral("%1x%2").arg(video->workingInfo().width).arg(video->workingInfo().height), shown);
    }

    // The first four rows are accepted and the rest are refused. Star, small x and capital X all
    // separate the sides, and the accepted text is rewritten with a small x.
    void typedResolutions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("star") << "1280*720"
                              << "1280x720" << 1280 << 720;
        QTest::newRow("small x") << "1280x720"
                                 << "1280x720" << 1280 << 720;
        QTest::newRow("capital X") << "1280X720"
                                   << "1280x720" << 1280 << 720;
        QTest::newRow("any size") << "1000*500"
                                  << "1000x500" << 1000 << 500;
        QTest::newRow("letters restore the size") << "abc"
                                                  << "640x480" << 640 << 480;
        QTest::newRow("a zero side restores the size") << "0x720"
                                                       << "640x480" << 640 << 480;
        QTest::newRow("separator first restores the size") << "x720"
                                                           << "640x480" << 640 << 480;
    }

    void typedResolutions()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, width);
        QFETCH(int, height);
        QVideoSetWidget *video = videoFor(m_fixture.closed());
        // Gives the refused rows a known size to return to. No accepted row is 640 wide, which
        // lets the last check tell refused rows by their width.
        QVERIFY(pick(video->resolutionList(), "640x480"));
        // Taken before typing, because an editable combo box may add what was typed as a new entry
        // on Enter; a refused text must not stay in the list.
        const QStringList before = entries(video->resolutionList());
        typeInto(video->resolutionList(), typed);
        QCOMPARE(video->resolutionList()->currentText(), shown);
        QCOMPARE(video->workingInfo().width, width);
        QCOMPARE(video->workingInfo().height, height);
        QCOMPARE(video->currentAutoFlags() & 0x2, quint32(0));
        // A typed text that is no size leaves no entry behind.
        if (width == 640)
            QCOMPARE(entries(video->resolutionList()), before);
    }

    // Accepted numbers are held to 1000000 and shown with their unit. Zero and text without a
    // number bring back the 2000 that was there before.
    void typedBitRates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::newRow("a plain number") << "2345"
                                        << "2345 kbps" << 2345;
        QTest::newRow("held to 1000000") << "2000000"
                                         << "1000000 kbps" << 1000000;
        QTest::newRow("zero restores") << "0"
                                       << "2000 kbps" << 2000;
        QTest::newRow("letters restore") << "fast"
                                         << "2000 kbps" << 2000;
    }

    void typedBitRates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        QVideoSetWidget *video = videoFor(m_fixture.closed());
        QCOMPARE(video->workingInfo().videoBitRate, 2000);
        typeInto(video->bitRateList(), typed);
        QCOMPARE(video->bitRateList()->currentText(), shown);
        QCOMPARE(video->workingInfo().videoBitRate, stored);
        // A typed rate also becomes the remembered custom rate, in its limited form: for "2000000"
        // both are 1000000.
        QCOMPARE(video->customBitRate(), stored);
        // 2000 is the result of the refused rows, so this looks for leftovers of "0" and "fast" in
        // the list.
        if (stored == 2000)
            QCOMPARE(video->bitRateList()->findText(typed), -1);
    }

    void pickedFrameRates_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("scale");
        QTest::newRow("23.976") << "23.976 fps" << 23.976f << 24000 << 1001;
        QTest::newRow("24") << "24 fps" << 24.0f << 24 << 1;
        QTest::newRow("25") << "25 fps" << 25.0f << 25 << 1;
        QTest::newRow("29.97") << "29.97 fps" << 29.97f << 30000 << 1001;
        QTest::newRow("59.94") << "59.94 fps" << 59.94f << 60000 << 1001;
        // The catalogue says 25/2, but a pick goes through the table.
        QTest::newRow("12.5 is cut to 12") << "12.5 fps" << 12.5f << 12 << 1;
    }

    // A pick stores two forms of the rate. frameRate keeps the number of the entry, while fps and
    // scale come from the table, so "12.5 fps" is stored as 12.5 next to 12/1.
    void pickedFrameRates()
    {
        QFETCH(QString, entry);
        QFETCH(float, value);
        QFETCH(int, fps);
        QFETCH(int, scale);
        QVideoSetWidget *video = videoFor(m_fixture.closed());
        QVERIFY(pick(video->frameRateList(), entry));
        QCOMPARE(video->workingInfo().frameRate, value);
        QCOMPARE(video->workingInfo().fps, fps);
        QCOMPARE(video->workingInfo().scale, scale);
    }

    void qualityEntries()
    {
        QVideoSetWidget *video = videoFor(m_fixture.closed());
        // The list is hidden for this codec: the program picks, which needs no focus here.
        QVERIFY(pick(video->qualityList(), "70%", false));
        QCOMPARE(video->workingInfo().quality, 70);
        QVERIFY(pick(video->qualityList(), "Auto", false));
        // "Auto" is stored as quality 0, the same value qualityFromText gives for it.
        QCOMPARE(video->workingInfo().quality, 0);
    }

    // The audio side depends on the chosen video codec, so each codec change sends out that
    // codec's audio list. An empty list has to be sent as well, otherwise the codecs of the
    // previous choice would stay on offer.
    void codecChoiceHandsOverItsAudioCodecs()
    {
        QVideoSetWidget *video = videoFor(m_fixture.closed());
        QSignalSpy handed(video, &QVideoSetWidget::emitAudioCodeChange);
        QVERIFY(pick(video->encoderList(), "Qsc"));
        QCOMPARE(handed.count(), 1);
        // That codec has no audio codecs: the empty list is handed over all the same.
        QVERIFY(handed.takeFirst().at(0).value<std::vector<AudioCodecInfo>>().empty());
        // "Qsc" is controlled by quality instead of bit rate, so the two lists change places and
        // change back with "Avc".
        QVERIFY(video->qualityShown());
        QVERIFY(!video->bitRateShown());
        QVERIFY(pick(video->encoderList(), "Avc"));
        // The count is 1 again because takeFirst removed the earlier signal from the spy.
        QCOMPARE(handed.count(), 1);
        QCOMPARE(handed.takeFirst().at(0).value<std::vector<AudioCodecInfo>>().size(), size_t(2));
        // A name the list does not have hands over nothing and leaves the lists emptied.
        video->OnCmdCodecChange("Nothing");
        QCOMPARE(handed.count(), 0);
        QVERIFY(entries(video->resolutionList()).isEmpty());
        QVERIFY(entries(video->frameRateList()).isEmpty());
        QVERIFY(entries(video->bitRateList()).isEmpty());
    }

    void videoAutoOnlyFromTheFocusedList()
    {
        QVideoSetWidget *video = videoFor(m_fixture.open());
        const std::pair<QComboBox *, quint32> lists[] = { { video->encoderList(), 0x1 },
            { video->resolutionList(), 0x2 }, { video->frameRateList(), 0x4 }, { video->bitRateList(), 0x8 } };
        // Grows with the lists in turn: 0x1, 0x3, 0x7, 0xf. A focused choice must add its own flag
        // and leave the earlier ones set.
        quint32 expected = 0;
        for (const auto &[list, bit] : lists) {
            QVERIFY(panelfixture::choose(list, "Auto", false));
            QCOMPARE(video->currentAutoFlags(), expected);
            QVERIFY(panelfixture::choose(list, "Auto", true));
            expected |= bit;
            QCOMPARE(video->currentAutoFlags(), expected);
        }
        QCOMPARE(expected, kAllVideoBits);
        // "Auto" takes the preset's values.
        QCOMPARE(video->workingInfo().width, 1280);
        // This is the preset's stored 2000 and not the 2500 that was selected when the lists were
        // filled.
        QCOMPARE(video->workingInfo().videoBitRate, 2000);
    }

    void modelChangeSetsTheVideoBitRate()
    {
        QVideoSetWidget *video = videoFor(m_fixture.closed());
        // Makes 3000 the custom rate, which the last model change has to bring back after 5000 and
        // 1500 have been in use.
        QVERIFY(pick(video->bitRateList(), "3000 kbps"));
        video->OnSetModelChange(FormatSetHighQuality);
        QCOMPARE(video->workingInfo().videoBitRate, 5000);
        QCOMPARE(video->bitRateList()->currentText(), QString("5000 kbps"));
        video->OnSetModelChange(FormatSetSmallSize);
        QCOMPARE(video->workingInfo().videoBitRate, 1500);
        video->OnSetModelChange(FormatSetCustom);
        QCOMPARE(video->workingInfo().videoBitRate, 3000);
        // The preset of the nearest size not above: 1000x700 uses 640x480's.
        QVERIFY(video->bitRatePresetForResolution("1000x700", true));
        QCOMPARE(video->bitRatePresetForResolution("1000x700", true)->high(), 4000);
        QVERIFY(!video->bitRatePresetForResolution("1000x700", false));
        // Unlike the choice of a list entry, a size below all others gets no preset at all here,
        // so callers must be ready for null. Unreadable text gives null too.
        QVERIFY(!video->bitRatePresetForResolution("320x200", true));
        QVERIFY(!video->bitRatePresetForResolution(QString(), true));
    }

    // --- the encoder parameter panel ---

    void everyEditLeavesThePresetOnCustom_data()
    {
        // videoSide and list together choose the list to edit; the index counts codec, size or
        // channels, rate, bit rate, in the order of the arrays in the test function.
        QTest::addColumn<bool>("videoSide");
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("entry");
        QTest::newRow("video codec") << true << 0 << "Qsc";
        QTest::newRow("resolution") << true << 1 << "640x480";
        QTest::newRow("frame rate") << true << 2 << "24 fps";
        // The preset's own value, picked again, still counts as an edit.
        QTest::newRow("bit rate back to the preset's") << true << 3 << "5000 kbps";
        QTest::newRow("audio codec") << false << 0 << "Pcm";
        QTest::newRow("channels") << false << 1 << "1";
        QTest::newRow("sample rate") << false << 2 << "48000 Hz";
        QTest::newRow("audio bit rate") << false << 3 << "96 kbps";
    }

    void everyEditLeavesThePresetOnCustom()
    {
        QFETCH(bool, videoSide);
        QFETCH(int, list);
        QFETCH(QString, entry);
        auto *panel = hosted<QFormatSetWidget>();
        panel->setPreferredModel(FormatSetHighQuality);
        QFECostomEncoder custom;
        custom.fillFromEncoder(m_fixture.closed(), true);
        // fillFromEncoder is followed by an explicit copy of the values, so the test decides
        // exactly what the panel is given.
        custom.parameters = m_fixture.closed()->defInfo;
        custom.parameters.setModel = FormatSetHighQuality;
        panel->setCostomEncoder(custom);
        // With false the choice is announced, and the video widget moves from the stored 2000 to
        // 5000. That makes "5000 kbps" the value already in use when its row picks it.
        panel->qualityWidget()->selectModel(FormatSetHighQuality, false);
        QCOMPARE(panel->qualityWidget()->currentModel(), FormatSetHighQuality);
        QCOMPARE(panel->videoWidget()->workingInfo().videoBitRate, 5000);
        QVideoSetWidget *video = panel->videoWidget();
        QAudioSetWidget *audio = panel->audioWidget();
        QComboBox *videoLists[]
            = { video->encoderList(), video->resolutionList(), video->frameRateList(), video->bitRateList() };
        QComboBox *audioLists[]
            = { audio->encoderList(), audio->channelList(), audio->sampleList(), audio->bitRateList() };
        QVERIFY(pick(videoSide ? videoLists[list] : audioLists[list], entry));
        QCOMPARE(panel->qualityWidget()->currentModel(), FormatSetCustom);
        // The stored model and the checked button can differ, as selectModelWithoutAButton shows,
        // so both are checked.
        QVERIFY(panel->qualityWidget()->button(FormatSetCustom)->isChecked());
    }

    void customDefInfoHoldsBothSidesFlags()
    {
        auto *panel = hosted<QFormatSetWidget>();
        QFECostomEncoder custom;
        custom.fillFromEncoder(m_fixture.open(), true);
        custom.parameters = m_fixture.open()->defInfo;
        // Starts with one flag on each side, the size and the sample rate. The two picks add 0x4
        // and 0x80, and all four have to come out together as 0xc6.
        custom.parameters.useAutoFlags = 0x2 | 0x40;
        custom.parameters.compression = 7;
        panel->setCostomEncoder(custom);
        QVERIFY(pick(panel->videoWidget()->frameRateList(), "Auto"));
        QVERIFY(pick(panel->audioWidget()->bitRateList(), "Auto"));
        MediaDefInfo out;
        // A flag that neither side sets. It must be gone afterwards, which shows that the panel
        // assigns the flags and does not add to them.
        out.useAutoFlags = 0x100; // whatever the caller had is replaced
        out.compression = 3;
        panel->getCostomDefInfo(out);
        QCOMPARE(out.useAutoFlags, quint32(0x2 | 0x4 | 0x40 | 0x80));
        QCOMPARE(out.setModel, FormatSetCustom);
        // The panel does not edit this field, so the caller's 3 stays and the 7 given to the panel
        // is not copied out.
        QCOMPARE(out.compression, 3);
        QCOMPARE(out.videoCodec.title(), QString("Avc"));
        QCOMPARE(out.audioCodec.name(), QString("FXA1"));
        QCOMPARE(out.width, 1280);
    }

    void selectModelWithoutAButton()
    {
        // Stands on its own without the host window, as checked buttons and signals need neither
        // focus nor display.
        QSingleQualityWgt quality;
        QSignalSpy changes(&quality, &QSingleQualityWgt::emitSetModelChange);
        // True selects without a signal, which is why the count is still 0 after two calls.
        quality.selectModel(FormatSetHighQuality, true);
        QVERIFY(quality.button(FormatSetHighQuality)->isChecked());
        // A model with no button is remembered as the current one, but the old button stays
        // checked and no signal goes out, even though false asks for one.
        quality.selectModel(FormatSetModel(3), false);
        QCOMPARE(int(quality.currentModel()), 3);
        QVERIFY(quality.button(FormatSetHighQuality)->isChecked());
        QCOMPARE(changes.count(), 0);
        quality.selectModel(FormatSetSmallSize, false);
        QCOMPARE(changes.count(), 1);
    }

    // Restoring returns to the parameters last given to the panel, not to the state before the
    // latest edit. The preferred model then decides whether the stored rates stand or are replaced
    // by those of a quality preset.
    void restoreGoesBackToTheGivenParameters()
    {
        auto *panel = hosted<QFormatSetWidget>();
        QFECostomEncoder custom;
        custom.fillFromEncoder(m_fixture.closed(), true);
        custom.parameters = m_fixture.closed()->defInfo;
        panel->setCostomEncoder(custom);
        QVERIFY(pick(panel->videoWidget()->bitRateList(), "4000 kbps"));
        QVERIFY(pick(panel->audioWidget()->bitRateList(), "64 kbps"));
        // Changed silently, so the selector stands on small size while both widgets keep the
        // picked 4000 and 64. The restore therefore has edited values and a moved selector to deal
        // with.
        panel->qualityWidget()->selectModel(FormatSetSmallSize, true);

        // Preferred preset "Custom": the stored values, the selector as it was.
        panel->onRestoreDefaultInfo();
        QCOMPARE(panel->videoWidget()->workingInfo().videoBitRate, 2000);
        QCOMPARE(panel->audioWidget()->workingInfo().audioBitRate, 128);
        QCOMPARE(panel->videoWidget()->currentModel(), FormatSetCustom);
        // With "Custom" preferred, restoring resets the widgets but does not touch the selector,
        // so the two may disagree afterwards.
        QCOMPARE(panel->qualityWidget()->currentModel(), FormatSetSmallSize);

        panel->setPreferredModel(FormatSetHighQuality);
        panel->onRestoreDefaultInfo();
        QCOMPARE(panel->qualityWidget()->currentModel(), FormatSetHighQuality);
        // Now the preferred model is applied on top of the stored values, so 5000 and 192 replace
        // 2000 and 128.
        QCOMPARE(panel->videoWidget()->workingInfo().videoBitRate, 5000);
        QCOMPARE(panel->audioWidget()->workingInfo().audioBitRate, 192);
    }

    // A record without any codecs must still keep its numbers. The lists have nothing to offer,
    // yet the rate and the model given are what the panel reports.
    void customEncoderWithoutCodecs()
    {
        auto *panel = hosted<QFormatSetWidget>();
        MediaEncoderChunk bare;
        bare.editModel = MediaEncoderChunk::EditVideo;
        QFECostomEncoder custom;
        custom.fillFromEncoder(&bare, true);
        custom.parameters.videoBitRate = 777;
        custom.parameters.setModel = FormatSetSmallSize;
        QSignalSpy refreshed(panel, &QFormatSetWidget::emitrefreshFormatView);
        panel->setCostomEncoder(custom);
        // Handing over an encoder asks for one refresh of the view, however many lists are filled
        // on the way.
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(panel->givenInfo().videoBitRate, 777);
        QCOMPARE(panel->videoWidget()->workingInfo().videoBitRate, 777);
        QCOMPARE(panel->qualityWidget()->currentModel(), FormatSetSmallSize);
        QCOMPARE(panel->videoWidget()->encoderList()->count(), 0);
        QVERIFY(!panel->audioWidget()->isHidden());

        // Its base preset gone from the catalogue, a record still shows its own values.
        QFECostomEncoder orphan;
        orphan.parameters.audioBitRate = 55;
        panel->setCostomEncoder(orphan);
        QCOMPARE(panel->audioWidget()->workingInfo().audioBitRate, 55);
    }

    // --- the settings panel of the preference pages ---

    void settingsPanelFollowsThePresetMode()
    {
        auto *panel = hosted<QFormatSetWgt>();
        panel->setPreferredModel(FormatSetHighQuality);
        // The codec and quality are changed in a copy, turning the fixture's preset into one that
        // is controlled by quality.
        MediaEncoderChunk preset = *m_fixture.closed();
        preset.defInfo.videoCodec.setTitle("Qsc");
        preset.defInfo.videoCodec.setName("FXQ1");
        preset.defInfo.quality = 40;
        panel->setEncoderInfo(&preset);
        // No saved parameters: the preferred preset applies; the quality step of a quality-scale
        // codec follows it.
        QCOMPARE(panel->qualityWidget()->currentModel(), FormatSetHighQuality);
        QVideoSetWidget *video = panel->videoWidget();
        // High quality means step 80 and small size means step 50. The preset's own 40 is
        // replaced, just as its stored bit rate is.
        QCOMPARE(video->qualityList()->currentText(), QString("80%"));
        QCOMPARE(video->workingInfo().quality, 80);
        QCOMPARE(video->workingInfo().videoBitRate, 5000);
        QCOMPARE(panel->presetValue(), int(FormatSetHighQuality));

        // Moves the list away from 80 first, so that the 50 after the mode change can only come
        // from the mode.
        QVERIFY(pick(video->qualityList(), "40%"));
        panel->OnSetFormatSetMode(FormatSetSmallSize);
        QCOMPARE(video->qualityList()->currentText(), QString("50%"));
        QCOMPARE(video->workingInfo().quality, 50);
        QCOMPARE(video->workingInfo().videoBitRate, 1500);
        QCOMPARE(panel->presetValue(), int(FormatSetSmallSize));
        QCOMPARE(panel->audioWidget()->currentModel(), FormatSetSmallSize);

        // A quality list on "Auto" leaves the quality alone: only the bit rate follows.
        QVERIFY(pick(video->qualityList(), "Auto"));
        panel->OnSetFormatSetMode(FormatSetHighQuality);
        // Still 0, the stored form of "Auto", where a numbered entry would have become 80. The
        // user's choice of "Auto" outranks the mode for quality, but not for the bit rate.
        QCOMPARE(video->workingInfo().quality, 0);
        QCOMPARE(video->workingInfo().videoBitRate, 5000);
    }

    void autoBitRateWithQualityScale()
    {
        // The same preferred model as in the test before, but with a preset that offers "Auto".
        // The bit rate goes to "Auto" with its flag 0x8 set, and the quality rises from 30 to 80.
        auto *panel = hosted<QFormatSetWgt>();
        panel->setPreferredModel(FormatSetHighQuality);
        MediaEncoderChunk preset = *m_fixture.open();
        preset.defInfo.quality = 30;
        panel->setEncoderInfo(&preset);
        QVideoSetWidget *video = panel->videoWidget();
        // An "Auto" bit rate is offered: the preset takes it, with quality 80.
        QCOMPARE(video->bitRateList()->currentText(), QString("Auto"));
        QVERIFY(video->currentAutoFlags() & 0x8);
        QCOMPARE(video->workingInfo().quality, 80);
    }

    void savedParametersKeepTheirPreset()
    {
        auto *panel = hosted<QFormatSetWgt>();
        panel->setPreferredModel(FormatSetHighQuality);
        MediaEncoderChunk preset = *m_fixture.closed();
        CustomDefInfo saved;
        // Copies the preset's values into the MediaDefInfo part only; the two lines after it make
        // the record differ from the catalogue.
        static_cast<MediaDefInfo &>(saved) = preset.defInfo;
        saved.videoBitRate = 3000;
        saved.setModel = FormatSetCustom;
        preset.customDefInfo = &saved;
        QSignalSpy changed(panel, &QFormatSetWgt::sigFormatSetChanged);
        panel->setEncoderInfo(&preset);
        // The saved model wins over the preferred one, so 3000 is kept and not raised to the 5000
        // of high quality.
        QCOMPARE(panel->qualityWidget()->currentModel(), FormatSetCustom);
        QCOMPARE(panel->videoWidget()->workingInfo().videoBitRate, 3000);
        // Loading a preset fills and selects many lists, and none of that may look like a user's
        // edit.
        QCOMPARE(changed.count(), 0);
        // Restoring goes to the catalogue's values and the preferred preset.
        panel->restoreDefaults();
        QCOMPARE(panel->qualityWidget()->currentModel(), FormatSetHighQuality);
        QCOMPARE(panel->videoWidget()->workingInfo().videoBitRate, 5000);

        // One user edit, one signal, and the preset is "Custom".
        panel->clickSwitchButton(false);
        QVERIFY(pick(panel->audioWidget()->sampleList(), "22050 Hz"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(panel->qualityWidget()->currentModel(), FormatSetCustom);
        panel->clickSwitchButton(true);
        // A codec change refills the size, rate and bit-rate lists behind it, and the whole
        // cascade still counts as one edit.
        QVERIFY(pick(panel->videoWidget()->encoderList(), "Qsc"));
        QCOMPARE(changed.count(), 2);
    }

    void presetValueByEditModel()
    {
        auto *panel = hosted<QFormatSetWgt>();
        panel->setEncoderInfo(m_fixture.closed());
        // The two sides get different models, so the answer shows which widget was asked. A video
        // preset reports the video side's, an audio preset the audio side's.
        panel->videoWidget()->OnSetModelChange(FormatSetHighQuality);
        panel->audioWidget()->OnSetModelChange(FormatSetSmallSize);
        QCOMPARE(panel->presetValue(), int(FormatSetHighQuality));

        panel->setEncoderInfo(m_fixture.tone());
        QCOMPARE(panel->shownEditModel(), int(MediaEncoderChunk::EditAudio));
        panel->audioWidget()->OnSetModelChange(FormatSetSmallSize);
        QCOMPARE(panel->presetValue(), int(FormatSetSmallSize));
        QVERIFY(panel->videoWidget()->isHidden());
        // The audio side is current for this preset, and the switch of the current side is
        // disabled.
        QVERIFY(!panel->audioButton()->isEnabled());

        MediaEncoderChunk neither = *m_fixture.closed();
        // A preset that allows neither side to be edited. A mode set on the panel must then not
        // reach the video widget, which stays on "Custom".
        neither.editModel = MediaEncoderChunk::EditNeither;
        panel->setEncoderInfo(&neither);
        QCOMPARE(panel->presetValue(), int(FormatSetSmallSize));
        panel->OnSetFormatSetMode(FormatSetHighQuality);
        QCOMPARE(panel->videoWidget()->currentModel(), FormatSetCustom);
    }

    void switchButtons()
    {
        auto *panel = hosted<QFormatSetWgt>();
        panel->setEncoderInfo(m_fixture.closed());
        // The button of the side on show is disabled, so a click can only lead to the other side.
        // In clickSwitchButton true stands for video and false for audio.
        QVERIFY(!panel->videoButton()->isEnabled());
        QVERIFY(panel->audioButton()->isEnabled());
        QVERIFY(!panel->videoWidget()->isHidden());
        QVERIFY(panel->audioWidget()->isHidden());
        panel->clickSwitchButton(false);
        QVERIFY(panel->videoWidget()->isHidden());
        QVERIFY(!panel->audioWidget()->isHidden());
        QVERIFY(panel->videoButton()->isEnabled());
        QVERIFY(!panel->audioButton()->isEnabled());
        panel->clickSwitchButton(true);
        QVERIFY(!panel->videoWidget()->isHidden());
        QVERIFY(panel->audioWidget()->isHidden());
        // The switches stand either side of the centre line; the parameters fill the rest.
        panel->resize(600, 160);
        // QRect::right() is x + width - 1, so adding 1 gives the first column after the button.
        // Both buttons meet at 300, half of the panel's 600.
        QCOMPARE(panel->videoButton()->geometry().right() + 1, 300);
        QCOMPARE(panel->audioButton()->x(), 300);
        QCOMPARE(panel->videoWidget()->geometry().bottom(), 159);
        // Ends at column 597 and leaves 598 and 599 free at the panel's right edge.
        QCOMPARE(panel->closeButton()->geometry().right(), 600 - 3);
    }

    void rowLayouts()
    {
        auto *panel = hosted<QFormatSetWgt>();
        panel->resize(600, 160);
        panel->setEncoderInfo(m_fixture.closed());
        QVideoSetWidget *video = panel->videoWidget();
        const QList<QLVSDComboBox *> lists = { video->encoderList(), video->resolutionList(), video->frameRateList(),
            video->bitRateList(), video->qualityList() };
        // The expected places come from the lists' present entries and font, so the test holds on
        // systems where the texts measure differently.
        const QVector<int> lefts = rowLefts(video, lists, 80);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(lists[i]->x(), lefts.at(i));
            QCOMPARE(lists[i]->size(), QSize(neededWidth(lists[i], 80), 22));
        }
        // In this panel the size can be picked but not typed, unlike in the plain video widget
        // that typedResolutions types into.
        QVERIFY(!video->resolutionList()->isEditable());
        QCOMPARE(video->resolutionList()->focusPolicy(), Qt::ClickFocus);
        panel->clickSwitchButton(false);
        QAudioSetWidget *audio = panel->audioWidget();
        const QList<QLVSDComboBox *> audioLists
            = { audio->encoderList(), audio->channelList(), audio->sampleList(), audio->bitRateList() };
        // The audio row has four columns with a base width of 90, where the video row has five of
        // 80.
        QCOMPARE(audio->bitRateList()->x(), rowLefts(audio, audioLists, 90).at(3));
        // The bit depth takes the place of the bit rate when the codec calls for it, so it needs
        // the same geometry and no column of its own.
        QCOMPARE(audio->bitDepthList()->geometry(), audio->bitRateList()->geometry());
    }

private:
    // Takes the text before the first space, so "44100 Hz" gives 44100 without using the reading
    // functions of the rules.
    static int leadingSample(const QString &text) { return text.section(' ', 0, 0).toInt(); }
};

// The tests need a QApplication with widgets and an active window, so the core application used
// for the rules would not do here.
QTEST_MAIN(tst_FormatSetWidgets)
#include "tst_FormatSetWidgets.moc"
