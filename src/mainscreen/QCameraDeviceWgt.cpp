/*
 * Drives the webcam panel: it keeps the camera and resolution boxes in step with the device list
 * and the reported formats, and passes the user's choices on as signals instead of opening a
 * camera itself. m_cameras mirrors the camera box by position, and the two index members remember
 * the accepted selection so that a repeated choice is ignored. Whether the preview shows depends
 * on three flags together: camera on, preview wanted and overlay mode. Choices persist through the
 * project's webcam settings, which may be absent and are looked up at each use.
 */
#include "mainscreen/QCameraDeviceWgt.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/base/QLVCameraManager.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QNineGridsAlignmentWgt.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"
#include "webcam/QCameraAlignWgt.h"

#include <QPainter>

namespace {

const QColor kCardColor(49, 49, 49);

// Null when there is no current project, so callers must test the result before using it.
CameraSetting *cameraSetting()
{
    QProjectSetting *project = currentProjectSetting();
    return project ? &project->camera : nullptr;
}

} // namespace

QCameraDeviceWgt::QCameraDeviceWgt(QWidget *parent)
    : QLVWidget(parent)
{
    setObjectName(QStringLiteral("QCameraDeviceWgt"));
    resize(400, 300);
    setResizeEdges(0);
    m_cmbCamera = new QLVComboBox(this);
    m_cmbResolution = new QLVComboBox(this);
    m_btnCamera = new QLVBaseButton(this);
    m_btnShowVideoPreview = new QLVBaseButton(this);
    m_btnAlign = new QLVBaseButton(this);
    m_btnSwitchCamera = new QLVCheckBox(this);

    m_btnCamera->setImagePath(imagePath("camera_enabled.png"));
    m_btnCamera->resize(50, 40); // one state of the image strip
    connect(m_btnCamera, &QLVBaseButton::clicked, this, &QCameraDeviceWgt::OnBtnCamera);
    m_btnAlign->setImagePath(imagePath("btn_bottomright.png"));
    m_btnAlign->resize(9, 9);
    connect(m_btnAlign, &QLVBaseButton::clicked, this, &QCameraDeviceWgt::OnBtnAlignment);
    // Created without a parent so that it is a window of its own, placed in screen coordinates;
    // the destructor therefore has to delete it.
    m_pAlign = new QCameraAlignWgt(nullptr);
    m_pAlign->hide();
    connect(
        m_pAlign, &QCameraAlignWgt::emitCameraPreviewAlignmentChanged, this, &QCameraDeviceWgt::emitCameraAlignChanged);
    connect(m_pAlign, &QCameraAlignWgt::emitOpenCameraSetting, this, &QCameraDeviceWgt::emitOpenCameraSetting);
    styleMainComboBox(m_cmbCamera, 128, 22);
    styleMainComboBox(m_cmbResolution, 128, 22);
    connect(m_cmbCamera, QOverload<int>::of(&QComboBox::activated), this, &QCameraDeviceWgt::OnActivateCamera);
    connect(m_cmbResolution, QOverload<int>::of(&QComboBox::activated), this, &QCameraDeviceWgt::OnActivateResolution);
    styleCheckBox1(m_btnSwitchCamera);
    CameraSetting *camera = cameraSetting();
    // This only ticks the box from the stored switch. m_bCameraOn stays false until setCameraOn
    // runs.
    m_btnSwitchCamera->setChecked(camera && camera->bCameraOn);
    // The checkbox and the camera button share one slot, which tells them apart by sender().
    connect(m_btnSwitchCamera, &QLVCheckBox::clicked, this, &QCameraDeviceWgt::OnBtnCamera);
    m_btnSwitchCamera->hide();
    connect(QLVCameraManager::instance(), &QLVCameraManager::emitDevicesChanged, this,
        &QCameraDeviceWgt::OnCameraListChanged);
    m_btnShowVideoPreview->setImagePath(imagePath("btn_showCamera.png"));
    m_btnShowVideoPreview->resize(20, 20);
    connect(m_btnShowVideoPreview, &QLVBaseButton::clicked, this, &QCameraDeviceWgt::OnBtnShowVideoCameraPreview);
    m_btnShowVideoPreview->hide();
    retranslateUi();
}

QCameraDeviceWgt::~QCameraDeviceWgt()
{
    releaseCameraManager();
    m_cameras.clear();
    delete m_pAlign;
}

void QCameraDeviceWgt::retranslateUi()
{
    m_btnAlign->setToolTip(QString());
    m_btnShowVideoPreview->setToolTip(tr("Show"));
    m_btnCamera->setToolTip(m_bCameraOn ? tr("Camera On") : tr("Camera Off"));
    m_pAlign->retranslateUi();
}

void QCameraDeviceWgt::setCameraPolling(bool polling)
{
    if (polling)
        QLVCameraManager::instance()->startPolling();
    else
        QLVCameraManager::instance()->stopPolling();
}

void QCameraDeviceWgt::storeCurrentCamera(const CameraInfo &camera)
{
    if (CameraSetting *setting = cameraSetting())
        setting->cameraInfo = camera;
}

void QCameraDeviceWgt::storeCurrentFormat()
{
    if (CameraSetting *setting = cameraSetting())
        setting->curFormat = m_curSettings;
}

// Fills the boxes for the first time and picks a camera. It appends without clearing, so the
// camera box and m_cameras must be empty beforehand. With no camera it adds only a placeholder
// entry and returns false.
bool QCameraDeviceWgt::loadCameraList()
{
    const QList<CameraInfo> cameras = getCameraList(true);
    if (cameras.isEmpty()) {
        m_cmbCamera->addItem(tr("No Camera"), QVariant());
        return false;
    }
    CameraInfo chosen;
    CameraSetting *setting = cameraSetting();
    for (const CameraInfo &camera : cameras) {
        m_cameras.append(camera);
        m_cmbCamera->addItem(camera.description(), QVariant::fromValue(camera));
        // The camera whose device name matches the configured initial one is preferred; if several
        // match, the last wins. Without a match the default camera is taken.
        if (setting && !setting->strInitDeviceID.isEmpty() && camera.deviceName() == setting->strInitDeviceID)
            chosen = camera;
    }
    if (chosen.isNull())
        chosen = getDefaultCamera();
    emit emitSetCamera(chosen, true);
    storeCurrentCamera(chosen);
    // The index is -1 when the chosen camera is not in the list, which leaves the box without a
    // selection.
    m_nCameraIndex = m_cameras.indexOf(chosen);
    m_cmbCamera->setCurrentIndex(m_nCameraIndex);
    emit emitVideoCameraOn(false);
    return true;
}

// Replaces the device list while keeping the user's camera if it is still present. The overlay
// switch is adjusted first, then either everything is reset for an empty list or the box is
// refilled and a camera selected.
void QCameraDeviceWgt::OnCameraListChanged(QList<CameraInfo> cameras)
{
    const bool empty = cameras.isEmpty();
    CameraSetting *setting = cameraSetting();
    // The stored switch is read but not changed here. Unplugging the last camera unticks the box
    // while the setting stays on, so the box is ticked again when a camera returns.
    const bool switchOn = setting && setting->bCameraOn && !empty;
    if (m_bOverlayMode) {
        m_btnSwitchCamera->setEnabled(!empty);
        m_btnCamera->setEnabled(!empty);
        m_btnShowVideoPreview->setHidden(empty || m_bPreviewWanted);
        if (m_btnSwitchCamera->isChecked() != switchOn) {
            m_btnSwitchCamera->setChecked(switchOn);
            setCameraOn(switchOn);
        }
    }
    // Set again after setCameraOn, which judged the controls by the old m_cameras; the new list
    // counts here.
    setCameraControlsEnabled(m_bCameraOn && !empty);
    if (empty) {
        m_cameras.clear();
        m_cmbCamera->clear();
        m_cmbResolution->clear();
        m_nCameraIndex = m_nResolutionIndex = -1;
        m_curSettings = CameraSettings();
        m_supportedSettings.clear();
        emit emitVideoCameraOn(false);
        emit emitCameraDevicesChanged(false);
        emit emitUpdateCameraList(cameras, -1);
        // The placeholder exists only in the box, not in m_cameras, so OnActivateCamera turns it
        // away by its check against the list size.
        m_cmbCamera->addItem(tr("No Camera"), QVariant());
        return;
    }
    CameraInfo remembered;
    // Has to be read before m_cameras is replaced, because currentCamera looks up the old index in
    // the old list.
    if (!m_cameras.isEmpty() && m_cmbCamera->currentText() != tr("No Camera"))
        remembered = currentCamera();
    m_cameras = cameras;
    m_cmbCamera->clear();
    for (const CameraInfo &camera : cameras)
        m_cmbCamera->addItem(camera.description(), QVariant::fromValue(camera));
    // The camera is found again by value, as its position may shift: with A and B listed and B
    // selected, removing A moves B from index 1 to 0 without emitSetCamera being sent.
    int index = remembered.hasDevice() ? cameras.indexOf(remembered) : -1;
    // The earlier camera is gone or there was none. The fallback order is the default camera, the
    // first one reported as available, then simply the first; the list is not empty at this point.
    if (index < 0) {
        CameraInfo chosen = getDefaultCamera();
        if (!chosen.isNull()) {
            index = cameras.indexOf(chosen);
        } else {
            const auto available
                = std::find_if(cameras.begin(), cameras.end(), [](const CameraInfo &c) { return c.isAvailable(); });
            chosen = available != cameras.end() ? *available : cameras.first();
            index = cameras.indexOf(chosen);
        }
        emit emitSetCamera(chosen, true);
        storeCurrentCamera(chosen);
    }
    m_cmbCamera->setCurrentIndex(index);
    m_nCameraIndex = index;
    emit emitCameraDevicesChanged(true);
    emit emitUpdateCameraList(cameras, m_nCameraIndex);
}

// Gives an empty CameraInfo when the index is -1 or outside the list, so callers need no range
// check of their own.
CameraInfo QCameraDeviceWgt::currentCamera() const
{
    return m_nCameraIndex >= 0 && m_nCameraIndex < m_cameras.size() ? m_cameras.at(m_nCameraIndex) : CameraInfo();
}

QList<CameraInfo> QCameraDeviceWgt::cameraList(int *index) const
{
    if (index)
        *index = m_nCameraIndex;
    return m_cameras;
}

void QCameraDeviceWgt::setCameraSwitchChecked(bool checked)
{
    // setChecked does not emit clicked, so OnBtnCamera does not run and the stored switch is not
    // flipped.
    m_btnSwitchCamera->setChecked(checked);
}

void QCameraDeviceWgt::OnActivateCamera(int index)
{
    // Choosing the current camera again does nothing, so it is not announced a second time.
    if (index == m_nCameraIndex || index < 0 || index >= m_cmbCamera->count() || index >= m_cameras.size())
        return;
    m_nCameraIndex = index;
    const CameraInfo camera = m_cameras.at(index);
    emit emitSetCamera(camera, m_bCameraOn);
    storeCurrentCamera(camera);
    // Needed for calls that do not come from the box, such as selectCamera. It does not emit
    // activated, so the slot is not entered again.
    if (m_cmbCamera->currentIndex() != index)
        m_cmbCamera->setCurrentIndex(index);
}

// The current format and the supported formats arrive in separate calls. Each rebuilds the list
// from what is known so far, so either may come first.
void QCameraDeviceWgt::OnRecieveCameraSettings(CameraSettings settings)
{
    m_curSettings = settings;
    storeCurrentFormat();
    rebuildResolutionList();
}

void QCameraDeviceWgt::OnRecieveSupportedSettings(QList<CameraSettings> settings)
{
    m_supportedSettings = settings;
    rebuildResolutionList();
}

// Lists each size once, ordered by sortSizesByArea, for the current pixel format; a pixel format
// of 0 lets every format through. Formats that differ only in frame rate, such as 1280x720 at 30
// and at 60, give one entry.
void QCameraDeviceWgt::rebuildResolutionList()
{
    m_cmbResolution->clear();
    QList<QSize> sizes;
    for (const CameraSettings &format : m_supportedSettings) {
        if ((m_curSettings.pixelFormat == 0 || format.pixelFormat == m_curSettings.pixelFormat)
            && !sizes.contains(format.resolution))
            sizes << format.resolution;
    }
    m_nResolutionIndex = -1;
    for (const QSize &size : sortSizesByArea(sizes)) {
        // The count is taken before the item is added, so it equals that item's position. If the
        // current size is not listed, the index stays -1 and nothing is selected.
        if (size == m_curSettings.resolution)
            m_nResolutionIndex = m_cmbResolution->count();
        m_cmbResolution->addItem(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), size);
    }
    m_cmbResolution->setCurrentIndex(m_nResolutionIndex);
}

void QCameraDeviceWgt::OnActivateResolution(int index)
{
    if (index == m_nResolutionIndex || index < 0 || index >= m_cmbResolution->count())
        return;
    m_nResolutionIndex = index;
    m_cmbResolution->setCurrentIndex(index);
    m_curSettings.resolution = m_cmbResolution->itemData(index).toSize();
    // Keeps the current frame rate if the new size offers it in the same pixel format, otherwise
    // takes the highest one: coming from 60 to a size with 15 and 30 gives 30. With no matching
    // format the rate is left as it was.
    int highest = -1;
    bool current = false;
    for (const CameraSettings &format : m_supportedSettings) {
        if (format.pixelFormat != m_curSettings.pixelFormat || format.resolution != m_curSettings.resolution)
            continue;
        current |= format.frameRate == m_curSettings.frameRate;
        highest = std::max(highest, format.frameRate);
    }
    if (!current && highest >= 0)
        m_curSettings.frameRate = highest;
    storeCurrentFormat();
    emit emitSettingsChanged(m_curSettings);
}

// Follows a change made elsewhere. It neither stores the format nor emits emitSettingsChanged, so
// the change is not sent back round. A size that is not listed leaves the selection alone.
void QCameraDeviceWgt::OnCurSettingsChanged(CameraSettings settings)
{
    if (settings == m_curSettings)
        return;
    m_curSettings = settings;
    for (int i = 0; i < m_cmbResolution->count(); ++i) {
        if (m_cmbResolution->itemData(i).toSize() == settings.resolution) {
            m_cmbResolution->setCurrentIndex(i);
            m_nResolutionIndex = i;
            break;
        }
    }
}

void QCameraDeviceWgt::setCameraControlsEnabled(bool enabled)
{
    m_cmbCamera->setEnabled(enabled);
    m_cmbResolution->setEnabled(enabled);
    m_btnAlign->setEnabled(enabled);
}

void QCameraDeviceWgt::setOverlayMode(bool overlay)
{
    m_bOverlayMode = overlay;
    m_btnSwitchCamera->setHidden(!overlay);
    m_btnShowVideoPreview->setHidden(!overlay || m_bPreviewWanted);
    // Leaving overlay mode hides the preview at once. Entering it does not show the preview here;
    // the next setCameraOn works that out from the flags.
    if (!overlay)
        emit emitSetVideoPreviewHidden(true);
    m_pAlign->setCollapsed(!overlay);
}

// Changes the panel's state and announces it, but leaves the stored switch alone; OnBtnCamera is
// what flips that. Without cameras the button still changes its look, but emitVideoCameraOn is not
// sent.
void QCameraDeviceWgt::setCameraOn(bool on)
{
    m_bCameraOn = on;
    m_btnCamera->setImagePath(imagePath(on ? "camera_enabled.png" : "camera_disabled.png"));
    m_btnCamera->setToolTip(on ? tr("Camera On") : tr("Camera Off"));
    setCameraControlsEnabled(on && !m_cameras.isEmpty());
    m_btnCamera->update();
    if (!m_cameras.isEmpty())
        emit emitVideoCameraOn(on);
    emit emitSetVideoPreviewHidden(!(m_bPreviewWanted && m_bCameraOn && m_bOverlayMode));
}

void QCameraDeviceWgt::OnBtnCamera()
{
    CameraSetting *setting = cameraSetting();
    if (!m_bOverlayMode || !setting)
        return;
    setting->bCameraOn = !setting->bCameraOn;
    // A clicked checkbox has already changed its own tick, whereas the camera button has not
    // touched it, so only then is the box brought in line with the setting.
    if (sender() != m_btnSwitchCamera)
        m_btnSwitchCamera->setChecked(setting->bCameraOn);
    m_btnShowVideoPreview->setVisible(setting->bCameraOn && !m_bPreviewWanted);
    setCameraOn(setting->bCameraOn);
}

// QWidget::setEnabled is not virtual, so this version runs only when called through this class. It
// enables parts of the panel separately: the switches need a camera and overlay mode, the lists a
// camera that is on.
void QCameraDeviceWgt::setEnabled(bool enabled)
{
    const bool c = enabled && !m_cameras.isEmpty();
    const bool s = c && m_bOverlayMode;
    m_btnSwitchCamera->setEnabled(s);
    m_btnCamera->setEnabled(s);
    m_btnShowVideoPreview->setVisible(s && m_bCameraOn && !m_bPreviewWanted);
    setCameraControlsEnabled(c && m_bCameraOn);
}

// The user closed the preview; bShowPreview carries that across the session.
void QCameraDeviceWgt::OnShowVideoCameraPreviewBtn()
{
    // No hide signal is sent, as the preview is already closed; the panel just records that and
    // offers the button to bring it back.
    if (CameraSetting *setting = cameraSetting())
        setting->bShowPreview = false;
    m_bPreviewWanted = false;
    m_btnShowVideoPreview->show();
}

void QCameraDeviceWgt::OnBtnShowVideoCameraPreview()
{
    if (CameraSetting *setting = cameraSetting())
        setting->bShowPreview = true;
    m_bPreviewWanted = true;
    m_btnShowVideoPreview->hide();
    emit emitSetVideoPreviewHidden(false);
}

void QCameraDeviceWgt::OnBtnAlignment()
{
    m_pAlign->move(m_btnAlign->mapToGlobal(QPoint(0, m_btnAlign->height())));
    // Changing a window flag makes Qt hide the window, so show has to come afterwards.
    m_pAlign->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_pAlign->show();
}

void QCameraDeviceWgt::OnCancelCameraAlignment()
{
    m_pAlign->alignmentGrid()->clearAlignment();
    // Minus one stands for no alignment, matching the grid cleared above.
    if (CameraSetting *setting = cameraSetting())
        setting->nAlignment = -1;
}

void QCameraDeviceWgt::relayout()
{
    const auto right = [](QWidget *w) { return w->x() + w->width() - 1; };
    // Placed from the bottom up, each item relative to the one below: at height 300 with 22-high
    // boxes the resolution box is at 265 and the camera box at 238, so the 40-high button goes to
    // 99.
    m_cmbResolution->move((width() - m_cmbResolution->width()) / 2, height() - m_cmbResolution->height() - 13);
    m_cmbCamera->move(m_cmbResolution->x(), m_cmbResolution->y() - m_cmbCamera->height() - 5);
    m_btnCamera->move((width() - m_btnCamera->width()) / 2, (m_cmbCamera->y() - m_btnCamera->height()) / 2);
    m_btnSwitchCamera->move(width() - 4 - m_btnSwitchCamera->width() + 1, 3);
    m_btnAlign->move(right(m_btnCamera) + 1, m_btnCamera->y() + m_btnCamera->height() - 1 - m_btnAlign->height());
    m_btnShowVideoPreview->move(
        3, m_btnSwitchCamera->y() + (m_btnSwitchCamera->height() - m_btnShowVideoPreview->height()) / 2);
}

void QCameraDeviceWgt::paintEvent(QPaintEvent *)
{
    paintBackground();
    QPainter painter(this);
    // Fills the corners that the rounded card leaves uncovered.
    painter.fillRect(rect(), kPaletteDark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCardColor);
    painter.drawRoundedRect(rect(), 5, 5);
}

void QCameraDeviceWgt::OnSettingDlgCameraChanged(int index)
{
    if (index == m_nCameraIndex || index < 0 || index >= m_cmbCamera->count())
        return;
    m_nCameraIndex = index;
    // Unlike OnActivateCamera, this announces the camera as on whatever the panel's switch says,
    // and does not store it.
    emit emitSetCamera(m_cmbCamera->itemData(index).value<CameraInfo>(), true);
    if (m_cmbCamera->currentIndex() != index)
        m_cmbCamera->setCurrentIndex(index);
}

void QCameraDeviceWgt::OnSettingDlgCameraChanged(const CameraInfo &camera)
{
    // An unlisted camera gives -1, which the index version turns away.
    OnSettingDlgCameraChanged(int(m_cameras.indexOf(camera)));
}

bool QCameraDeviceWgt::selectCamera(const QString &deviceName, const QString &description)
{
    if (deviceName.isEmpty() || description.isEmpty())
        return false;
    for (int i = 0; i < m_cmbCamera->count(); ++i) {
        const CameraInfo camera = m_cmbCamera->itemData(i).value<CameraInfo>();
        if (camera.deviceName() == deviceName && camera.description() == description) {
            // The result is true even if that camera is already selected, in which case
            // OnActivateCamera changes nothing.
            OnActivateCamera(i);
            return true;
        }
    }
    return false;
}
