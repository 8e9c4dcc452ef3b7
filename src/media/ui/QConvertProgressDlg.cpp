/*
 * Shows the progress of an export on a bar and as a percentage, and reports when the user gives
 * up. The constructor builds and styles the children, fixes the window size and then calls
 * relayout, which derives positions from the current sizes. Each setProgress call updates both
 * displays and lays out again, because the percentage is right-aligned. Cancel and the title bar's
 * close button share onClose, so a listener to emitCancel need not tell them apart.
 */
#include "media/ui/QConvertProgressDlg.h"

#include "app/base/AppPaths.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>

namespace {
constexpr int kWidth = 438;
constexpr int kHeight = 146;
constexpr int kMargin = 28; // left and right margin of the text and the bar, and of Cancel
constexpr int kButtonBottom = 20;
constexpr int kBarEndRadius = 4;
} // namespace

QConvertProgressDlg::QConvertProgressDlg(QWidget *parent)
    : QLVDialogEx(parent)
{
    setObjectName(QStringLiteral("QConvertProgressDlg"));
    m_btnCancel = new QLVBaseButton(this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnCancel->setText(tr("Cancel"));
    m_btnCancel->resize(75, 23);
    m_lblConvert = new QLabel(tr("Converting"), this);
    m_lblConvert->setObjectName(QStringLiteral("m_lblConvert"));
    m_bpConvert = new QLVBaseProgress(this);
    m_bpConvert->setObjectName(QStringLiteral("m_bpConvert"));
    m_bpConvert->resize(371, 16);
    m_labPro = new QLabel(QStringLiteral("TextLabel"), this);
    m_labPro->setObjectName(QStringLiteral("m_labPro"));

    styleDialogBg4(this);
    styleCommonButton(m_btnCancel);
    setTitle(tr("Export"));
    setWindowTitle(tr("Export"));
    setCloseButton(resourcePath(QStringLiteral("/image/btn_close.png")), true);
    connect(m_btnClose, &QLVBaseButton::clicked, this, &QConvertProgressDlg::onClose);
    connect(m_btnCancel, &QLVBaseButton::clicked, this, &QConvertProgressDlg::onClose);
    setWidgetFont(m_lblConvert, 12);
    setWidgetColor(m_lblConvert, QPalette::WindowText, QColor(255, 255, 255, 255));
    m_lblConvert->setText(tr("Exporting file, please wait..."));
    m_lblConvert->adjustSize();
    m_labPro->setText(QStringLiteral("0%"));
    m_labPro->adjustSize();
    m_bpConvert->setBottomImage(resourcePath(QStringLiteral("/image/PlayerImage/slider_bottom.png")));
    m_bpConvert->setTopImage(resourcePath(QStringLiteral("/image/PlayerImage/slider_top.png")));
    m_bpConvert->setOrientation(QLVBaseProgress::Horizontal);
    m_bpConvert->setEndRadius(kBarEndRadius);
    m_bpConvert->setFormat(QString());
    m_bpConvert->setValue(0);
    // The size has to be set before relayout, which reads width() and height().
    setFixedSize(kWidth, kHeight);
    relayout();
}

// The bar receives the fraction while the text drops it, so 99.9 still reads 99%. The label must
// be resized before relayout, which uses its width to keep its right edge in place.
void QConvertProgressDlg::setProgress(float percent)
{
    m_bpConvert->setValue(double(percent));
    m_labPro->setText(QStringLiteral("%1%").arg(int(percent)));
    m_labPro->adjustSize();
    relayout();
}

void QConvertProgressDlg::relayout()
{
    QLVDialogEx::relayout();
    // A call that arrives before the constructor has made the bar ends after the base class's
    // part.
    if (!m_bpConvert)
        return;
    m_lblConvert->move(kMargin, 58);
    m_bpConvert->resize(width() - 2 * kMargin, m_bpConvert->height());
    m_bpConvert->move(kMargin, (height() - m_bpConvert->height() - 46) / 2 + 38);
    // QRect::right() is x + width - 1, hence the + 1: with the bar from 28 to 410, the text also
    // ends at 410, level with Cancel.
    m_labPro->move(m_bpConvert->geometry().right() + 1 - m_labPro->width(), m_lblConvert->y());
    m_btnCancel->move(width() - kMargin - m_btnCancel->width(), height() - kButtonBottom - m_btnCancel->height());
}

void QConvertProgressDlg::onClose()
{
    close();
    emit emitCancel();
}
