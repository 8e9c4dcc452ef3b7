/*
 * Edits the camera's properties live: the two pages report each change, and the dialog sends it to
 * the device at once. Two maps per property group make this reversible: the current one follows
 * the edits, and the initial one keeps what setCamera read. OK therefore just closes the dialog,
 * while Cancel and the close button go through reject, which writes the initial values back first.
 * OnQuitAccidently closes without touching the device.
 */
#include "webcam/QProSettingDlg.h"

#include "app/base/AppPaths.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"
#include "webcam/QCameraPropertyPages.h"

#include <QButtonGroup>

namespace {

constexpr QSize kDialogSize(506, 520);
constexpr QSize kTabSize(112, 22);
constexpr QSize kButtonSize(80, 28);
constexpr int kTabTop = 50;
// The bottom band that holds OK and Cancel.
constexpr int kButtonBand = 50;
constexpr int kCancelRightMargin = 20;
constexpr int kButtonGap = 16;

// Indices read from the device: the image properties with the power line, the camera
// properties with low-light compensation.
constexpr int kLastVideoProcAmp = QLVCamera::VideoProcAmp_PowerLineFrequency;
// Both limits are inclusive: loading and restoring loop up to and including them, and must cover
// the same indices.
constexpr int kLastCameraControl = QLVCamera::CameraControl_AutoExposurePriority;

// These are the ids in the button group, and so also what idClicked hands to OnSwitchTag.
enum Tab { VideoProcAmpTab = 1, CameraControlTab = 2 };

QLVBaseButton *makeTab(QWidget *parent, const QString &image, const QString &name)
{
    auto *tab = new QLVBaseButton(parent);
    tab->setObjectName(name);
    tab->setCheckable(true);
    tab->setImagePath(resourcePath(image), true);
    tab->setFixedSize(kTabSize);
    setWidgetFont(tab, 12);
    return tab;
}

} // namespace

QProSettingDlg::QProSettingDlg(QWidget *parent)
    : QLVStandardDialog(parent)
{
    setObjectName(QStringLiteral("QProSettingDlg"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(400, 449);
    styleDialogBg3(this);
    setFixedSize(kDialogSize);
    // The title band: 10 px in from the left, 9 px short of the right edge, 29 px high.
    setTitleRect(QRect(10, 0, kDialogSize.width() - 10 - 9, 29));
    setTitle(tr("Property"));
    setWindowTitle(tr("Property"));
    setUseAppMargins(false);

    setCloseButton(resourcePath(QStringLiteral("/image/btn_close.png")));
    connect(m_btnClose, &QAbstractButton::clicked, this, &QProSettingDlg::reject);
    m_btnOK = new QLVBaseButton(this);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    styleCommonColorButtonSized(m_btnOK, kButtonSize.width(), kButtonSize.height());
    // Nothing is left to apply here, as the changes have already reached the camera.
    connect(m_btnOK, &QAbstractButton::clicked, this, &QDialog::accept);
    m_btnCancel = new QLVBaseButton(this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    styleCommonButtonSized(m_btnCancel, kButtonSize.width(), kButtonSize.height());
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QProSettingDlg::reject);

    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    m_tabs->addButton(
        makeTab(this, QStringLiteral("/image/SettingDlg/btn_tab_left.png"), QStringLiteral("m_btnVideoProcAmp")),
        VideoProcAmpTab);
    m_tabs->addButton(
        makeTab(this, QStringLiteral("/image/SettingDlg/btn_tab_right.png"), QStringLiteral("m_btnCameraControl")),
        CameraControlTab);
    // idClicked reports only user clicks, so checking the tab here switches no page; the second
    // page is hidden by hand below to match.
    tabButton(VideoProcAmpTab)->setChecked(true);
    connect(m_tabs, &QButtonGroup::idClicked, this, &QProSettingDlg::OnSwitchTag);

    m_videoProcAmp = new QVideoProcAmpWidget(this);
    connect(m_videoProcAmp, &QVideoProcAmpWidget::emitVideoProcAmpParameterChanged, this,
        &QProSettingDlg::OnVideoProcAmpParameterChanged);
    m_cameraControl = new QCameraControlWidget(this);
    connect(m_cameraControl, &QCameraControlWidget::emitCameraControlParameterChanged, this,
        &QProSettingDlg::OnCameraControlParameterChanged);
    m_cameraControl->hide();
    // Texts and positions come last because both calls reach into the tabs, buttons and pages made
    // above.
    retranslateUi();
    relayout();
}

QProSettingDlg::~QProSettingDlg() = default;

QLVBaseButton *QProSettingDlg::tabButton(int id) const
{
    // An id that is not in the group gives null; the callers use the result unchecked and so must
    // pass a Tab value.
    return qobject_cast<QLVBaseButton *>(m_tabs->button(id));
}

void QProSettingDlg::retranslateUi()
{
    tabButton(VideoProcAmpTab)->setText(tr("Video Proc Amp"));
    tabButton(CameraControlTab)->setText(tr("Camera Control"));
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    m_videoProcAmp->retranslateUi();
    m_cameraControl->retranslateUi();
}

void QProSettingDlg::relayout()
{
    QLVStandardDialog::relayout();
    // The base class may ask for a layout while the constructor is still running. The buttons and
    // tabs are made before m_videoProcAmp, so they exist once it does.
    if (!m_videoProcAmp)
        return;
    const int centre = width() / 2;
    // The tabs meet around the middle: at width 506 the centre is 253, the left tab covers 141 to
    // 252 and the right one starts at 254, leaving one column between them.
    tabButton(VideoProcAmpTab)->move(centre - kTabSize.width(), kTabTop);
    tabButton(CameraControlTab)->move(centre + 1, kTabTop);
    const int pageTop = kTabTop + kTabSize.height() + 1;
    // QRect built from two points includes both. At 506 x 520 the page runs from (1, 73) to (504,
    // 469), which leaves a one-pixel border at the sides and the button band below.
    const QRect page(QPoint(1, pageTop), QPoint(width() - 2, height() - kButtonBand - 1));
    m_videoProcAmp->setGeometry(page);
    m_cameraControl->setGeometry(page);
    // Centres the buttons in the band: 470 + (50 - 28) / 2 = 481 at the fixed size. With 80-pixel
    // buttons Cancel then stands at x 406 and OK at 310.
    const int buttonTop = height() - kButtonBand + (kButtonBand - m_btnCancel->height()) / 2;
    m_btnCancel->move(width() - kCancelRightMargin - m_btnCancel->width(), buttonTop);
    m_btnOK->move(m_btnCancel->x() - kButtonGap - m_btnOK->width(), buttonTop);
}

// A null camera is accepted: the pages keep what they show, and later changes and reject no longer
// reach a device.
void QProSettingDlg::setCamera(QLVCamera *camera)
{
    m_camera = camera;
    if (m_camera)
        loadProperties();
}

// Needs a camera. A property the device does not report gets no map entry, so takeChange refuses
// it and restoreInitial, finding the same default on both sides, leaves it alone.
void QProSettingDlg::loadProperties()
{
    m_curVideoProcAmp.clear();
    m_curCameraControl.clear();
    for (int index = 0; index <= kLastVideoProcAmp; ++index) {
        CameraPropertyRange p;
        if (m_camera->getVideoProcAmpProperty(index, &p))
            m_curVideoProcAmp.insert(index, p);
    }
    for (int index = 0; index <= kLastCameraControl; ++index) {
        CameraPropertyRange p;
        if (m_camera->getCameraControlProperty(index, &p))
            m_curCameraControl.insert(index, p);
    }
    // Copied before the pages are filled, so a change signal sent while they load can alter only
    // the current maps, never the values to go back to.
    m_initVideoProcAmp = m_curVideoProcAmp;
    m_initCameraControl = m_curCameraControl;
    m_videoProcAmp->setProperties(m_curVideoProcAmp);
    m_cameraControl->setProperties(m_curCameraControl);
}

// Updates the record and returns true only for a real change, which keeps repeated signals off the
// device. With 50 and Manual stored, (50, false) returns false, while (50, true) switches the
// entry to Auto and returns true.
bool QProSettingDlg::takeChange(QMap<int, CameraPropertyRange> &current, int index, int value, bool automatic)
{
    auto entry = current.find(index);
    if (entry == current.end())
        return false;
    const int flags = automatic ? CameraPropertyRange::Auto : CameraPropertyRange::Manual;
    if (entry->value == value && entry->flags == flags)
        return false;
    entry->value = value;
    entry->flags = flags;
    return true;
}

void QProSettingDlg::OnVideoProcAmpParameterChanged(
    QLVCamera::LVVideoProcAmpProperty property, int value, bool automatic)
{
    // The camera is tested first, so without one the record stays as it is. The same holds for the
    // camera control handler.
    if (m_camera && takeChange(m_curVideoProcAmp, property, value, automatic))
        m_camera->setVideoProcAmpProperty(property, value, automatic);
}

void QProSettingDlg::OnCameraControlParameterChanged(
    QLVCamera::LVCameraControlProperty property, int value, bool automatic)
{
    if (m_camera && takeChange(m_curCameraControl, property, value, automatic))
        m_camera->setCameraControlProperty(property, value, automatic);
}

// Needs a camera. Only properties whose value or mode differs are written: one moved from 50 to 70
// is set back to 50, and one changed and then returned by hand is skipped.
void QProSettingDlg::restoreInitial()
{
    auto differs = [](const CameraPropertyRange &a, const CameraPropertyRange &b) {
        return a.value != b.value || a.flags != b.flags;
    };
    for (int index = 0; index <= kLastVideoProcAmp; ++index) {
        const CameraPropertyRange init = m_initVideoProcAmp.value(index);
        if (differs(init, m_curVideoProcAmp.value(index)))
            m_camera->setVideoProcAmpProperty(index, init.value, init.flags == CameraPropertyRange::Auto);
    }
    for (int index = 0; index <= kLastCameraControl; ++index) {
        const CameraPropertyRange init = m_initCameraControl.value(index);
        if (differs(init, m_curCameraControl.value(index)))
            m_camera->setCameraControlProperty(index, init.value, init.flags == CameraPropertyRange::Auto);
    }
}

void QProSettingDlg::reject()
{
    // The old values are written while the dialog is still open and before the base class ends it
    // with a rejected result.
    if (m_camera)
        restoreInitial();
    QLVStandardDialog::reject();
}

// For a camera that must not be used any more. The pointer is dropped first and the base class's
// reject is called directly, so nothing is restored and late page signals are ignored.
void QProSettingDlg::OnQuitAccidently()
{
    m_camera = nullptr;
    QLVStandardDialog::reject();
}

void QProSettingDlg::OnSwitchTag(int id)
{
    if (id != VideoProcAmpTab && id != CameraControlTab)
        return;
    // Exactly one page is visible after a switch; both share the same rectangle.
    m_videoProcAmp->setVisible(id == VideoProcAmpTab);
    m_cameraControl->setVisible(id == CameraControlTab);
}
