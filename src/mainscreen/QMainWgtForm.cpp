// The main screen's form: the buttons and the mode list made, styled, translated, and the
// screen's children placed in their band, row and line.
#include "mainscreen/QMainWgtForm.h"

#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/QGASender.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QCameraOpeningDlg.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "mainscreen/QSelectWindowWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "screenshot/ui/QScreenShotHintDlg.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"
#include "webcam/QCameraPreviewWgt.h"

#include <QFileInfo>

namespace {

// The band of the mode list above the panel row, the row's left edge and the gaps between its
// panels.
constexpr int kTopBand = 55;
// The panels run from here rightwards: the first at 15, the camera panel at 15 + 160 + 11 = 186,
// the input panel at 186 + 160 + 11 = 357, which ends at 357 + 330 = 687. A change to the margin,
// the gap or a panel width shifts everything to the right of it.
constexpr int kPanelLeft = 15;
constexpr int kPanelGap = 11;
constexpr int kComboWidth = 168;
// Serves both the closed list and each row of its popup, so the two stay equally high.
constexpr int kComboHeight = 28;
// The screenshot toast stands this far above the recorded screen's bottom.
constexpr int kShotHintBottomGap = 45;

} // namespace

// The widgets are made at once and stored in members of the screen, so those members must already
// be initialised, and the screen must outlive this object, which keeps only a reference.
QMainWgtForm::QMainWgtForm(QMainWgt &screen)
    : m_screen(screen)
{
    buildForm();
}

// Every widget gets the screen as its parent, so Qt deletes it with the screen and nothing here
// needs a delete. Images, clicks and tool tips wait for initButtons() and retranslateUi().
void QMainWgtForm::buildForm()
{
    // Style sheet selectors and findChild() match on object names, so renaming one here also means
    // changing whatever looks it up.
    m_screen.setObjectName(QStringLiteral("QMainWgt"));
    m_screen.setWindowTitle(QStringLiteral("Form"));
    m_screen.resize(572, 191);
    m_screen.setResizeEdges(0);
    m_screen.m_btnSetting = new QLVBaseButton(&m_screen);
    m_screen.m_btnSetting->setObjectName(QStringLiteral("m_btnSetting"));
    m_screen.m_btnSetting->setCursor(Qt::PointingHandCursor);
    m_screen.m_btnSchedule = new QLVBaseButton(&m_screen);
    m_screen.m_btnSchedule->setObjectName(QStringLiteral("m_btnSchedule"));
    // The history button shows a dot while the library has something new.
    m_screen.m_btnHistory = new QCountButtonEx(&m_screen);
    m_screen.m_btnHistory->setObjectName(QStringLiteral("m_btnHistory"));
    m_screen.m_btnHistory->setCursor(Qt::PointingHandCursor);
    m_screen.m_btnWatermark = new QLVBaseButton(&m_screen);
    m_screen.m_btnWatermark->setObjectName(QStringLiteral("m_btnWatermark"));
    m_screen.m_cmbRecordMode = new QLVComboBox(&m_screen);
    m_screen.m_cmbRecordMode->setObjectName(QStringLiteral("m_cmbRecordMode"));
    m_screen.m_btnRecorder = new QLVBaseButton(&m_screen);
    m_screen.m_btnRecorder->setObjectName(QStringLiteral("m_btnRecorder"));
    m_screen.m_btnAutoStop = new QLVBaseButton(&m_screen);
    m_screen.m_btnAutoStop->setObjectName(QStringLiteral("m_btnAutoStop"));
}

// Meant to run once: a second call would connect each click again, so that one press acts twice,
// and would make another task button over the first.
void QMainWgtForm::initButtons()
{
    m_screen.m_btnRecorder->setImagePath(imagePath(QStringLiteral("btn_recorder.png")));
    QObject::connect(m_screen.m_btnRecorder, &QAbstractButton::clicked, &m_screen, &QMainWgt::OnBtnRecord);
    m_screen.m_btnHistory->setImagePath(imagePath(QStringLiteral("btn_history.png")));
    m_screen.m_btnSetting->setImagePath(imagePath(QStringLiteral("btn_setting.png")));
    QObject::connect(m_screen.m_btnHistory, &QAbstractButton::clicked, &m_screen, &QMainWgt::OnHistoryDlg);
    // The empty QOverload picks the OnBtnSetting that takes no argument; the checked flag that
    // clicked carries is dropped.
    QObject::connect(
        m_screen.m_btnSetting, &QAbstractButton::clicked, &m_screen, QOverload<>::of(&QMainWgt::OnBtnSetting));
    QGASender *analytics = QGASender::instance();
    // Qt calls slots in the order they were connected, so the screen's own slot runs first and the
    // analytics one follows once it has returned.
    QObject::connect(m_screen.m_btnHistory, &QAbstractButton::clicked, analytics, &QGASender::OnHistoryClick);
    QObject::connect(m_screen.m_btnSetting, &QAbstractButton::clicked, analytics, &QGASender::OnPreferencesClick);

    // Decided once, here: relayout() switches only the history, settings and record buttons, so a
    // later change of the compact flag would not reach these two by itself.
    m_screen.m_btnWatermark->setVisible(!m_screen.m_bCompactLayout);
    m_screen.m_btnAutoStop->setVisible(!m_screen.m_bCompactLayout);
    m_screen.m_btnSchedule->hide();
    m_screen.m_btnWatermark->setToolTip(QMainWgt::tr("Watermark"));
    m_screen.m_btnAutoStop->setToolTip(QMainWgt::tr("Autostop"));
    m_screen.m_btnSchedule->setToolTip(QMainWgt::tr("Schedule"));
    QObject::connect(m_screen.m_btnAutoStop, &QAbstractButton::clicked, &m_screen, &QMainWgt::OnBtnAutoStop);
    QObject::connect(m_screen.m_btnAutoStop, &QAbstractButton::clicked, analytics, &QGASender::OnAutostopClick);
    QObject::connect(m_screen.m_btnWatermark, &QAbstractButton::clicked, &m_screen, &QMainWgt::OnBtnWatermark);
    QObject::connect(m_screen.m_btnWatermark, &QAbstractButton::clicked, analytics, &QGASender::OnWatermarkClick);
    // These two buttons have an image for each state, so their first image comes from the update
    // methods and not from a fixed path as with the others.
    updateWatermarkButton();
    m_screen.updateAutoStopButton();

    // placeButtons() moves this button without a null test, so initButtons() has to run before the
    // first relayout().
    m_screen.m_pTaskButton = new QLVBaseButton(&m_screen);
    m_screen.m_pTaskButton->setObjectName(QStringLiteral("m_pTaskButton"));
    m_screen.m_pTaskButton->setToolTip(QMainWgt::tr("Task"));
    m_screen.m_pTaskButton->setImagePath(imagePath(QStringLiteral("btn_task_on.png")));
    QObject::connect(m_screen.m_pTaskButton, &QAbstractButton::clicked, &m_screen, &QMainWgt::OnBtnTask);
    QObject::connect(m_screen.m_pTaskButton, &QAbstractButton::clicked, analytics, &QGASender::OnTaskscheduler);
}

void QMainWgtForm::initModeCombo()
{
    static const char *const icons[6] = { "icon_video.png", "icon_audio.png", "icon_camera.png", "icon_window.png",
        "icon_game.png", "icon_snapshot.png" };
    // Loaded before the rectangles below are worked out, because those take their size from the
    // first icon. A file that fails to load leaves a null image of width and height 0.
    for (int i = 0; i < 6; ++i)
        m_pModeIcons[i].load(imagePath(QString::fromLatin1(icons[i])));
    QLVComboBox *combo = m_screen.m_cmbRecordMode;
    styleMainComboBox(combo, kComboWidth, kComboHeight);
    combo->setItemHeight(kComboHeight);
    // One rectangle serves all the rows, so the six icons are expected to share the size of the
    // first.
    combo->setItemIconRect(8, 7, m_pModeIcons[0].width() + 7, m_pModeIcons[0].height() + 6);
    combo->setIconRect(8, 7, m_pModeIcons[0].width() + 7, m_pModeIcons[0].height() + 6);
    combo->setContentMargins(30, 0, 18, 1);
    combo->setPopupItemMargins(30, 0, 0, 0);
    // Fills the list while nothing is connected yet, so the first selection does not reach
    // OnRecordModeChanged. It also touches the buttons and the webcam object, which therefore have
    // to exist by now.
    retranslateUi();
    QObject::connect(
        combo, QOverload<int>::of(&QComboBox::currentIndexChanged), &m_screen, &QMainWgt::OnRecordModeChanged);
}

// The icons are kept in the combo's order (window before game), the modes number game first.
QImage *QMainWgtForm::modeIcon(int mode)
{
    // Mode 3 takes slot 4, the game icon, and mode 4 takes slot 3, the window icon; the other
    // modes use their own number. The pointer leads into this object's array, so the caller must
    // not delete it or keep it longer than the form.
    static const int slot[6] = { 0, 1, 2, 4, 3, 5 };
    return mode >= 0 && mode < 6 ? &m_pModeIcons[slot[mode]] : nullptr;
}

// The texts are the screen's own: they are looked up under its name.
void QMainWgtForm::retranslateUi()
{
    // The table holds the untranslated texts, marked for the translation tools, and tr() looks
    // them up anew on each call. Row order is list order: window is row 3 and game row 4, so a row
    // number must not be used as a mode.
    static const struct {
        const char *text;
        int mode;
    } items[] = { { QT_TRANSLATE_NOOP("QMainWgt", "Screen Recording"), RecordModeScreen },
        { QT_TRANSLATE_NOOP("QMainWgt", "Audio Recording"), RecordModeAudio },
        { QT_TRANSLATE_NOOP("QMainWgt", "Webcam Recording"), RecordModeWebcam },
        { QT_TRANSLATE_NOOP("QMainWgt", "Window Recording"), RecordModeWindow },
        { QT_TRANSLATE_NOOP("QMainWgt", "Game Recording"), RecordModeGame },
        { QT_TRANSLATE_NOOP("QMainWgt", "Screenshot"), RecordModeScreenshot } };
    {
        // Clearing and refilling moves the current index, and without the blocker each move would
        // reach OnRecordModeChanged and switch the mode during a mere change of language.
        const QSignalBlocker blocker(m_screen.m_cmbRecordMode);
        const int current = m_screen.m_cmbRecordMode->currentIndex();
        m_screen.m_cmbRecordMode->clear();
        for (const auto &item : items)
            m_screen.m_cmbRecordMode->addImageItem(modeIcon(item.mode), QMainWgt::tr(item.text), item.mode);
        // On the first fill the list was empty and current is -1, so row 0 is chosen. Later the
        // old row returns, say 4 for game, which works because the rows keep their order.
        m_screen.m_cmbRecordMode->setCurrentIndex(current < 0 ? 0 : current);
    }
    m_screen.m_btnWatermark->setToolTip(QMainWgt::tr("Watermark"));
    m_screen.m_btnAutoStop->setToolTip(QMainWgt::tr("Autostop"));
    m_screen.m_btnRecorder->setToolTip(QMainWgt::tr("Start recording"));
    m_screen.m_btnHistory->setToolTip(QMainWgt::tr("History"));
    m_screen.m_btnSetting->setToolTip(QMainWgt::tr("Preferences"));
    // The panels, the toolbar and the opening indicator may not exist when this runs, so each is
    // tested first; the webcam object at the end is not, and must be there.
    if (m_screen.m_pCameraDevice)
        m_screen.m_pCameraDevice->retranslateUi();
    if (m_screen.m_pAreaPanel)
        m_screen.m_pAreaPanel->retranslateUi();
    if (m_screen.m_pInputPanel)
        m_screen.m_pInputPanel->retranslateUi();
    if (m_screen.m_pRecordingToolbar)
        m_screen.m_pRecordingToolbar->retranslateToolTips();
    if (QCameraOpeningDlg *opening = m_screen.cameraOpeningIndicator())
        opening->retranslateUi();
    m_screen.m_webcam->retranslateWebcamWindows();
}

// The guard tests only the record button, yet placeButtons() also uses the source panels, both
// pickers and the task button, so all of these must be made before the first full pass.
void QMainWgtForm::relayout()
{
    if (!m_screen.m_btnRecorder)
        return;
    // Hiding the record button has a second effect: the start hotkey acts only while that button
    // is visible.
    const bool idle = !m_screen.isRecording();
    m_screen.m_btnHistory->setVisible(idle);
    m_screen.m_btnSetting->setVisible(idle);
    m_screen.m_btnRecorder->setVisible(idle);
    placeButtons();
    if (m_screen.m_bScreenUnknown && m_screen.m_pMainWindow && m_screen.m_pMainWindow->isVisible())
        m_screen.takeScreenFromMainWindow();
    if (QCameraOpeningDlg *opening = m_screen.cameraOpeningIndicator()) {
        // The indicator is placed in global coordinates, hence the mapped origin. It is centred as
        // a box of 152 by 36: on a screen widget of 572 by 191 the offset is 210 across and 77
        // down.
        const QPoint origin = m_screen.mapToGlobal(QPoint(0, 0));
        opening->move(origin + QPoint((m_screen.width() - 152) / 2, (m_screen.height() - 36) / 2));
    }
    if (m_screen.m_pRecordingAutoStop && m_screen.m_pMainWindow) {
        // QRect::right() is left + width - 1, so the + 1 gives the true edge. For a window at x
        // 100 and 800 wide, right() is 899, and a 200 wide panel lands at 700, flush with the
        // window's right side and 2 pixels below its frame.
        const QRect window = m_screen.m_pMainWindow->frameGeometry();
        m_screen.m_pRecordingAutoStop->move(
            window.right() + 1 - m_screen.m_pRecordingAutoStop->width(), window.bottom() + 1 + 2);
    }
    // Skipped while the screen rectangle is still invalid. On a 1920 by 1080 screen at the origin,
    // a 300 by 100 toast goes to x 1920 - 300 = 1620 and y 1080 - 45 - 100 = 935.
    if (m_screen.m_screenshot && m_screen.m_rcScreen.isValid()) {
        QScreenShotHintDlg *hint = m_screen.screenshotHint();
        hint->move(m_screen.m_rcScreen.right() + 1 - hint->width(),
            m_screen.m_rcScreen.bottom() + 1 - kShotHintBottomGap - hint->height());
    }
}

// The mode list and the screen's buttons in the top band, the source panels (and the pickers and
// camera picture that take their places) in the row under it, the record button centred right of
// them, and the watermark, auto-stop and task buttons on the line below.
void QMainWgtForm::placeButtons()
{
    const int w = m_screen.width();
    const int h = m_screen.height();
    const int rowBottom = kTopBand + kPanelRowHeight;
    // The area panel, the camera preview and the two pickers share this one place, so only one of
    // them should be visible at a time.
    m_screen.m_pAreaPanel->move(kPanelLeft, kTopBand);
    if (QCameraPreviewWgt *preview = m_screen.cameraPreview())
        preview->move(kPanelLeft, kTopBand);
    m_screen.m_pCameraDevice->move(kPanelLeft + kNarrowPanelWidth + kPanelGap, kTopBand);
    m_screen.m_pInputPanel->move(m_screen.m_pCameraDevice->x() + kNarrowPanelWidth + kPanelGap, kTopBand);
    // The pickers are given their size here as well, while the panels are only moved and keep the
    // size they were made with.
    m_screen.m_pSelectWindow->setGeometry(kPanelLeft, kTopBand, kNarrowPanelWidth, kPanelRowHeight);
    m_screen.m_pSelectGame->setGeometry(kPanelLeft, kTopBand, kNarrowPanelWidth, kPanelRowHeight);

    // Centres the button in what is left of the audio panel's right edge at 687. With w 860 and a
    // button 100 by 100, x is 687 + (860 - 687 - 100) / 2 = 723 and y is 55 + (132 - 100) / 2 =
    // 71.
    const int audioRight = m_screen.m_pInputPanel->x() + kAudioPanelWidth;
    m_screen.m_btnRecorder->move(audioRight + (w - audioRight - m_screen.m_btnRecorder->width()) / 2,
        kTopBand + (kPanelRowHeight - m_screen.m_btnRecorder->height()) / 2);
    m_screen.m_cmbRecordMode->move(kPanelLeft, (kTopBand - m_screen.m_cmbRecordMode->height()) / 2);
    // Placed before the history button, which takes both its x and its vertical centre from this
    // one.
    m_screen.m_btnSetting->move(
        w - 21 - m_screen.m_btnSetting->width(), (kTopBand - m_screen.m_btnSetting->height()) / 2);
    m_screen.m_btnHistory->move(m_screen.m_btnSetting->x() - 18 - m_screen.m_btnHistory->width(),
        m_screen.m_btnSetting->y() + (m_screen.m_btnSetting->height() - m_screen.m_btnHistory->height()) / 2);
    // Centres the line between the panel row's end, 55 + 132 = 187, and the lower edge. With h 240
    // and a button 20 high, lineY is 187 + 33 / 2 = 203. All three buttons share this top, worked
    // out from the watermark button's height.
    const int lineY = rowBottom + (h - rowBottom - m_screen.m_btnWatermark->height()) / 2;
    m_screen.m_btnWatermark->move(30, lineY);
    // Each button starts 20 pixels after the one before it, so the order of these moves matters.
    // Hidden buttons still count: in the compact layout the task button keeps its distance.
    m_screen.m_btnAutoStop->move(m_screen.m_btnWatermark->x() + m_screen.m_btnWatermark->width() + 20, lineY);
    m_screen.m_pTaskButton->move(m_screen.m_btnAutoStop->x() + m_screen.m_btnAutoStop->width() + 20, lineY);
}

// Reads the settings only when called, so whoever changes the watermark or the project has to call
// it again.
void QMainWgtForm::updateWatermarkButton()
{
    const QProjectSetting *settings = currentProjectSetting();
    const QString image = settings ? settings->imageWatermark.strImagePath : QString();
    // An image counts only while its file exists, so a path to a deleted file with no text set
    // shows the off image. Without project settings the button is off too.
    const bool on
        = settings && ((!image.isEmpty() && QFileInfo::exists(image)) || !settings->textWatermark.strText.isEmpty());
    m_screen.m_btnWatermark->setImagePath(
        imagePath(on ? QStringLiteral("btn_watermark_on.png") : QStringLiteral("btn_watermark_off.png")));
    m_screen.m_btnWatermark->update();
}
