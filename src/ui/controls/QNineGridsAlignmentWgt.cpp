/*
 * Keeps at most one of nine checkable buttons chosen, with m_index as the record of which. Clicks
 * and setCurrentIndex both clear the whole grid through reset before marking the new cell, but
 * only a click emits the signal. Positions are computed in relayout alone.
 */
#include "ui/controls/QNineGridsAlignmentWgt.h"

#include "app/base/AppPaths.h"
#include "ui/style/QLVBaseButton.h"

#include <QCoreApplication>

QNineGridsAlignmentWgt::QNineGridsAlignmentWgt(QWidget *parent)
    : QLVWidget(parent)
{
    qRegisterMetaType<NineGridsAlignment>();
    setObjectName(QStringLiteral("QNineGridsAlignmentWgt"));
    resize(400, 300);
    setWindowTitle(QCoreApplication::translate("QNineGridsAlignmentWgt", "Form"));
    // Row by row, in the order of NineGridsAlignment: a button's place in m_buttons is cast to
    // that enum on a click and also gives its row and column.
    QLVBaseButton **cells[] = { &m_btnLT, &m_btnT, &m_btnRT, &m_btnL, &m_btnC, &m_btnR, &m_btnLB, &m_btnB, &m_btnRB };
    const QString image = resourcePath() + QStringLiteral("/image/CameraPreviewWgt/btn_camera_align.png");
    for (QLVBaseButton **cell : cells) {
        *cell = new QLVBaseButton(this);
        (*cell)->setImagePath(image, true);
        (*cell)->setCheckable(true);
        connect(*cell, &QLVBaseButton::clicked, this, &QNineGridsAlignmentWgt::OnBtnAlign);
        m_buttons << *cell;
    }
}

void QNineGridsAlignmentWgt::setOffset(int x, int y)
{
    m_offsetX = x;
    m_offsetY = y;
}

void QNineGridsAlignmentWgt::setSpacing(int x, int y)
{
    m_spacingX = x;
    m_spacingY = y;
}

void QNineGridsAlignmentWgt::setButtonImage(const QString &path)
{
    m_imagePath = path;
    for (QLVBaseButton *cell : qAsConst(m_buttons))
        cell->setImagePath(path, true);
}

void QNineGridsAlignmentWgt::relayout()
{
    QLVWidget::relayout();
    // The first button's size serves for the whole grid. With 40 x 30 cells, spacing 1 and no
    // offset, index 5 is column 2, row 1, at (82, 31).
    const QSize cell = m_buttons.first()->size();
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->move(
            m_offsetX + (i % 3) * (cell.width() + m_spacingX), m_offsetY + (i / 3) * (cell.height() + m_spacingY));
}

void QNineGridsAlignmentWgt::reset()
{
    for (QLVBaseButton *cell : qAsConst(m_buttons)) {
        cell->setChecked(false);
        cell->setEnabled(true);
    }
    m_index = -1;
}

void QNineGridsAlignmentWgt::clearAlignment()
{
    if (m_index != -1)
        reset();
}

void QNineGridsAlignmentWgt::setCurrentIndex(int index)
{
    if (index == m_index)
        return;
    reset();
    m_index = index;
    // An index of -1 stops here, leaving no cell chosen.
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons.at(index)->setChecked(true);
        m_buttons.at(index)->setEnabled(false);
    }
}

void QNineGridsAlignmentWgt::OnBtnAlign()
{
    auto *cell = qobject_cast<QLVBaseButton *>(sender());
    // There is no sender when the slot is called directly rather than through a signal.
    if (!cell)
        return;
    reset();
    const int index = m_buttons.indexOf(cell);
    cell->setChecked(true);
    cell->setEnabled(false);
    // Stored before the signal goes out, so a receiver that reads currentIndex gets the new cell.
    m_index = index;
    emit emitAlignment(NineGridsAlignment(index));
}
