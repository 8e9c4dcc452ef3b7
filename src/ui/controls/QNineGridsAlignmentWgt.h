// A 3 x 3 grid of image buttons choosing where an overlay sits. The chosen cell is checked and
// disabled, so it cannot be clicked twice in a row; a click reports the cell, code does not.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QList>
#include <QMetaType>

class QLVBaseButton;

enum NineGridsAlignment {
    AlignLeftTop = 0,
    AlignTop = 1,
    AlignRightTop = 2,
    AlignLeft = 3,
    AlignCenter = 4,
    AlignRight = 5,
    AlignLeftBottom = 6,
    AlignBottom = 7,
    AlignRightBottom = 8
};

Q_DECLARE_METATYPE(NineGridsAlignment)

class QNineGridsAlignmentWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QNineGridsAlignmentWgt(QWidget *parent = nullptr);

    // Both take effect at the next relayout.
    void setOffset(int x, int y);
    void setSpacing(int x, int y);
    void setButtonImage(const QString &path);
    void setCurrentIndex(int index);
    int currentIndex() const { return m_index; }
    void clearAlignment();
    QLVBaseButton *button(int index) const { return m_buttons.value(index); }
    void relayout() override;

signals:
    void emitAlignment(NineGridsAlignment alignment);

public slots:
    void OnBtnAlign();

private:
    void reset();

    QLVBaseButton *m_btnLT, *m_btnT, *m_btnRT, *m_btnL, *m_btnC, *m_btnR, *m_btnLB, *m_btnB, *m_btnRB;
    QList<QLVBaseButton *> m_buttons;
    int m_index = -1;
    QString m_imagePath;
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_spacingX = 1;
    int m_spacingY = 1;
};
