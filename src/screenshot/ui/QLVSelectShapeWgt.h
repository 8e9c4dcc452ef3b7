// The tool row of the drawing tool box: one image button per drawing tool and the crop tool
// "Cut". Pressing the chosen tool again puts it away, so no tool is chosen.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QList>

class QButtonGroup;
class QLVBaseButton;

class QLVSelectShapeWgt : public QLVWidget {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 18;

    explicit QLVSelectShapeWgt(QWidget *parent = nullptr);

    void setCutVisible(bool visible);
    void setEraserVisible(bool visible);
    // (width - 18 n - 20) / (n - 1) for the n buttons in the group.
    int buttonSpacing() const;
    QLVBaseButton *toolButton(int id) const;
    QButtonGroup *group() const { return m_group; }
    void relayout() override;

public slots:
    void OnSelectItemChange(int id);
    void cleanSelected();
    void OnBtnCancelSelect();
    void OnBtnGroup(int id);

signals:
    void emitSelectShapeChange(int id);
    void emitCreateItemEnable(bool enable);
    void emitBtnSelectClip(bool clip);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setToolInGroup(int id, bool inGroup);
    // Unchecks every button with the group's exclusivity lifted meanwhile.
    void uncheckAll();

    QButtonGroup *m_group;
    // Every tool button in the order of the row, with its id.
    QList<QPair<int, QLVBaseButton *>> m_tools;
};
