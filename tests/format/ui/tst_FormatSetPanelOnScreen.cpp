// The encoder settings panel of the preference pages on the harness's desktop, over the shipped
// catalogue: lists picked with the pointer by xdotool, the edited parameters written as XML and
// recorded by the recording object, the Video and Audio switches, and the rounded corners.
#include "FormatDesktop.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "engine/EngineTestSupport.h"
#include "format/FormatTestSupport.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/QXMLElement.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "format/QLVFormatManager.h"
#include "format/QReadFormatConfigFile.h"
#include "format/ui/QFormatSetWgt.h"
#include "format/ui/QSingleQualityWgt.h"
#include "record/QRecordObject.h"
#include "record/base/CurrentRecordScreen.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/ApplicationStyle.h"
#include "ui/style/QLVBaseButton.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace MEDIA_FORMAT;

namespace {

// The page is painted in a colour far from the panel's dark grey, so one pixel at the panel's
// corner tells whether the page shows through there.
const QColor kPageColour(200, 120, 40);
// Expected just inside the rounded corner, where switchesAndCorners allows a difference of 1 per
// channel instead of the default 3.
const QColor kPanelColour(36, 36, 36);

// Compares channel by channel and ignores alpha. With the default tolerance 203,117,40 still
// counts as kPageColour, while 204,120,40 does not.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Gives the measured colour as "200,120,40" so that a failed pixel check reports what was on the
// screen.
QString describe(const QColor &c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

// Drives one panel on a visible page through real pointer input and then checks the widgets, the
// written XML, a recorded file and screen pixels. The page, the panel and the manager are built
// once in initTestCase and shared by the tests, which Qt Test runs in the order they are declared.
// Each test therefore starts from the state the one before it left: switchesAndCorners ends in
// audio-only mode, and closedListsShowTheirWholeText switches that off again.
class tst_FormatSetPanelOnScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Holds the catalogue that videoPreset points into, so those pointers are good only until
    // cleanupTestCase resets it.
    std::unique_ptr<QLVFormatManager> m_manager;
    std::unique_ptr<QWidget> m_page;
    // Owned by m_page as its Qt child. It must not be deleted on its own, and it dangles once the
    // page is reset.
    QFormatSetWgt *m_panel = nullptr;

    // Walks from the catalogue root through "Video" and the type to the named preset. The result
    // is null when a step finds nothing or when the node found is not a MediaEncoderChunk.
    MediaEncoderChunk *videoPreset(const QString &type, const QString &name) const
    {
        QFEBaseChunk *node = m_manager->catalogueRoot()->childByName("Video");
        node = node ? node->childByName(type) : nullptr;
        return dynamic_cast<MediaEncoderChunk *>(node ? node->childByName(name) : nullptr);
    }

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        QVERIFY(m_dir.isValid());
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        initApplicationStyle(nullptr);
        // Nothing in the test deletes this object; cleanupTestCase ends its use through
        // CSettingHolder::release().
        auto *project = new QProjectSetting;
        project->setDefaults();
        CSettingHolder::instance()->setProjectSetting(project);

        // Names the current format that picksMakeACustomPresetThatRecords later copies through
        // currentFormat(). It is written before the manager is built because the manager is given
        // its path. The custom and recent files are not created here.
        QVERIFY(testsupport::writeFile(m_dir.filePath("current.xml"),
            R"(<root><Current><format categorie="Video" mediaType="MP4" encoder="High Quality"/></Current></root>)"));
        m_manager = std::make_unique<QLVFormatManager>(nullptr, QReadFormatConfigFile::VideoManagerMode,
            formattest::shippedCatalogue(), m_dir.filePath("custom.xml"), m_dir.filePath("recent.xml"),
            m_dir.filePath("current.xml"));
        // Stops here if the shipped catalogue lacks the preset, since the tests below dereference
        // it without another check.
        QVERIFY(videoPreset("MP4", "High Quality"));

        m_page = std::make_unique<QWidget>();
        m_page->setWindowTitle("format panel");
        QPalette palette = m_page->palette();
        palette.setColor(QPalette::Window, kPageColour);
        m_page->setPalette(palette);
        m_page->setAutoFillBackground(true);
        m_page->setGeometry(40, 40, 660, 220);
        m_panel = new QFormatSetWgt(m_page.get());
        // Leaves a 20 pixel strip of page to the left, right and top of the panel (660 - 20 - 620
        // = 20) and 30 pixels below it, so its corners border on kPageColour.
        m_panel->setGeometry(20, 20, 620, 170);
        // The preference pages start a preset without saved values on "High Quality".
        m_panel->setPreferredModel(FormatSetHighQuality);
        // Comes after setPreferredModel because the preferred model is applied when a preset
        // without saved values is handed over. The first test relies on finding the selector on
        // FormatSetHighQuality.
        m_panel->setEncoderInfo(videoPreset("MP4", "High Quality"));
        m_page->show();
        QVERIFY(desktop::waitForPainted(m_page.get()));
    }

    // The page goes first and takes the panel with it, so no widget is left when the catalogue and
    // the setting globals are released.
    void cleanupTestCase()
    {
        m_page.reset();
        m_manager.reset();
        releaseFormatSettingGlobals();
        CSettingHolder::release();
    }

    // Follows three picks the whole way: from the lists into the edited record, from there into
    // XML and the preset's saved parameters, and finally into a recorded file whose stream must
    // show the same codec, size and rate.
    void picksMakeACustomPresetThatRecords()
    {
        SKIP_WITHOUT_DISPLAY();
        QSignalSpy changed(m_panel, &QFormatSetWgt::sigFormatSetChanged);
        QVideoSetWidget *video = m_panel->videoWidget();
        QVERIFY(!video->isHidden());
        QCOMPARE(m_panel->qualityWidget()->currentModel(), FormatSetHighQuality);

        QVERIFY(formatdesktop::pickOnScreen(video->encoderList(), "HEVC"));
        // A codec pick may signal more than once, so at least one signal is enough here and for
        // the size. The frame-rate pick further down has to give exactly one.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(m_panel->qualityWidget()->currentModel(), FormatSetCustom);

        // Puts the selector back so that the next pick has to move it to FormatSetCustom itself.
        // Passing true makes the change silent: the parameter widgets are not told, and the HEVC
        // pick survives to the check of the edited record.
        m_panel->qualityWidget()->selectModel(FormatSetHighQuality, true);
        changed.clear();
        QVERIFY(formatdesktop::pickOnScreen(video->resolutionList(), "1280x720"));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(m_panel->qualityWidget()->currentModel(), FormatSetCustom);

        m_panel->qualityWidget()->selectModel(FormatSetHighQuality, true);
        changed.clear();
        QVERIFY(formatdesktop::pickOnScreen(video->frameRateList(), "25 fps"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_panel->qualityWidget()->currentModel(), FormatSetCustom);

        // Works on a copy, so getCostomDefInfo overwrites the edited fields while the catalogue's
        // own values stay as they were.
        MediaDefInfo edited = videoPreset("MP4", "High Quality")->defInfo;
        m_panel->getCostomDefInfo(edited);
        // One codec goes by three names in this test: "HEVC" in the list, "H265" in the record and
        // "hevc" in the probed stream.
        QCOMPARE(edited.videoCodec.name(), QString("H265"));
        QCOMPARE(edited.width, 1280);
        QCOMPARE(edited.height, 720);
        QCOMPARE(edited.fps, 25);
        // The rate is stored as fps over scale. 25 is whole and gives 25/1, where 23.976 would
        // give 24000/1001.
        QCOMPARE(edited.scale, 1);
        QCOMPARE(edited.setModel, FormatSetCustom);
        // The picked size is no longer left to the source.
        QCOMPARE(edited.useAutoFlags & 0x2, quint32(0));

        // The record as the stores write it is well-formed XML holding the picks.
        QXMLElement *root = QXMLElement::create("root");
        // Adds a Default element below the root; the XPath checks read the codec name and the
        // frame rate back from its children.
        QReadFormatConfigFile::writeDefInfo(root, edited);
        const QString xml = m_dir.filePath("edited.xml");
        QVERIFY(root->saveToFile(xml));
        // The tree is released only after it has been saved; the checks that follow read the file,
        // not the tree.
        QXMLElement::release(root);
        QCOMPARE(testsupport::xmllintStatus(xml), 0);
        QCOMPARE(testsupport::xpath(xml, "string(/root/Default/VCode/@name)"), QString("H265"));
        QCOMPARE(testsupport::xpath(xml, "string(/root/Default/FrameRate/@fps)"), QString("25"));

        // Kept as the preset's saved parameters, the next recording uses it.
        MediaEncoderChunk *preset = videoPreset("MP4", "High Quality");
        CustomDefInfo *saved = preset->ensureCustomDefInfo();
        // The record joins the store before it has its values. The assignment on the next line
        // goes through the same pointer, so the preset's saved record is the one that is filled.
        m_manager->customStore()->appendCustomDefInfo(saved);
        // The cast limits the assignment to the MediaDefInfo part and leaves whatever
        // CustomDefInfo adds to it unchanged.
        static_cast<MediaDefInfo &>(*saved) = edited;
        // The current format is set again now that the preset has saved parameters. The copy keeps
        // the argument separate from the object currentFormat() points to.
        m_manager->setCurrentFormat(QFEFormatChunk(*m_manager->currentFormat()));
        applyCurrentFormats(m_manager.get(), nullptr, m_panel->presetValue());
        setCurrentOutputFormat(videoFormatParams());
        // Checked before recording, so that a failure here points to the parameters handed over
        // and not to the recorder.
        QCOMPARE(videoFormatParams()->width, 1280);

        const QString output = m_dir.filePath("panel.mp4");
        QVERIFY(formatdesktop::recordFor(output, 2.0, false));
        const enginetest::Inspection file = enginetest::inspect(output);
        const QJsonObject stream = enginetest::streamOf(file.probed, "video");
        QCOMPARE(stream.value("codec_name").toString(), QString("hevc"));
        QCOMPARE(stream.value("width").toInt(), 1280);
        QCOMPARE(stream.value("height").toInt(), 720);
        // The probe reports the rate as a fraction, so 25 frames a second reads "25/1".
        QCOMPARE(stream.value("r_frame_rate").toString(), QString("25/1"));
    }

    // The clicks travel through the desktop and arrive later, so the first check after each one
    // polls with a timeout. Once one widget has switched, the other is checked directly.
    void switchesAndCorners()
    {
        SKIP_WITHOUT_DISPLAY();
        QVERIFY(desktop::click(desktop::centreOnScreen(m_panel->audioButton())));
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->videoWidget()->isHidden(), testsupport::kDesktopAnswerMs);
        QVERIFY(!m_panel->audioWidget()->isHidden());
        QVERIFY(desktop::click(desktop::centreOnScreen(m_panel->videoButton())));
        QTRY_VERIFY_WITH_TIMEOUT(!m_panel->videoWidget()->isHidden(), testsupport::kDesktopAnswerMs);
        QVERIFY(m_panel->audioWidget()->isHidden());

        QVERIFY(desktop::waitForPainted(m_page.get()));
        // The panel's own origin lies outside the rounded corner, so the page colour has to be
        // there. The point 6,6 below is already within the curve.
        const QColor corner = desktop::screenPixel(m_panel->mapToGlobal(QPoint(0, 0)));
        QVERIFY2(near(corner, kPageColour), qPrintable(describe(corner)));
        const QColor inside = desktop::screenPixel(m_panel->mapToGlobal(QPoint(6, 6)));
        QVERIFY2(near(inside, kPanelColour, 1), qPrintable(describe(inside)));

        // An audio-only page: no Video switch, the Audio switch current, the audio widget shown.
        const auto audioCatalogue
            = formattest::loadCatalogue(formattest::shippedCatalogue(), QReadFormatConfigFile::AudioManagerMode);
        QFEBaseChunk *mp3 = audioCatalogue->root->childByName("Audio")->childByName("MP3");
        auto *audioPreset = dynamic_cast<MediaEncoderChunk *>(mp3->childByName("High Quality"));
        QVERIFY(audioPreset);
        // Audio-only mode is set before the preset is handed over and stays on after this test.
        m_panel->setAudioOnly(true);
        m_panel->setEncoderInfo(audioPreset);
        QVERIFY(desktop::waitForPainted(m_page.get()));
        QVERIFY(m_panel->videoButton()->isHidden());
        // The switch of the side being shown is the disabled one, so a disabled Audio button means
        // that audio is current.
        QVERIFY(!m_panel->audioButton()->isEnabled());
        QVERIFY(!m_panel->audioWidget()->isHidden());
        QVERIFY(m_panel->videoWidget()->isHidden());
        QCOMPARE(m_panel->audioWidget()->encoderList()->currentText(), QString("MP3"));
        // Kept for looking at; no check depends on the picture.
        desktop::saveScreenshot(
            desktop::xGeometry(m_page.get()), desktop::artifactFolder("format") + "/audio-panel.png");
    }

    // The type selects the "High Quality" preset of that container and also ends up in the
    // screenshot's file name.
    void closedListsShowTheirWholeText_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("encoder");
        // FLV's own encoder has the longest name of the video lists.
        QTest::newRow("FLV, Sorenson H263") << "FLV"
                                            << "Sorenson H263";
        QTest::newRow("MP4, H264") << "MP4"
                                   << "H264";
    }

    // Every closed list of the video row shows its text whole, as painted between its margins and
    // clear of its arrow; the lists stay apart and inside the panel, each arrow at its list's end.
    void closedListsShowTheirWholeText()
    {
        SKIP_WITHOUT_DISPLAY();
        QFETCH(QString, type);
        QFETCH(QString, encoder);
        m_panel->setAudioOnly(false);
        MediaEncoderChunk *preset = videoPreset(type, "High Quality");
        QVERIFY(preset);
        m_panel->setEncoderInfo(preset);
        QVERIFY(desktop::click(desktop::centreOnScreen(m_panel->videoButton())));
        // Passes at once if the video side is already showing, so the row does not depend on which
        // side was current before.
        QTRY_VERIFY_WITH_TIMEOUT(!m_panel->videoWidget()->isHidden(), testsupport::kDesktopAnswerMs);
        QLVSDComboBox *encoders = m_panel->videoWidget()->encoderList();
        const int entry = encoders->findText(encoder);
        QVERIFY(entry >= 0);
        // Selects the entry from the program because the subject here is how a closed list paints,
        // not how it is picked.
        encoders->setCurrentIndex(entry);
        QVERIFY(desktop::waitForPainted(m_page.get()));

        QList<QLVSDComboBox *> shown;
        for (QLVSDComboBox *list : m_panel->videoWidget()->findChildren<QLVSDComboBox *>())
            if (!list->isHidden())
                shown << list;
        QCOMPARE(shown.size(), 5);
        // findChildren promises no left-to-right order, and the neighbour check below needs one.
        std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        for (int i = 0; i < shown.size(); ++i) {
            QLVSDComboBox *list = shown.at(i);
            const QString text = list->currentText();
            const QMargins margins = list->contentMargins();
            // The width left for text once both margins are taken off. elidedText returns the text
            // unchanged only if it fits there, so any shortening fails the comparison.
            const int room = list->width() - margins.left() - margins.right();
            QCOMPARE(QFontMetrics(list->font()).elidedText(text, Qt::ElideRight, room), text);
            QVERIFY2(m_panel->videoWidget()->rect().contains(list->geometry()), qPrintable(text));
            // QRect::right() is the last column inside the rectangle. A list at x 10 with width 80
            // ends at 89, so a neighbour may start at 90 at the earliest. The last list has no
            // neighbour to check.
            if (i + 1 < shown.size())
                QVERIFY2(list->geometry().right() < shown.at(i + 1)->x(), qPrintable(text));
            // A list without an arrow gets an empty rectangle with its left edge at 0, which fails
            // the next check instead of crashing.
            const QRect arrow = list->arrowButton() ? list->arrowButton()->geometry() : QRect();
            // The arrow has to lie wholly in the right margin. In a list 80 wide with a right
            // margin of 20 it may cover columns 60 to 79.
            QVERIFY2(
                arrow.left() >= list->width() - margins.right() && arrow.right() < list->width(), qPrintable(text));
        }
        QCOMPARE(encoders->currentText(), encoder);
        desktop::saveScreenshot(
            desktop::xGeometry(m_page.get()), desktop::artifactFolder("format") + "/video-panel-" + type + ".png");
    }
};

// Creates the QApplication that the widgets need. The .moc include after it is required because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_FormatSetPanelOnScreen)
#include "tst_FormatSetPanelOnScreen.moc"
