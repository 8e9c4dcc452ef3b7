/*
 * Shows a translucent, frameless card with a spinning indicator and a loading text, kept above
 * other windows. The indicator is animated only while the dialog is visible, as the show and hide
 * events start and stop it.
 */
#include "mainscreen/QCameraOpeningDlg.h"

#include "ui/controls/QProgressIndicator.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

QCameraOpeningDlg::QCameraOpeningDlg(QWidget *parent)
    : QLVDialog(parent)
    , m_wgtIndicator(new QProgressIndicator(this))
    , m_labText(new QLabel(this))
{
    setObjectName(QStringLiteral("QCameraOpeningDlg"));
    resize(400, 300);
    setAttribute(Qt::WA_ShowModal);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setResizeEdges(0);
    m_wgtIndicator->setAttribute(Qt::WA_TranslucentBackground);
    m_wgtIndicator->setColor(Qt::white);
    styleLabel(m_labText, 0, 0, 12, QString(), true);
    retranslateUi();
}

void QCameraOpeningDlg::retranslateUi()
{
    m_labText->setText(tr("Camera loading..."));
    // The label must be sized before relayout, which centres it by its height.
    m_labText->adjustSize();
    relayout();
}

void QCameraOpeningDlg::relayout()
{
    const int h = height();
    // The indicator is a square as high as the dialog less 8 pixels on each side: 284 at height
    // 300, with the text starting at x 299.
    m_wgtIndicator->setGeometry(QRect(QPoint(8, 8), QPoint(h - 9, h - 9)));
    m_labText->move(h - 9 + 8, (h - m_labText->height() - 16) / 2 + 8);
}

void QCameraOpeningDlg::paintEvent(QPaintEvent *event)
{
    QLVDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 8, 8);
    QPainterPath corners;
    corners.addRect(QRectF(rect()));
    // Clear wipes what the base class painted in the corners. Source then replaces the pixels
    // inside instead of blending, so the card's alpha is 100 whatever lay beneath.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(corners.subtracted(rounded), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(rounded, QColor(0, 0, 0, 100));
}

void QCameraOpeningDlg::showEvent(QShowEvent *event)
{
    QLVDialog::showEvent(event);
    m_wgtIndicator->startAnimation();
}

void QCameraOpeningDlg::hideEvent(QHideEvent *event)
{
    QLVDialog::hideEvent(event);
    m_wgtIndicator->stopAnimation();
}
