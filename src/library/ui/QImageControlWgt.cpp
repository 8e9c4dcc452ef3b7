/*
 * Runs the zoom bar of an image view and its switch to editing. Slider, spin box and label show
 * one scale, m_scale, where 1.0 is 100 %. The zoom buttons only change the spin box, whose slot
 * then updates the rest and emits emitScale; setScale takes a scale from outside and doesn't emit
 * it. Edit mode replaces the Edit button with the tool box and moves the zoom controls up.
 */
#include "library/ui/QImageControlWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/QGASender.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEdge = 20;
constexpr int kGap = 8;
constexpr int kSliderWidth = 60;
constexpr int kSliderHeight = 20;
// The percentage label ends this far right of the zoom-in button's right edge.
constexpr int kLabelReach = 39;
constexpr int kEditGap = 20;
// Slider positions between these percentages snap to exactly 100 %.
constexpr double kSnapLow = 95.0;
constexpr double kSnapHigh = 105.0;
// A scale this close to the shown one is the same scale.
constexpr double kSameScale = 0.00001;
// Added before a percentage is truncated: wheel steps of 0.06 leave scales such as
// 0.8799999999999999, which are 88 %, not 87 %.
constexpr double kPercentSlack = 1e-6;

QString image(const char *relative)
{
    return resourcePath(QLatin1String(relative));
}

int boundedPercent(int percent)
{
    return std::clamp(percent, QImageControlWgt::kMinPercent, QImageControlWgt::kMaxPercent);
}

void centreOn(QWidget *widget, int x, int centreY)
{
    widget->move(x, centreY - widget->height() / 2);
}

} // namespace

QImageControlWgt::QImageControlWgt(QWidget *parent)
    : QLVWidget(parent)
{
    // Connected only after the form is built, so the starting value of 100 % isn't announced
    // through emitScale.
    setupForm();
    connect(m_sliderScale, &QLVBaseSlider::sendProgressValue, this, &QImageControlWgt::OnSliderValChanged);
    connect(m_sbScale, QOverload<int>::of(&QSpinBox::valueChanged), this, &QImageControlWgt::OnSpinboxValChanged);
    connect(m_btnEdit, &QAbstractButton::clicked, this, &QImageControlWgt::onClickBtnEidt);
    connect(m_btnEdit, &QAbstractButton::clicked, QGASender::instance(), &QGASender::OnHistoryImageEdit);
}

void QImageControlWgt::setupForm()
{
    m_sbScale = new QLVSpinBox(this);
    m_sbScale->setObjectName(QStringLiteral("m_sbScale"));
    m_sliderScale = new QLVBaseSlider(this);
    m_sliderScale->setObjectName(QStringLiteral("m_sliderScale"));
    auto button = [this](QLVBaseButton *&b, const char *name) {
        b = new QLVBaseButton(this);
        b->setObjectName(QLatin1String(name));
    };
    button(m_btnSub, "m_btnSub");
    button(m_btnAdd, "m_btnAdd");
    button(m_btnFullScreen, "m_btnFullScreen");
    m_labScale = new QLabel(this);
    m_labScale->setObjectName(QStringLiteral("m_labScale"));
    resize(600, kViewHeight);
    // Connects the on_m_... slots by object name, so the buttons must be named by now. m_btnEdit
    // is created later and is connected by hand in the constructor.
    QMetaObject::connectSlotsByName(this);

    m_sliderScale->setOrientation(QLVBaseProgress::Horizontal);
    m_sliderScale->setBottomImage(image("/image/PlayerImage/slider_bottom_image.png"));
    m_sliderScale->setTopImage(image("/image/PlayerImage/slider_top_image.png"));
    m_sliderScale->setHandleImage(image("/image/PlayerImage/slider_btn_image.png"));
    m_sliderScale->setGrooveMargins(4, -4);
    m_sliderScale->setFormat(QString());
    m_sliderScale->resize(kSliderWidth, kSliderHeight);
    m_sliderScale->setRange(kMinPercent, kMaxPercent);

    styleSpinBox(m_sbScale, 60, 22, QStringLiteral("%"));
    m_sbScale->setRange(kMinPercent, kMaxPercent);
    // Though hidden, it holds the whole percentage from which the zoom buttons step.
    m_sbScale->hide();

    m_btnAdd->setImagePath(image("/image/PlayerImage/btn_add.png"));
    m_btnAdd->setToolTip(tr("Zoom in"));
    m_btnSub->setImagePath(image("/image/PlayerImage/btn_sub.png"));
    m_btnSub->setToolTip(tr("Zoom out"));
    styleLabel(m_labScale, 0, 0, 12, QString(), false);
    m_btnFullScreen->setImagePath(image("/image/PlayerImage/btn_Full_Screen.png"));
    m_btnFullScreen->setToolTip(tr("Full screen"));

    m_toolBox = new QScreenToolBox(QScreenToolBox::ImageEditMode, this);
    m_toolBox->lower();
    m_toolBox->hide();
    m_btnEdit = new QLVBaseButton(this);
    m_btnEdit->setText(tr("Edit"));
    m_btnEdit->setImagePath(image("/image/ScreenShot/btn_Edit.png"));
    // Light text on the dark outline, greyed when the bar is disabled (missing file).
    m_btnEdit->setTextColors(Qt::white, Qt::white, Qt::white, QColor(119, 115, 115));
    setWidgetFont(m_btnEdit, 12);

    // The bar starts at 100 % like its scale.
    {
        const QSignalBlocker quiet(m_sbScale);
        m_sbScale->setValue(100);
    }
    m_sliderScale->setValue(100.0);
    showPercent(100);
}

QString QImageControlWgt::scaleText() const
{
    return m_labScale->text();
}

void QImageControlWgt::showPercent(int percent)
{
    m_labScale->setText(QString::number(percent) + QLatin1Char('%'));
    m_labScale->adjustSize();
    // The label is placed by its right edge, so a change in its width, as from 95% to 100%, needs
    // a new layout.
    relayout();
}

// Goes one step down but not below the minimum; a percentage more than a step above the maximum
// lands on the maximum.
int QImageControlWgt::zoomOutPercent(int percent)
{
    return percent >= kMinPercent + kStepPercent ? std::min(percent - kStepPercent, kMaxPercent) : kMinPercent;
}

int QImageControlWgt::zoomInPercent(int percent)
{
    return boundedPercent(percent + kStepPercent);
}

// The fraction is taken of kMaxPercent, not of the span between minimum and maximum. The snap
// limits themselves are excluded: 97 percent becomes 1.0, while 105 stays 1.05.
double QImageControlWgt::sliderScale(double fraction)
{
    const double percent = fraction * kMaxPercent;
    if (percent > kSnapLow && percent < kSnapHigh)
        return 1.0;
    return percent / 100.0;
}

void QImageControlWgt::setScale(double scale)
{
    // Repeating the present scale ends here, before any control is touched.
    if (std::fabs(scale - m_scale) < kSameScale)
        return;
    m_scale = scale;
    // Otherwise OnSpinboxValChanged would replace the exact scale with a whole percentage and emit
    // it: 0.876 would turn into 0.87. Here m_scale keeps 0.876 while 87 is shown.
    const QSignalBlocker quiet(m_sbScale);
    m_sliderScale->setValue(scale * 100.0);
    const int percent = boundedPercent(int(scale * 100.0 + kPercentSlack));
    showPercent(percent);
    m_sbScale->setValue(percent);
}

void QImageControlWgt::OnSliderValChanged(double dVal)
{
    m_scale = sliderScale(dVal);
    // Rounded, where setScale truncates: a slider scale of 0.876 shows as 88 %. The exact scale is
    // what gets emitted.
    const int percent = boundedPercent(int(m_scale * 100.0 + 0.5));
    {
        // Stops the spin box from running its own slot, which would round m_scale and emit a
        // second time.
        const QSignalBlocker quiet(m_sbScale);
        m_sbScale->setValue(percent);
    }
    showPercent(percent);
    emit emitScale(m_scale);
}

void QImageControlWgt::OnSpinboxValChanged(int nVal)
{
    // Reached from the zoom buttons too, so after a click on them the scale is a whole percentage.
    m_scale = nVal / 100.0;
    m_sliderScale->setValue(double(nVal));
    showPercent(nVal);
    emit emitScale(m_scale);
}

void QImageControlWgt::on_m_btnSub_clicked()
{
    // QSpinBox signals only a real change, so at the minimum a click does nothing; the same holds
    // for zooming in at the maximum.
    m_sbScale->setValue(zoomOutPercent(m_sbScale->value()));
}

void QImageControlWgt::on_m_btnAdd_clicked()
{
    m_sbScale->setValue(zoomInPercent(m_sbScale->value()));
}

void QImageControlWgt::on_m_btnFullScreen_clicked()
{
    emit emitFullScreen();
}

void QImageControlWgt::onClickBtnEidt()
{
    // The button only turns editing on; the way back is setEditMode(false).
    if (m_editMode)
        return;
    setEditMode(true);
}

void QImageControlWgt::setEditMode(bool edit)
{
    if (edit == m_editMode)
        return;
    m_editMode = edit;
    m_toolBox->setVisible(edit);
    m_btnEdit->setHidden(edit);
    // Laid out before the signal, so listeners find the controls in their new places.
    relayout();
    emit emitRefreshShowSize();
}

// m_btnEdit is the last of the placed widgets that setupForm creates, so testing it covers the
// others.
void QImageControlWgt::relayout()
{
    // Called by the frame before the form exists.
    if (!m_btnEdit)
        return;
    const int w = width();
    const int h = height();
    // In a bar 80 px high the zoom controls are centred at y 40, or at 20 in edit mode. Full
    // screen and Edit stay at a quarter of the height in both modes.
    const int row = m_editMode ? h / 4 : h / 2;
    centreOn(m_btnSub, kEdge, row);
    const int subCentre = m_btnSub->y() + m_btnSub->height() / 2;
    m_sliderScale->setGeometry(
        m_btnSub->x() + m_btnSub->width() + kGap, subCentre - kSliderHeight / 2, kSliderWidth, kSliderHeight);
    m_btnAdd->move(m_sliderScale->x() + m_sliderScale->width() + kGap, m_btnSub->y());
    const int addRight = m_btnAdd->x() + m_btnAdd->width();
    centreOn(m_sbScale, addRight + kGap, subCentre);
    centreOn(m_labScale, addRight + kLabelReach - m_labScale->width(), subCentre);
    centreOn(m_btnFullScreen, w - kEdge - m_btnFullScreen->width(), h / 4);
    centreOn(m_btnEdit, m_btnFullScreen->x() - kEditGap - m_btnEdit->width(),
        m_btnFullScreen->y() + m_btnFullScreen->height() / 2);
    // The corners are inclusive: in a bar 600 px wide the box covers x 20 to 579.
    m_toolBox->setGeometry(QRect(QPoint(kEdge, 0), QPoint(w - kEdge - 1, h - 1)));
    // The tool box spans nearly the whole bar, so it has to lie beneath the buttons or it would
    // cover them.
    m_toolBox->lower();
}
