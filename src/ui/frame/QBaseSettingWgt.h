// The base of every page of the preferences: a title label, a "Reset" button and the page
// frame. The dialog calls apply on OK, cancel on Cancel and ResetDefault after the user agrees
// to reset everything; each page fills these in.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QList>

class QLabel;
class QLVBaseButton;

class QBaseSettingWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QBaseSettingWgt(QWidget *parent = nullptr);
    ~QBaseSettingWgt() override;

    // Shows the page title in the title label.
    virtual void retranslateUi();
    virtual void apply();
    virtual QString pageTitle() const;
    // Nothing unless a page has something to undo.
    virtual void cancel();
    // Shows a text in the title label (sized to it).
    void setTitleText(const QString &text);

    QLabel *titleLabel() const { return m_labTitle; }
    QLVBaseButton *resetButton() const { return m_btnReset; }

    // The frame's relayout hook: the title at (30, 30), the reset button 40 px from the right
    // and 12 px from the bottom. Pages place their own controls after calling it.
    void relayout() override;

public slots:
    virtual void ResetDefault();

protected:
    // The page frame, then a line of (40,40,40) from 20 px right of the title to 20 px before
    // the right edge, at the title's middle.
    void paintEvent(QPaintEvent *event) override;

    QLabel *m_labTitle = nullptr;
    QLVBaseButton *m_btnReset = nullptr;
};

// Deletes every object of the list through its virtual destructor and empties the list.
template <class T> void deleteListItems(QList<T *> &list)
{
    const QList<T *> items = list;
    list.clear();
    qDeleteAll(items);
}
