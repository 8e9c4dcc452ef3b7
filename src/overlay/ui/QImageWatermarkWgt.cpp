/*
 * Edits the settings of an image watermark on a private copy of the project's record, which
 * applyToSettings writes back. A user's change goes into the copy, then into the paired control
 * with its signals blocked, and is then announced by signals for the geometry, the rotation or the
 * picture. Refreshes run the other way, from the copy to the controls, also with signals blocked.
 * The canvas size should be set before a first picture is chosen, because that picture's starting
 * size is worked out from it.
 */
#include "overlay/ui/QImageWatermarkWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/WatermarkSetting.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardPaths>

namespace {

constexpr int kLeft = 20;
constexpr int kRightMargin = 19;
constexpr int kSliderLeft = 114;
constexpr int kMirrorGap = 16;
constexpr int kElideOnLoad = 160; // the path shown when the page opens
constexpr int kElideOnChoice = 136; // and when a picture is chosen

// Gives an empty string when the user cancels, which on_m_btnImage_clicked takes as no change.
QString defaultChooser(QWidget *page, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(page, QString(), folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

// A stored path whose file has gone counts as no picture: the page shows the empty state, and the
// next choice is treated as a new picture.
bool pictureExists(const WatermarkImageSetting &s)
{
    return !s.strImagePath.isEmpty() && QFileInfo(s.strImagePath).isFile();
}

// The image loader first; a file whose name hides its format is decoded from its bytes.
QImage decodePicture(const QString &path)
{
    QImage image(path);
    if (image.isNull()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            image.loadFromData(file.readAll());
    }
    return image;
}

} // namespace

QImageWatermarkWgt::QImageWatermarkWgt(QWidget *parent)
    : QWatermarkPageWgt(parent)
    , m_chooser(defaultChooser)
{
    setBackgroundColor(kPaletteDark);
    // The controls are built and connected before the record exists. The handlers here return
    // while m_setting is null, so a signal sent during building changes nothing.
    buildForm();
    connectControls();
    QProjectSetting *settings = currentProjectSetting();
    // Without a current project the page starts from default values. Either way it holds its own
    // copy, so edits do not touch the project yet.
    m_setting = std::make_unique<WatermarkImageSetting>(settings ? settings->imageWatermark : WatermarkImageSetting());
    updateAllControls();
}

QImageWatermarkWgt::~QImageWatermarkWgt() = default;

void QImageWatermarkWgt::buildForm()
{
    m_btnImage = new QLVBaseButton(this);
    m_btnImage->setObjectName(QStringLiteral("m_btnImage"));
    // The picture is a four-state strip drawn in its own part of the button.
    m_btnImage->setIconImage(resourcePath(QStringLiteral("/image/WatermarkDlg/btn_add_image.png")));
    m_btnImage->setIconStates(true);
    // A QRect made from two points includes both corners, so this part is 136 wide and 42 high.
    m_btnImage->setIconRect(QRect(QPoint(54, 0), QPoint(189, 41)));
    m_btnImage->resize(226, 42);
    m_btnImage->setTextAlignment(Qt::AlignCenter);
    setWidgetFont(m_btnImage, 12);
    const QColor white(Qt::white);
    m_btnImage->setTextColors(white, white, white, QColor(119, 115, 115));
    m_btnDel = new QLVBaseButton(this);
    m_btnDel->setObjectName(QStringLiteral("m_btnDel"));
    m_btnDel->setImagePath(resourcePath(QStringLiteral("/image/WatermarkDlg/btn_delete.png")), false);
    m_btnDel->setToolTip(tr("Delete"));
    m_btnDel->hide();

    m_size.create(this, QStringLiteral("Size"), tr("Size:"), 400, 1, 399, QStringLiteral("%"), 1);
    createOpacityAndRotation();
    m_labMirror = new QLabel(this);
    m_labMirror->setObjectName(QStringLiteral("m_labMirror"));
    styleLabel(m_labMirror, 0, 0, 12, tr("Mirror:"), true);
    m_btnMirrorH = new QLVBaseButton(this);
    m_btnMirrorH->setObjectName(QStringLiteral("m_btnMirrorH"));
    m_btnMirrorH->setImagePath(resourcePath(QStringLiteral("/image/WatermarkDlg/btn_mirror_h.png")), false);
    m_btnMirrorH->setToolTip(tr("Flip Horizontal"));
    m_btnMirrorV = new QLVBaseButton(this);
    m_btnMirrorV->setObjectName(QStringLiteral("m_btnMirrorV"));
    m_btnMirrorV->setImagePath(resourcePath(QStringLiteral("/image/WatermarkDlg/btn_mirror_v.png")), false);
    m_btnMirrorV->setToolTip(tr("Flip Vertical"));
    createPositionAndTiling(QStringLiteral("btn_image_align.png"));
}

void QImageWatermarkWgt::connectControls()
{
    connectSharedControls();
    // The slider and the spin box show the same value. Each handler sets the other control with
    // its signals blocked, or the two would call each other.
    connect(m_size.slider, &QLVBaseProgress::valueChanged, this, &QImageWatermarkWgt::on_m_sliderSize_valueChanged);
    connect(m_size.spin, qOverload<int>(&QSpinBox::valueChanged), this, &QImageWatermarkWgt::on_m_sbSize_valueChanged);
    connect(m_btnMirrorH, &QAbstractButton::clicked, this, &QImageWatermarkWgt::on_m_btnMirrorH_clicked);
    connect(m_btnMirrorV, &QAbstractButton::clicked, this, &QImageWatermarkWgt::on_m_btnMirrorV_clicked);
    connect(m_btnImage, &QAbstractButton::clicked, this, &QImageWatermarkWgt::on_m_btnImage_clicked);
    connect(m_btnDel, &QAbstractButton::clicked, this, &QImageWatermarkWgt::on_m_btnDel_clicked);
}

// Only stores the size; a picture already chosen keeps its scale.
void QImageWatermarkWgt::setCanvasSize(int width, int height)
{
    m_canvasWidth = width;
    m_canvasHeight = height;
}

void QImageWatermarkWgt::applyToSettings()
{
    QProjectSetting *settings = currentProjectSetting();
    // The whole record is copied, so later edits stay on the page until the next call.
    if (m_setting && settings)
        settings->imageWatermark = *m_setting;
}

void QImageWatermarkWgt::resetToDefaults()
{
    if (!m_setting)
        return;
    // Only the page's copy is reset. The controls follow with their signals blocked, so the new
    // state is announced after the whole record is in place.
    m_setting->setDefaults();
    updateAllControls();
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::showNoPicture()
{
    m_btnImage->setText(tr("Add image watermark"));
    // The tooltip holds the full path of the chosen picture and has to go with it.
    m_btnImage->setToolTip(QString());
    m_btnDel->hide();
}

void QImageWatermarkWgt::showPicturePath(const QString &path, int elideWidth)
{
    // Cutting the middle keeps both the start of the path and the file name readable. The width is
    // in pixels, measured in the button's own font.
    m_btnImage->setText(QFontMetrics(m_btnImage->font()).elidedText(path, Qt::ElideMiddle, elideWidth));
    m_btnDel->show();
}

void QImageWatermarkWgt::updateAllControls()
{
    if (!m_setting)
        return;
    const WatermarkImageSetting &s = *m_setting;
    if (pictureExists(s))
        showPicturePath(s.strImagePath, kElideOnLoad);
    else
        showNoPicture();
    {
        // Without the blockers, a refresh would edit the record: for a scale of 26.5 the spin box
        // is set to 26, and its handler would store 26 as the new scale.
        const QSignalBlocker b1(m_size.slider), b2(m_size.spin);
        m_size.slider->setValue(s.dScale);
        m_size.spin->setValue(int(s.dScale));
    }
    showSharedFields();
}

void QImageWatermarkWgt::showSize()
{
    // Needs a record; both callers have checked for it. The blockers last until this method
    // returns, so a caller that sets a control afterwards has to block it again.
    const QSignalBlocker b1(m_wgtAlign), b2(m_rotate.slider), b3(m_rotate.spin), b4(m_size.slider), b5(m_size.spin);
    m_size.slider->setValue(m_setting->dScale);
    m_size.spin->setValue(int(m_setting->dScale));
}

void QImageWatermarkWgt::OnUpdateCtrlsVal()
{
    if (!m_setting)
        return;
    // A lighter refresh than updateAllControls: the picture button stays as it is, and the disk is
    // not asked whether the file exists.
    showSize();
    showAngleAndAlignment();
}

QString QImageWatermarkWgt::startFolder(const QString &imagePath)
{
    // "/a/b/c.png" gives "/a/b". With no slash lastIndexOf returns -1, which qMax raises to 0, so
    // the folder is empty.
    if (!imagePath.isEmpty())
        return imagePath.left(qMax(0, imagePath.lastIndexOf(QLatin1Char('/'))));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::homePath() : pictures;
}

double QImageWatermarkWgt::firstScale(const QSize &picture, const QSize &canvas)
{
    // The corner is inclusive, hence the -1: the rectangle is exactly as large as the canvas.
    const QRect fit = fitSizeInRect(
        QRect(QPoint(0, 0), QPoint(canvas.width() - 1, canvas.height() - 1)), picture.width(), picture.height());
    // Half the fitted width as a share of the picture's own width, kept between 1 and 50 per cent.
    // A picture 3840 wide that is fitted to 1920 gives 1920 * 0.5 / 3840 = 0.25, returned as 25.
    // The width must not be 0; choosePicture turns down null images before it calls this.
    const double fraction = qBound(0.01, fit.width() * 0.5 / picture.width(), 0.5);
    return fraction * 100;
}

void QImageWatermarkWgt::on_m_btnImage_clicked()
{
    const QString folder = startFolder(m_setting ? m_setting->strImagePath : QString());
    const QString path = m_chooser(this, folder, tr("Image (*.jpg *.jpeg *.png *.gif *.bmp *.tiff)"));
    if (!path.isEmpty())
        choosePicture(path);
}

bool QImageWatermarkWgt::choosePicture(const QString &path)
{
    if (!m_setting)
        return false;
    // Has to be worked out before the path is overwritten below. Replacing a picture that still
    // exists keeps the size the user has set; only a new one gets a starting size.
    const bool isNew = !pictureExists(*m_setting);
    // Decoding comes before any change, so a failure leaves both the record and the button
    // untouched.
    const QImage picture = decodePicture(path);
    if (picture.isNull()) {
        writeLog("[UI] watermark picture %s cannot be decoded; the watermark is left as it was", qPrintable(path));
        return false;
    }
    showPicturePath(path, kElideOnChoice);
    m_btnImage->setToolTip(path);
    m_setting->strImagePath = path;
    m_setting->nWidth = picture.width();
    m_setting->nHeight = picture.height();
    if (isNew) {
        // A canvas of 0 x 0 has not been set yet, so the scale in the record stays.
        if (m_canvasWidth != 0 || m_canvasHeight != 0) {
            m_setting->dScale = firstScale(picture.size(), canvasSize());
            showSize();
            // The spin box shows the new size rounded (26.5 reads 27), unlike a refresh.
            const QSignalBlocker block(m_size.spin);
            // The blockers in showSize are gone by now. Unblocked, this call would run the spin
            // box's handler and store 27 over 26.5.
            m_size.spin->setValue(roundedInt(m_setting->dScale));
        }
        // Sent only for a new picture, after its path, size and scale are in the record, so
        // listeners read complete values.
        emit emitNewAddImage();
    }
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
    return true;
}

void QImageWatermarkWgt::on_m_btnDel_clicked()
{
    if (!m_setting)
        return;
    // Only the path is cleared; angle, opacity, tiling and the rest stay for the next picture.
    // That one counts as new, so its scale is worked out afresh if the canvas size is known.
    m_setting->strImagePath.clear();
    showNoPicture();
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_sliderSize_valueChanged(double value)
{
    if (!m_setting)
        return;
    // The slider carries fractions, the spin box whole numbers. At 26.5 the spin box shows 27,
    // while the record keeps 26.5 because the blocked spin box cannot write its value back.
    const QSignalBlocker block(m_size.spin);
    m_size.spin->setValue(roundedInt(value));
    m_setting->dScale = value;
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_sbSize_valueChanged(int value)
{
    if (!m_setting)
        return;
    const QSignalBlocker block(m_size.slider);
    m_size.slider->setValue(value);
    // A value from the spin box is stored as a whole per cent, so a fraction left by the slider or
    // by firstScale is dropped here.
    m_setting->dScale = value;
    emit emitUpdateImageGeometry();
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_btnMirrorH_clicked()
{
    if (!m_setting)
        return;
    m_setting->bMirrorH = !m_setting->bMirrorH;
    // Mirroring changes the picture inside its box but not the box, so no geometry signal is sent.
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::on_m_btnMirrorV_clicked()
{
    if (!m_setting)
        return;
    m_setting->bMirrorV = !m_setting->bMirrorV;
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::relayout()
{
    // Stands for a finished form: a layout request that comes earlier would reach controls that do
    // not exist yet.
    if (!m_tiling.tiled)
        return;
    const int right = width() - kRightMargin;
    m_btnImage->setGeometry(kLeft, 8, right - kLeft, 42);
    // The delete button lies on top of the picture button, 8 pixels from its right edge and
    // centred in height.
    m_btnDel->move(m_btnImage->x() + m_btnImage->width() - 8 - m_btnDel->width(),
        m_btnImage->y() + (m_btnImage->height() - m_btnDel->height()) / 2);
    // The two buttons are siblings that overlap, so the smaller one has to be in front to be seen
    // and clicked.
    m_btnDel->raise();
    // Rows are placed from the top down, because each takes its top from the bottom of the row
    // before. A new row has to go into this chain at its place in the order.
    m_size.place(kLeft, right, m_btnImage->y() + m_btnImage->height() + 16, kSliderLeft);
    m_opacity.place(kLeft, right, m_size.bottom() + 8, kSliderLeft);
    m_rotate.place(kLeft, right, m_opacity.bottom() + 8, kSliderLeft);
    const int mirrorTop = m_rotate.bottom() + 10;
    m_labMirror->move(kLeft, mirrorTop + (m_btnMirrorH->height() - m_labMirror->height()) / 2);
    m_btnMirrorH->move(kSliderLeft, mirrorTop);
    m_btnMirrorV->move(m_btnMirrorH->x() + m_btnMirrorH->width() + kMirrorGap, mirrorTop);
    const int gridTop = mirrorTop + m_btnMirrorH->height() + 14;
    m_labPosition->move(kLeft, gridTop);
    // The grid starts after the label's real width, so a longer translation pushes it right
    // instead of running under it.
    m_wgtAlign->move(m_labPosition->x() + m_labPosition->width() + 20, gridTop);
    m_tiling.place(kLeft, right, m_wgtAlign->y() + m_wgtAlign->height() + 15, kSliderLeft);
}

QWatermarkPageWgt::SharedFields QImageWatermarkWgt::sharedFields()
{
    if (!m_setting)
        return {};
    // The base class gets pointers into this page's record, so shared controls can edit it
    // directly. The order has to match the members of SharedFields, and the pointers hold only as
    // long as m_setting keeps the same object. Without a record an empty set is returned.
    return { &m_setting->setting.alpha, &m_setting->setting.angle, &m_setting->nTileSpace, &m_setting->nTileStaggered,
        &m_setting->bTiled, &m_setting->nAlign };
}

void QImageWatermarkWgt::recordChanged()
{
    // This hook and the two below turn the base class's notices into this page's own signals.
    emit emitUpdateWatermarkImage();
}

void QImageWatermarkWgt::geometryChanged()
{
    emit emitUpdateImageGeometry();
}

void QImageWatermarkWgt::angleChanged()
{
    // A new angle has a signal of its own, so listeners can tell a rotation from a move or a
    // change of size.
    emit emitUpdateImageRotate();
}
