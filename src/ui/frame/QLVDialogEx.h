// The dialog base of the small notices and the export progress: a frameless skinned dialog that
// cannot be resized by its edges and keeps its title close button in the top right corner.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QLVBaseButton;

class QLVDialogEx : public QLVDialog {
    Q_OBJECT
public:
    explicit QLVDialogEx(QWidget *parent = nullptr);
    ~QLVDialogEx() override;

    // Replaces the title close button (an image button, as the standard dialog makes it).
    void setCloseButton(const QString &imagePath, bool visible = true);
    QLVBaseButton *closeButton() const { return m_btnClose; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // The title close button, null until made; a child of the dialog.
    QLVBaseButton *m_btnClose = nullptr;

private:
    void placeCloseButton();
};
