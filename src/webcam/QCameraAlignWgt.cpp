#include "webcam/QCameraAlignWgt.h"

#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "ui/controls/QNineGridsAlignmentWgt.h"

#include <QTimer>
#include <QVBoxLayout>

QCameraAlignWgt::QCameraAlignWgt(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("QCameraAlignWgt"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(24, 24, 24));
    setPalette(colours);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_grid = new QNineGridsAlignmentWgt(this);
    layout->addWidget(m_grid);
    connect(m_grid, &QNineGridsAlignmentWgt::emitAlignment, this, [this](NineGridsAlignment alignment) {
        if (QProjectSetting *settings = currentProjectSetting())
            settings->camera.nAlignment = int(alignment);
        emit emitCameraPreviewAlignmentChanged();
    });
    retranslateUi();
}

void QCameraAlignWgt::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    if (collapsed)
        hide();
}

void QCameraAlignWgt::retranslateUi()
{
    setToolTip(tr("Webcam position"));
}

void QCameraAlignWgt::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_collapsed)
        QTimer::singleShot(0, this, &QWidget::hide);
}
