// A frameless dialog with a title close button and a row of numbered standard buttons
// (ids 1 and 2) at the bottom right; it is not resizable by its edges.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QList>

class QLVBaseButton;

class QLVStandardDialog : public QLVDialog {
    Q_OBJECT
public:
    enum StandardButtonId { FirstButton = 1, SecondButton = 2 };

    explicit QLVStandardDialog(QWidget *parent = nullptr);
    ~QLVStandardDialog() override;

    virtual void retranslateUi();
    // Each replaces the button; subclasses connect it (the close button usually to close()).
    virtual void setCloseButton(const QString &imagePath, bool visible = true);
    virtual void setTitleButton2(const QString &imagePath, bool visible = true);
    virtual void setTitleButton3(const QString &imagePath, bool visible = true);
    virtual void setUseAppMargins(bool use);
    virtual void layoutButtons();

    // Flags: bit value 1 creates the button with id 1, bit value 2 the one with id 2.
    void setStandardButtons(int flags);
    QLVBaseButton *button(int id) const;
    QLVBaseButton *closeButton() const { return m_btnClose; }

    void relayout() override;
    // A title-bar image button of the parent in place of old (deleted), shown or hidden as asked.
    static QLVBaseButton *makeTitleButton(QWidget *parent, QLVBaseButton *old, const QString &imagePath, bool visible);

protected:
    QLVBaseButton *m_btnClose = nullptr;
    QLVBaseButton *m_btnTitle2 = nullptr;
    QLVBaseButton *m_btnTitle3 = nullptr;

private:
    void addStandardButton(int id);
    QMargins layoutMargins() const;

    bool m_useAppMargins = true;
    QList<QLVBaseButton *> m_buttons;
};
