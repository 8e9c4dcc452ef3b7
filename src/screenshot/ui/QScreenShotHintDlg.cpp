/*
 * Shows a 400 by 64 toast whose text follows from two stored values, the kind and the path. The
 * caller sets both and then calls showHint(), which also starts the one-shot timer that closes the
 * window. Painting asks lines() for the text, so a setter called while the toast is up changes it
 * at the next repaint. A click ends the hint early through closeHint().
 */
#include "screenshot/ui/QScreenShotHintDlg.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "ui/style/SkinFunctions.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {
constexpr int kIconLeft = 28;
constexpr int kIconToText = 20;
constexpr int kRightMargin = 28;
} // namespace

QScreenShotHintDlg::QScreenShotHintDlg(QWidget *parent)
    : QLVDialog(parent)
    , m_closeTimer(new QTimer(this))
{
    styleDialogBg1(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setBackgroundImage(resourcePath(QStringLiteral("/image/ScreenShot/hintDlg.png")), false);
    setNinePatchCorners(20, 20, 20, 20, 20, 20, 20, 20);
    setFixedSize(400, 64);
    m_closeTimer->setSingleShot(true);
    connect(m_closeTimer, &QTimer::timeout, this, &QWidget::close);
}

void QScreenShotHintDlg::setHintKind(int kind)
{
    m_kind = kind;
    update();
}

void QScreenShotHintDlg::setSavedPath(const QString &path)
{
    m_savedPath = path;
    update();
}

void QScreenShotHintDlg::showHint()
{
    show();
    // Starting a running timer restarts it, so a hint shown again gets its full time.
    m_closeTimer->start(kShowMs);
}

void QScreenShotHintDlg::closeHint()
{
    hide();
    setToolTip(QString());
    m_savedPath.clear();
    m_closeTimer->stop();
}

QStringList QScreenShotHintDlg::lines() const
{
    switch (m_kind) {
    case SavedKind:
        return { tr("Screenshot saved.(Click open save path.)"), m_savedPath };
    case CopiedKind:
        return { CAppInfo::instance()->fullProductName(), tr("The screenshot has been saved to the clipboard.") };
    default:
        return { QString(), QString() };
    }
}

void QScreenShotHintDlg::paintEvent(QPaintEvent *event)
{
    QLVDialog::paintEvent(event);
    QPainter painter(this);
    QImage icon(resourcePath(QStringLiteral("/image/ScreenShot/Success.png")));
    // With ratio 1 an image pixel is one logical unit, so the sizes used below match what is
    // drawn.
    icon.setDevicePixelRatio(1);
    const int iconTop = height() / 2 - icon.height() / 2;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(kIconLeft, iconTop, icon);
    // With a 40 pixel wide icon the text starts at 40 + 28 + 20 - 1 = 87 and is 285 wide, ending
    // at 372, the right margin of 28 short of 400.
    const int left = icon.width() + kIconLeft + kIconToText - 1;
    const int textWidth = width() - icon.width() - kIconLeft - kIconToText - kRightMargin + 1;
    const QStringList texts = lines();

    QFont title = font();
    title.setPixelSize(13);
    title.setWeight(75);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(
        QRect(left, iconTop, textWidth, height() / 2 - 1 - iconTop), Qt::AlignLeft | Qt::AlignVCenter, texts.value(0));

    QFont detail = font();
    detail.setPixelSize(12);
    painter.setFont(detail);
    QString second = texts.value(1);
    const QFontMetrics metrics(detail);
    // The tooltip carries the full text when the line has to be cut.
    if (metrics.horizontalAdvance(second) > textWidth) {
        setToolTip(second);
        second = metrics.elidedText(second, Qt::ElideRight, textWidth);
    }
    painter.drawText(QRect(left, iconTop + icon.height() / 2, textWidth, icon.height() / 2),
        Qt::AlignLeft | Qt::AlignVCenter, second);
}

void QScreenShotHintDlg::mousePressEvent(QMouseEvent *event)
{
    QLVDialog::mousePressEvent(event);
    // The signal must go out before closeHint(), which clears the path. Any mouse button counts.
    if (m_kind == SavedKind)
        emit emitOpenLocalFile(m_savedPath);
    closeHint();
}
