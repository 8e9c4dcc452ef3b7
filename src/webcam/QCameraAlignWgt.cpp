/*
 * Lets the user pick where the webcam picture sits and open the webcam settings from a small
 * popup. A choice in the grid reaches OnAlignment(), which stores it in the project settings and
 * then emits a signal without a value, so a receiver has to read the place from the settings.
 * setCollapsed() fixes the window's size and the grid's visibility, on which both the layout and
 * the painting depend.
 */
#include "webcam/QCameraAlignWgt.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QEvent>
#include <QPainter>

namespace {

// The height holds the outline's top row, the grid in rows 1 to 116, and 29 rows from the
// separator line at 117 down, where the button is centred.
const QSize kExpandedSize(120, 146);
// The grid's band at the top, and the outline and separator colour.
constexpr int kGridBottom = 116;
const QColor kLineColor(40, 40, 40);

} // namespace

QCameraAlignWgt::QCameraAlignWgt(QWidget *parent)
    : QLVWidget(parent)
{
    setObjectName(QStringLiteral("QCameraAlignWgt"));
    setWindowTitle(QStringLiteral("Form"));
    resize(326, 165);
    m_btnSetting = new QLVBaseButton(this);
    m_btnSetting->setObjectName(QStringLiteral("m_btnSetting"));
    m_wgtAlign = new QNineGridsAlignmentWgt(this);
    m_wgtAlign->setObjectName(QStringLiteral("m_wgtAlign"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The popup filters its own events, so eventFilter() sees the deactivation before the widget's
    // normal handling does.
    installEventFilter(this);
    setFixedSize(kExpandedSize);

    m_wgtAlign->setBackgroundColor(kPaletteDark);
    m_wgtAlign->setOffset(10, 10);
    m_wgtAlign->setSpacing(5, 5);
    // The stored place is set before the signal is connected, so restoring it cannot run
    // OnAlignment() and write back to the settings.
    if (const QProjectSetting *settings = currentProjectSetting())
        m_wgtAlign->setCurrentIndex(settings->camera.nAlignment);
    connect(m_wgtAlign, &QNineGridsAlignmentWgt::emitAlignment, this, &QCameraAlignWgt::OnAlignment);

    styleCommonButton(m_btnSetting);
    m_btnSetting->setImagePath(resourcePath(QStringLiteral("/image/CameraPreviewWgt/btn_camera_setting.png")));
    m_btnSetting->show();
    connect(m_btnSetting, &QAbstractButton::clicked, this, &QCameraAlignWgt::emitOpenCameraSetting);
    retranslateUi();
}

void QCameraAlignWgt::OnAlignment(NineGridsAlignment alignment)
{
    const int value = int(alignment);
    // Values outside -1 to 8 are stored as -1; a 9, for example, becomes -1.
    if (QProjectSetting *settings = currentProjectSetting())
        settings->camera.nAlignment = value >= -1 && value <= 8 ? value : -1;
    emit emitCameraPreviewAlignmentChanged();
}

void QCameraAlignWgt::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    // The three extra pixels are the outline's left column, one free column and the outline's
    // right column, as the button sits at x 1.
    if (collapsed)
        setFixedSize(m_btnSetting->width() + 3, 28);
    else
        setFixedSize(kExpandedSize);
    m_wgtAlign->setVisible(!collapsed);
    // Runs after the visibility change because relayout() places the button by whether the grid is
    // hidden.
    relayout();
    update();
}

void QCameraAlignWgt::retranslateUi()
{
    m_btnSetting->setText(tr("Settings"));
}

void QCameraAlignWgt::relayout()
{
    const int w = width();
    m_wgtAlign->setGeometry(1, 1, w - 2, kGridBottom);
    // isHidden() reads the grid's own flag. isVisible() would also be false while the popup itself
    // is not yet shown, and the expanded layout would be missed.
    if (m_wgtAlign->isHidden()) {
        m_btnSetting->move(1, 1);
        return;
    }
    const int below = kGridBottom + 1;
    m_btnSetting->move((w - m_btnSetting->width()) / 2, below + (height() - below - m_btnSetting->height()) / 2);
}

void QCameraAlignWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(kLineColor);
    // A one-pixel pen covers one column and one row more than the rectangle's size, so the corner
    // at width - 2, height - 2 puts the lines on the last column and row.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
    if (!m_wgtAlign->isHidden())
        painter.drawLine(m_wgtAlign->x(), kGridBottom + 1, m_wgtAlign->x() + m_wgtAlign->width() - 1, kGridBottom + 1);
}

// Under X11 a tool window is not activated by being shown; activating it here lets the window
// manager deactivate it when the user clicks elsewhere, which is what closes the popup.
void QCameraAlignWgt::showEvent(QShowEvent *event)
{
    QLVWidget::showEvent(event);
    raise();
    activateWindow();
}

bool QCameraAlignWgt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        hide();
        return true;
    }
    return QLVWidget::eventFilter(watched, event);
}
