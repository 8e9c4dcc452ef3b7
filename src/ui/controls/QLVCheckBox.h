// Check boxes and radio buttons drawn from box images (one per check state, optionally with the
// disabled look in the right half) with the button text beside the box. A radio button can
// take the look of a strip push button instead, for option groups drawn as toggle buttons.
#pragma once

#include "ui/style/QLVBaseButton.h"

#include <QCheckBox>
#include <QRadioButton>
#include <memory>

struct QLVBaseBoxDrawPrivate;

class QLVBaseBoxDraw {
public:
    enum Kind { CheckBoxKind = 0, RadioKind = 1 };

    QLVBaseBoxDraw(QAbstractButton *owner, int kind);
    virtual ~QLVBaseBoxDraw();
    QLVBaseBoxDraw(const QLVBaseBoxDraw &) = delete;
    QLVBaseBoxDraw &operator=(const QLVBaseBoxDraw &) = delete;

    virtual void drawBox(QPainter *painter);
    // Between box and text; nothing here.
    virtual void drawIcon(QPainter *painter);
    virtual void drawText(QPainter *painter);

    // With copy the images are copied and owned; without it the caller keeps them alive.
    // partial may be null.
    void setImages(QImage *checked, QImage *unchecked, QImage *partial, bool halves, bool copy);
    // A missing checked file changes nothing.
    void setImageFiles(
        const QString &checkedPath, const QString &uncheckedPath, const QString &partialPath, bool halves);
    bool hasImage() const;
    void paint();
    void adjustSizeToContents();
    QRect boxRect() const;
    QRect textRect() const;

private:
    void releaseImages();
    std::unique_ptr<QLVBaseBoxDrawPrivate> d;
};

class QLVCheckBox : public QCheckBox, public QLVBaseBoxDraw {
    Q_OBJECT
public:
    explicit QLVCheckBox(QWidget *parent = nullptr);

    void setBoxImages(
        const QString &checkedPath, const QString &uncheckedPath, const QString &partialPath, bool halves);
    void setBoxImages(QImage *checked, QImage *unchecked, QImage *partial, bool halves, bool copy);
    void adjustSizeToContents();

protected:
    // The whole control is the hit area, the empty space right of the text included.
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
};

class QLVRadioButton : public QRadioButton, public QLVBaseBoxDraw, public QLVBaseButtonDraw {
    Q_OBJECT
public:
    explicit QLVRadioButton(QWidget *parent = nullptr);

    // Button look: path is a four-frame strip. Box look: path is the checked image and
    // secondPath the unchecked one.
    void setStyleImages(const QString &path, const QString &secondPath, bool buttonLook, bool halves);
    void adjustSizeToContents();
    bool hasButtonLook() const { return m_buttonLook; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_buttonLook = false;
};
