#include "ui/capture/QRecordCropDlg.h"

#include "platform/X11Windows.h"
#include "ui/capture/CWindowFinder.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

const QColor kDimColor(0, 0, 0, 128);
const QColor kSelectionTint(111, 0, 0, 5);
const QColor kCrosshairColor(35, 237, 211);
const int kOutlineThickness = 2;

} // namespace

QString selectionSizeText(const QRect *rect)
{
    if (!rect)
        return QString();
    return QStringLiteral("(%1x%2)").arg(rect->right() - rect->left() + 1).arg(rect->bottom() - rect->top() + 1);
}

QRecordCropDlg::QRecordCropDlg(QWidget *parent)
    : QVariableSizeWgt(parent)
{
    setObjectName(QStringLiteral("QRecordCropDlg"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("Form"));
    setWindowFlags(Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowState(Qt::WindowNoState);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_marchTimer = new QTimer(this);
    connect(m_marchTimer, &QTimer::timeout, this, &QRecordCropDlg::recordTimer);
    m_flickTimer = new QTimer(this);
    connect(m_flickTimer, &QTimer::timeout, this, &QRecordCropDlg::OnFlickChange);
}

void QRecordCropDlg::setSelecting(bool on)
{
    m_selecting = on;
    if (on) {
        CWindowFinder::instance()->setExcludedWindow(winId());
        m_selection = QRect(QPoint(0, 0), QPoint(-1, -1));
        m_dragState = Hovering;
        m_pressPoint = m_currentPoint = QPoint(0, 0);
        setCursor(m_selectCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
    update();
}

void QRecordCropDlg::setSelectCursor(const QString &path)
{
    const QPixmap picture(path);
    if (!picture.isNull())
        m_selectCursor = QCursor(picture, picture.width() / 2, picture.height() / 2);
}

void QRecordCropDlg::setRecording(bool on)
{
    m_recording = on;
    if (on && !m_paused)
        m_marchTimer->start(kMarchInterval);
    else
        m_marchTimer->stop();
    repaint();
}

// The dashes march only while a recording runs. A stop also resumes (the next recording starts
// unpaused), and a march left running then would repaint the capture frame twenty times a second,
// each paint reporting the frame's rectangle to the main screen anew.
void QRecordCropDlg::setPaused(bool on)
{
    m_paused = on;
    if (on || !m_recording)
        m_marchTimer->stop();
    else
        m_marchTimer->start(kMarchInterval);
    updateOutline();
}

void QRecordCropDlg::recordTimer()
{
    if (--m_dashOffset < 0)
        m_dashOffset = kDashPeriod;
    updateOutline();
}

// While recording only the outline changes: the rest of the window is left undrawn, so that a
// recording looking through it need not look again at what lies behind.
void QRecordCropDlg::updateOutline()
{
    if (!m_recording) {
        update();
        return;
    }
    QRegion outline;
    for (const QRect &side : outlineSides())
        outline += side;
    update(outline);
}

void QRecordCropDlg::OnFlick()
{
    m_flickVisible = true;
    m_flickCount = kFlickSteps;
    m_flickTimer->start(kFlickInterval);
}

void QRecordCropDlg::OnFlickChange()
{
    m_flickVisible = !m_flickVisible;
    if (--m_flickCount < 0) {
        m_flickTimer->stop();
        m_flickVisible = true;
        m_flickCount = kFlickSteps;
    }
    updateOutline();
}

void QRecordCropDlg::dispatchMouseEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent *>(event));
        break;
    default:
        break;
    }
}

QRegion QRecordCropDlg::selectingRegion(const QRect &selection, const QPoint &cursor) const
{
    // The selection with its outline one pixel outside on every side, and the two crosshair lines.
    const QRect area(selection.topLeft() - QPoint(1, 1), selection.bottomRight() + QPoint(2, 2));
    return QRegion(area) + QRect(0, cursor.y(), width(), 1) + QRect(cursor.x(), 0, 1, height());
}

void QRecordCropDlg::hoverWindow(const QPoint &global)
{
    const QRegion before = selectingRegion(m_selection, m_paintedCursor);
    const QRect screen = recordScreenRect();
    QRect found = CWindowFinder::instance()->findWindowRectAt(global.x(), global.y());
    if (found.isEmpty()) {
        m_selection = QRect(QPoint(0, 0), QPoint(-1, -1));
    } else {
        found.translate(-screen.topLeft());
        found.setLeft(qMax(found.left(), 0));
        found.setTop(qMax(found.top(), 0));
        found.setRight(qMin(found.right(), screen.width() - 1));
        found.setBottom(qMin(found.bottom(), screen.height() - 1));
        m_selection = found;
    }
    update(before + selectingRegion(m_selection, mapFromGlobal(global)));
}

void QRecordCropDlg::spanSelection()
{
    // A press not yet followed by movement keeps the hovered window's rectangle.
    if (m_dragState == Dragging && m_currentPoint == m_pressPoint)
        return;
    m_selection = QRect(qMin(m_pressPoint.x(), m_currentPoint.x()), qMin(m_pressPoint.y(), m_currentPoint.y()),
        qAbs(m_currentPoint.x() - m_pressPoint.x()), qAbs(m_currentPoint.y() - m_pressPoint.y()));
}

void QRecordCropDlg::mousePressEvent(QMouseEvent *event)
{
    if (!m_selecting) {
        QVariableSizeWgt::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton && m_dragState == Hovering) {
        m_dragState = Dragging;
        m_pressPoint = m_currentPoint = event->pos();
    } else if (event->button() == Qt::RightButton) {
        emit emitSelectAreaRect(m_selection);
        setSelecting(false);
    }
}

void QRecordCropDlg::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_selecting) {
        if (event->button() == Qt::LeftButton && m_dragState == Dragging) {
            // The drag's last position counts even when no paint has shown it yet.
            m_currentPoint = event->pos();
            spanSelection();
            m_dragState = DragFinished;
            emit emitSelectAreaRect(m_selection);
        }
        setSelecting(false);
    }
    QVariableSizeWgt::mouseReleaseEvent(event);
}

void QRecordCropDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selecting) {
        if (m_dragState == Hovering) {
            hoverWindow(event->globalPos());
        } else if (m_dragState == Dragging) {
            const QRegion before = selectingRegion(m_selection, m_paintedCursor);
            m_currentPoint = event->pos();
            spanSelection();
            update(before + selectingRegion(m_selection, event->pos()));
        }
        emit emitSelectingAreaRect(m_selection);
        return;
    }
    if (m_recording) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    QVariableSizeWgt::mouseMoveEvent(event);
}

void QRecordCropDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape would close the dialog; the overlay stays until its owner hides it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QVariableSizeWgt::keyPressEvent(event);
}

void QRecordCropDlg::showEvent(QShowEvent *event)
{
    QVariableSizeWgt::showEvent(event);
    // Shown again as a recording starts, over the recorded area: until its first paint it would
    // stand there as an opaque copy of the screen, and the recording, which looks through it,
    // would take that still picture for its first frames.
    x11MapTransparent(winId());
    // The show event comes before the window is mapped: without its input region by then, the
    // whole desktop under the layer would take the pointer until its first paint, and a click
    // on the main screen in that time (seconds on a busy machine) would be lost. The region is
    // set again, as the native window may be new.
    m_inputRegion.clear();
    renewInputRegion();
}

void QRecordCropDlg::paintEvent(QPaintEvent *)
{
    renewInputRegion();
    QPainter painter(this);
    if (m_selecting) {
        paintSelecting(&painter);
    } else if (m_recording) {
        paintOutline(&painter);
    } else {
        paintFrame(&painter);
        painter.end();
        emit emitRecordRect(frameRect());
    }
}

void QRecordCropDlg::paintSelecting(QPainter *painter)
{
    painter->fillRect(rect(), kDimColor);
    if (m_dragState != Hovering)
        spanSelection();
    paintSelection(painter);
}

void QRecordCropDlg::paintSelection(QPainter *painter)
{
    const QRect screen = recordScreenRect();
    int left = qMax(m_selection.left(), 1), top = qMax(m_selection.top(), 1);
    int right = m_selection.right(), bottom = m_selection.bottom();
    if (right + 1 >= screen.width())
        right = screen.width() - 2;
    if (bottom + 1 >= screen.height())
        bottom = screen.height() - 2;
    // A 1 px outline on column left, row top, column right + 1 and row bottom + 1 around an
    // undimmed inside.
    painter->fillRect(QRect(QPoint(left, top), QPoint(right + 1, bottom + 1)), frameColor());
    painter->setCompositionMode(QPainter::CompositionMode_Clear);
    painter->fillRect(QRect(QPoint(left + 1, top + 1), QPoint(right, bottom)), Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(m_selection, kSelectionTint);

    const QPoint cursor = mapFromGlobal(QCursor::pos());
    m_paintedCursor = cursor;
    if (m_dragState == Hovering || (m_dragState == Dragging && m_currentPoint == m_pressPoint)) {
        painter->setPen(QPen(kCrosshairColor, 1));
        painter->drawLine(0, cursor.y(), width(), cursor.y());
        painter->drawLine(cursor.x(), 0, cursor.x(), height());
    }
    emit emitCursorPos(cursor);
}

QRect QRecordCropDlg::outlineRect() const
{
    const int m = int(2 * qApp->devicePixelRatio());
    return frameRect().adjusted(-m, -m, m, m);
}

QVector<int> QRecordCropDlg::sidePhases(int topPhase, const QVector<int> &sideLengths)
{
    QVector<int> phases;
    int phase = topPhase % kDashPeriod;
    for (const int length : sideLengths) {
        phases.append(phase);
        // The next side begins where the last, cut copy of the tile on this one ended.
        phase = (phase + length) % kDashPeriod;
    }
    return phases;
}

// The four sides in travel order (top, right, bottom, left), each 2 px thick; the top runs
// from left + 2 to right, the right from top + 2 to bottom, and so on clockwise.
QVector<QRect> QRecordCropDlg::outlineSides() const
{
    const QRect o = outlineRect();
    const int t = kOutlineThickness;
    return { QRect(QPoint(o.left() + 2, o.top()), QPoint(o.right(), o.top() + t - 1)),
        QRect(QPoint(o.right(), o.top() + 2), QPoint(o.right() + t - 1, o.bottom())),
        QRect(QPoint(o.left() + 2, o.bottom()), QPoint(o.right(), o.bottom() + t - 1)),
        QRect(QPoint(o.left(), o.top() + 2), QPoint(o.left() + t - 1, o.bottom())) };
}

void QRecordCropDlg::paintOutline(QPainter *painter)
{
    if (!m_flickVisible)
        return;
    const QVector<QRect> sides = outlineSides();
    const QVector<int> lengths { sides[0].width(), sides[1].height(), sides[2].width(), sides[3].height() };
    const QVector<int> phases = sidePhases(m_dashOffset, lengths);
    for (int s = 0; s < 4; ++s) {
        const QRect side = sides[s];
        const int length = lengths[s];
        // Distance d along the side shows tile column (phase + d) mod 20: dash below 15.
        for (int d = 0; d < length;) {
            const int column = (phases[s] + d) % kDashPeriod;
            if (column >= kDashLength) {
                d += kDashPeriod - column;
                continue;
            }
            const int run = qMin(kDashLength - column, length - d);
            QRect dash;
            switch (s) {
            case 0: // left to right
                dash = QRect(side.left() + d, side.top(), run, side.height());
                break;
            case 1: // top to bottom
                dash = QRect(side.left(), side.top() + d, side.width(), run);
                break;
            case 2: // right to left
                dash = QRect(side.right() - d - run + 1, side.top(), run, side.height());
                break;
            default: // bottom to top
                dash = QRect(side.left(), side.bottom() - d - run + 1, side.width(), run);
                break;
            }
            painter->fillRect(dash, frameColor());
            d += run;
        }
    }
}

void QRecordCropDlg::renewInputRegion()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !testAttribute(Qt::WA_WState_Created))
        return;
    QVector<QRect> region;
    if (m_selecting)
        region = { rect() };
    else if (m_recording)
        region = outlineSides();
    else
        region = framePaintedRects();
    if (region == m_inputRegion)
        return;
    m_inputRegion = region;
    const qreal ratio = devicePixelRatioF();
    QVector<QRect> device;
    for (const QRect &r : region)
        device.append(QRect(QPoint(int(r.left() * ratio), int(r.top() * ratio)),
            QSize(int(r.width() * ratio + 0.5), int(r.height() * ratio + 0.5))));
    x11SetInputRegion(winId(), device);
}
