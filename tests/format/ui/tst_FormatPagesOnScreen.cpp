// The Video and Audio format pages of the preferences on the harness's desktop over the shipped
// catalogue and an empty per-user folder: tiles clicked and presets picked by xdotool, apply,
// a recording in the chosen format read by ffprobe, and the stores the managers leave behind.
#include "FormatDesktop.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "format/CurrentFormatParams.h"
#include "format/QLVFormatManager.h"
#include "format/ui/FormatSetRules.h"
#include "format/ui/QFormatSetWgt.h"
#include "format/ui/QFormatSettingPages.h"
#include "format/ui/QFormatType.h"
#include "format/ui/QFormatWidget.h"
#include "format/ui/QVideoSetWidget.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/ApplicationStyle.h"
#include "ui/style/QLVBaseButton.h"

#include <QDir>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace MEDIA_FORMAT;

namespace {

QString storeFile(const QString &name)
{
    return appDataPath() + QStringLiteral("/format/") + name;
}

// Clicks a tile of the page's format list, as a user does, and waits until the page took it.
bool clickTile(QFormatSettingPage *page, const QString &name)
{
    QFormatWidget *list = page->formatList();
    const int row = list->rowOf(name);
    if (row < 0)
        return false;
    QLVListView *view = list->listView();
    const QRect tile = view->visualRect(list->sortModel()->index(row, 0));
    desktop::click(view->viewport()->mapToGlobal(tile.center()));
    return QTest::qWaitFor([&] { return page->pageFormat().mediaType == name; }, testsupport::kDesktopAnswerMs);
}

// Holds the first mouse release the popup gets and hands it over just after the double-click time,
// as a busy machine did with the release of the click that opened the list: it comes while the
// list is still waiting to be clicked.
class LateRelease : public QObject {
public:
    // Past the time in which the popup ignores the opening click's release; well short of the
    // rest the pick takes after the popup showed (the double-click time and then some).
    static constexpr int kPastTheBlockMs = 20;

    explicit LateRelease(QWidget *popup)
        : m_popup(popup)
    {
        popup->installEventFilter(this);
    }
    ~LateRelease() override { m_popup->removeEventFilter(this); }
    bool held() const { return m_held; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_held || watched != m_popup || event->type() != QEvent::MouseButtonRelease)
            return false;
        m_held = true;
        const auto *release = static_cast<QMouseEvent *>(event);
        QPointer<QWidget> popup = m_popup;
        auto *late = new QMouseEvent(release->type(), release->localPos(), release->windowPos(), release->screenPos(),
            release->button(), release->buttons(), release->modifiers());
        QTimer::singleShot(QApplication::doubleClickInterval() + kPastTheBlockMs, m_popup, [popup, late] {
            if (popup)
                QCoreApplication::postEvent(popup, late);
            else
                delete late;
        });
        return true;
    }

private:
    QWidget *m_popup;
    bool m_held = false;
};

} // namespace

class tst_FormatPagesOnScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    template <class Page> std::unique_ptr<QWidget> host(QLVFormatManager *manager, Page *&page)
    {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("format page"));
        window->setGeometry(40, 40, 620, 440);
        page = new Page(manager, window.get());
        page->setGeometry(0, 0, 620, 440);
        window->show();
        return window;
    }

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        QVERIFY(m_dir.isValid());
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        initApplicationStyle(nullptr);
        auto *project = new QProjectSetting;
        project->setDefaults();
        CSettingHolder::instance()->setProjectSetting(project);
    }

    // Each case starts over an empty per-user folder.
    void init() { QDir(appDataPath() + QStringLiteral("/format")).removeRecursively(); }

    void cleanupTestCase()
    {
        releaseFormatSettingGlobals();
        CSettingHolder::release();
    }

    void videoPageChoosesWebmSmallSize()
    {
        SKIP_WITHOUT_DISPLAY();
        auto manager = std::unique_ptr<QLVFormatManager>(createVideoFormatManager(nullptr));
        QVideoFormatSettingWgt *page = nullptr;
        auto window = host(manager.get(), page);
        QVERIFY(desktop::waitForPainted(window.get()));
        QCOMPARE(page->categoryTabs()->currentCategory(), QString("Video"));
        QCOMPARE(page->formatList()->currentName(), QString("MP4"));
        QCOMPARE(page->presetBox()->currentIndex(), 0);

        QVERIFY(clickTile(page, "WEBM"));
        QCOMPARE(page->formatList()->currentName(), QString("WEBM"));
        QVERIFY(formatdesktop::pickOnScreen(page->presetBox(), "Small Size"));
        QCOMPARE(page->formatPanel()->presetValue(), int(FormatSetSmallSize));
        QSignalSpy modes(page, &QVideoFormatSettingWgt::sigCurrentPresetMode);
        page->apply();
        QCOMPARE(modes.count(), 1);
        QCOMPARE(modes.takeFirst().at(0).toInt(), 2);
        const QFEFormatChunk *current = manager->currentFormat();
        QCOMPARE(QStringList({ current->categorie, current->mediaType, current->encoder }),
            QStringList({ "Video", "WEBM", "Small Size" }));

        applyCurrentFormats(manager.get(), nullptr, FormatSetSmallSize);
        setCurrentOutputFormat(videoFormatParams());
        const QString output = m_dir.filePath("page.webm");
        QVERIFY(formatdesktop::recordFor(output, 2.0, false));
        const enginetest::Inspection file = enginetest::inspect(output);
        QVERIFY(file.probed.value("format").toObject().value("format_name").toString().contains("webm"));
        QCOMPARE(enginetest::streamOf(file.probed, "video").value("codec_name").toString(), QString("vp8"));

        // The manager writes its stores when it goes.
        window.reset();
        manager.reset();
        QCOMPARE(testsupport::xpath(storeFile("FormatCurrent.xml"), "string(//*[@mediaType][1]/@mediaType)"),
            QString("WEBM"));
        QCOMPARE(testsupport::xpath(storeFile("FormatCostom.xml"),
                     "string(//*[@mediaType='WEBM' and @encoder='Small Size']/Default/SetModel/@value)"),
            QString("2"));

        // A new page opens where the last one left.
        manager.reset(createVideoFormatManager(nullptr));
        window = host(manager.get(), page);
        QVERIFY(desktop::waitForPainted(window.get()));
        QCOMPARE(page->formatList()->currentName(), QString("WEBM"));
        QCOMPARE(page->presetBox()->currentText(), QString("Small Size"));
    }

    void panelEditsMakeTheBoxCustomized()
    {
        SKIP_WITHOUT_DISPLAY();
        auto manager = std::unique_ptr<QLVFormatManager>(createVideoFormatManager(nullptr));
        QVideoFormatSettingWgt *page = nullptr;
        auto window = host(manager.get(), page);
        QVERIFY(desktop::waitForPainted(window.get()));
        QVERIFY(manager->customStore()->customDefInfos().isEmpty());

        QVERIFY(desktop::click(desktop::centreOnScreen(page->settingButton())));
        QTRY_VERIFY_WITH_TIMEOUT(!page->formatPanel()->isHidden(), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::waitForPainted(window.get()));
        QVERIFY(formatdesktop::pickOnScreen(page->formatPanel()->videoWidget()->frameRateList(), "24 fps"));
        QCOMPARE(page->presetBox()->currentText(), QString("Customized"));
        QSignalSpy modes(page, &QVideoFormatSettingWgt::sigCurrentPresetMode);
        page->apply();
        page->apply();
        QCOMPARE(modes.count(), 2);
        QCOMPARE(modes.at(0).at(0).toInt(), 1);
        // The preset's saved parameters are made once and then refreshed.
        QCOMPARE(manager->customStore()->customDefInfos().size(), 1);
        const auto *preset = dynamic_cast<const MediaEncoderChunk *>(manager->currentFormat()->encoderNode);
        QVERIFY(preset && preset->customDefInfo);
        QCOMPARE(preset->customDefInfo->fps, 24);

        // Cancel leaves the manager as apply left it.
        const QString before = manager->currentFormat()->mediaType;
        QVERIFY(desktop::click(desktop::centreOnScreen(page->settingButton())));
        QTRY_VERIFY_WITH_TIMEOUT(page->formatPanel()->isHidden(), testsupport::kDesktopAnswerMs);
        QVERIFY(clickTile(page, "MKV"));
        page->cancel();
        QCOMPARE(manager->currentFormat()->mediaType, before);
    }

    void audioPageRecordsFlac()
    {
        SKIP_WITHOUT_DISPLAY();
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the harness's sound server");
        auto manager = std::unique_ptr<QLVFormatManager>(createAudioFormatManager(nullptr));
        QAudioFormatSettingWgt *page = nullptr;
        auto window = host(manager.get(), page);
        QVERIFY(desktop::waitForPainted(window.get()));
        QCOMPARE(page->formatList()->currentName(), QString("MP3"));
        QVERIFY(page->formatPanel()->videoButton()->isHidden());
        QVERIFY(clickTile(page, "FLAC"));
        page->apply();
        QCOMPARE(manager->currentFormat()->mediaType, QString("FLAC"));

        applyCurrentFormats(nullptr, manager.get(), FormatSetHighQuality);
        setCurrentOutputFormat(audioFormatParams());
        QCOMPARE(audioFormatParams()->suffix, QString("flac"));
        const QString output = m_dir.filePath("page.flac");
        const bool recorded = formatdesktop::recordFor(output, 2.0, true);
        setCurrentOutputFormat(videoFormatParams());
        QVERIFY(recorded);
        const enginetest::Inspection file = enginetest::inspect(output);
        QVERIFY(enginetest::streamOf(file.probed, "video").isEmpty());
        QCOMPARE(enginetest::streamOf(file.probed, "audio").value("codec_name").toString(), QString("flac"));
        QCOMPARE(file.probed.value("format").toObject().value("format_name").toString(), QString("flac"));
    }

    void presetsGiveTheirOwnCodec_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("mode");
        QTest::newRow("High Quality") << "High Quality" << int(FormatSetHighQuality);
        QTest::newRow("Small Size") << "Small Size" << int(FormatSetSmallSize);
    }

    // A codec chosen in the panel gives way to the preset's own when a preset is picked: the panel,
    // the stored format and the recording all say the same.
    void presetsGiveTheirOwnCodec()
    {
        SKIP_WITHOUT_DISPLAY();
        QFETCH(QString, preset);
        QFETCH(int, mode);
        auto manager = std::unique_ptr<QLVFormatManager>(createVideoFormatManager(nullptr));
        QVideoFormatSettingWgt *page = nullptr;
        auto window = host(manager.get(), page);
        QVERIFY(desktop::waitForPainted(window.get()));
        QCOMPARE(page->formatList()->currentName(), QString("MP4"));
        QVERIFY(desktop::click(desktop::centreOnScreen(page->settingButton())));
        QTRY_VERIFY_WITH_TIMEOUT(!page->formatPanel()->isHidden(), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::waitForPainted(window.get()));
        QLVSDComboBox *codecs = page->formatPanel()->videoWidget()->encoderList();
        QVERIFY(formatdesktop::pickOnScreen(codecs, "MPEG-4"));
        QCOMPARE(page->presetBox()->currentText(), QString("Customized"));

        QVERIFY(formatdesktop::pickOnScreen(page->presetBox(), preset));
        QCOMPARE(codecs->currentText(), QString("H264"));
        QCOMPARE(page->presetBox()->currentText(), preset);
        QVideoSetWidget *video = page->formatPanel()->videoWidget();
        const QString shownSize = video->resolutionList()->currentText();
        const QString shownRate = video->bitRateList()->currentText();
        page->apply();
        QCOMPARE(manager->currentFormat()->encoder, preset);
        const QJXFormatInfo taken = manager->formatInfo();
        QCOMPARE(taken.videoCodec, QString("H264"));
        // The size and bit rate the panel showed are the ones taken: the preset's own.
        QCOMPARE(shownSize,
            taken.autoMask & AutoResolution ? QString("Auto") : formatset::sizeText(taken.width, taken.height));
        QCOMPARE(shownRate,
            taken.autoMask & AutoVideoBitRate ? QString("Auto") : formatset::bitRateText(taken.videoBitRate / 1000));

        applyCurrentFormats(manager.get(), nullptr, mode);
        setCurrentOutputFormat(videoFormatParams());
        const QString output = m_dir.filePath("preset.mp4");
        QVERIFY(formatdesktop::recordFor(output, 2.0, false));
        const enginetest::Inspection file = enginetest::inspect(output);
        QCOMPARE(enginetest::streamOf(file.probed, "video").value("codec_name").toString(), QString("h264"));

        window.reset();
        manager.reset();
        QCOMPARE(testsupport::xpath(storeFile("FormatCurrent.xml"), "string(//*[@encoder][1]/@encoder)"), preset);
    }

    // The failure a busy machine gave: the release of the click that opened the preset box reached
    // the popup after the double-click time, which closed it without a pick, over the entry it
    // already showed. The pick is still made (the list is opened again), and what it sets off is
    // on the page once the pick returns: the WAV High Quality preset's 24-bit codec.
    void presetPickedWhenTheOpeningReleaseComesLate()
    {
        SKIP_WITHOUT_DISPLAY();
        auto manager = std::unique_ptr<QLVFormatManager>(createAudioFormatManager(nullptr));
        QAudioFormatSettingWgt *page = nullptr;
        auto window = host(manager.get(), page);
        QVERIFY(desktop::waitForPainted(window.get()));
        QVERIFY(clickTile(page, "WAV"));
        QLVSDComboBox *presets = page->presetBox();
        QLVSDComboBox *codecs = page->formatPanel()->audioWidget()->encoderList();
        QCOMPARE(presets->currentText(), QString("High Quality"));
        QCOMPARE(codecs->currentText(), QString("PCM 16-bit"));
        LateRelease late(presets->view()->window());
        QVERIFY(formatdesktop::pickOnScreen(presets, "High Quality"));
        QVERIFY(late.held());
        QCOMPARE(codecs->currentText(), QString("PCM 24-bit"));
    }

    // The WAV encoder list names its two sample formats apart, and each records what it names;
    // the High Quality preset's is the 24-bit one.
    void wavEntriesRecordWhatTheyName()
    {
        SKIP_WITHOUT_DISPLAY();
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the harness's sound server");
        auto manager = std::unique_ptr<QLVFormatManager>(createAudioFormatManager(nullptr));
        QAudioFormatSettingWgt *page = nullptr;
        auto window = host(manager.get(), page);
        QVERIFY(desktop::waitForPainted(window.get()));
        QVERIFY(clickTile(page, "WAV"));
        QLVSDComboBox *codecs = page->formatPanel()->audioWidget()->encoderList();
        QStringList entries;
        for (int i = 0; i < codecs->count(); ++i)
            entries << codecs->itemText(i);
        QCOMPARE(entries, QStringList({ "Auto", "PCM 16-bit", "PCM 24-bit" }));

        const struct {
            const char *pick; // in the preset box, else in the panel's encoder list
            bool inPanel;
            const char *shown;
            const char *recorded;
            int bits;
        } steps[] = { { "High Quality", false, "PCM 24-bit", "pcm_s24le", 24 },
            { "PCM 16-bit", true, "PCM 16-bit", "pcm_s16le", 16 },
            { "PCM 24-bit", true, "PCM 24-bit", "pcm_s24le", 24 } };
        for (const auto &step : steps) {
            if (step.inPanel && page->formatPanel()->isHidden()) {
                QVERIFY(desktop::click(desktop::centreOnScreen(page->settingButton())));
                QTRY_VERIFY_WITH_TIMEOUT(!page->formatPanel()->isHidden(), testsupport::kDesktopAnswerMs);
                QVERIFY(desktop::waitForPainted(window.get()));
            }
            QVERIFY2(formatdesktop::pickOnScreen(step.inPanel ? codecs : page->presetBox(), step.pick), step.pick);
            QCOMPARE(codecs->currentText(), QString(step.shown));
            page->apply();

            applyCurrentFormats(nullptr, manager.get(), FormatSetHighQuality);
            setCurrentOutputFormat(audioFormatParams());
            const QString output = m_dir.filePath(QString("entry-%1.wav").arg(step.bits));
            const bool recorded = formatdesktop::recordFor(output, 1.0, true);
            setCurrentOutputFormat(videoFormatParams());
            QVERIFY(recorded);
            const QJsonObject audio = enginetest::streamOf(enginetest::inspect(output).probed, "audio");
            QCOMPARE(audio.value("codec_name").toString(), QString(step.recorded));
            QCOMPARE(audio.value("bits_per_sample").toInt(), step.bits);
        }
    }

    // Pictures of the two pages, the video one with its settings panel open.
    void savesPageGallery()
    {
        SKIP_UNLESS_NAMED();
        SKIP_WITHOUT_DISPLAY();
        const QString folder = desktop::artifactFolder("format");
        auto video = std::unique_ptr<QLVFormatManager>(createVideoFormatManager(nullptr));
        QVideoFormatSettingWgt *videoPage = nullptr;
        auto window = host(video.get(), videoPage);
        QVERIFY(desktop::waitForPainted(window.get()));
        QVERIFY(desktop::saveScreenshot(desktop::xGeometry(window.get()), folder + "/video-page.png"));
        videoPage->OnBtnSetting();
        QVERIFY(desktop::waitForPainted(window.get()));
        QVERIFY(desktop::saveScreenshot(desktop::xGeometry(window.get()), folder + "/video-page-panel.png"));
        window.reset();
        auto audio = std::unique_ptr<QLVFormatManager>(createAudioFormatManager(nullptr));
        QAudioFormatSettingWgt *audioPage = nullptr;
        window = host(audio.get(), audioPage);
        audioPage->OnBtnSetting();
        QVERIFY(desktop::waitForPainted(window.get()));
        QVERIFY(desktop::saveScreenshot(desktop::xGeometry(window.get()), folder + "/audio-page-panel.png"));
    }
};

QTEST_MAIN(tst_FormatPagesOnScreen)
#include "tst_FormatPagesOnScreen.moc"
