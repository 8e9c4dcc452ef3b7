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

    QLabel *titleLabel() const { return m_labTitle; }
    QLVBaseButton *resetButton() const { return m_btnReset; }

    // The frame's relayout hook: the title at (30, 30), the reset button 40 px from the right
    // and 12 px from the bottom. Pages place their own controls after calling it.
    void relayout() override;

public slots:
    virtual void ResetDefault();

protected:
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
