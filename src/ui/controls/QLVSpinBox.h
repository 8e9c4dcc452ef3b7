// Skinned spin boxes and date/time edits: the frame mixin draws the frame, two image buttons
// replace the native arrows and repeat their step while held (the first repeat 700 ms after
// the press, then every 100 ms).
#pragma once

#include "ui/controls/QLVBaseRectImageDraw.h"
#include "ui/style/QLVBaseButton.h"

#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>

// The arrow buttons of a spin control, their placement and the press-and-hold repeat.
class QLVSpinArrows {
public:
    explicit QLVSpinArrows(QAbstractSpinBox *owner);
    ~QLVSpinArrows();
    QLVSpinArrows(const QLVSpinArrows &) = delete;
    QLVSpinArrows &operator=(const QLVSpinArrows &) = delete;

    // Connects clicks to the owner's stepUp/stepDown and pressed/released to its pressBtn and
    // releseBtn. A missing up image leaves no buttons.
    template <class Owner> void setImages(Owner *owner, const QString &upPath, const QString &downPath, bool keepSize)
    {
        if (!createButtons(upPath, downPath, keepSize))
            return;
        QObject::connect(m_up, &QLVBaseButton::clicked, owner, &Owner::stepUp);
        QObject::connect(m_down, &QLVBaseButton::clicked, owner, &Owner::stepDown);
        for (QLVBaseButton *button : { m_up, m_down }) {
            QObject::connect(button, &QLVBaseButton::pressed, owner, &Owner::pressBtn);
            QObject::connect(button, &QLVBaseButton::released, owner, &Owner::releseBtn);
        }
    }
    void setRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin);
    void layout();
    void press(QObject *sender);
    void release();
    // One tick of the repeat; true when the timer was the repeat timer.
    bool onTimer(int timerId);

    QLVBaseButton *upButton() const { return m_up; }
    QLVBaseButton *downButton() const { return m_down; }
    int repeatTimerId() const { return m_timerId; }

private:
    bool createButtons(const QString &upPath, const QString &downPath, bool keepSize);
    void deleteButtons();

    QAbstractSpinBox *m_owner;
    QLVBaseButton *m_up = nullptr;
    QLVBaseButton *m_down = nullptr;
    qint16 m_x = -1;
    qint16 m_y = 0;
    qint16 m_right = 0;
    qint16 m_bottom = 0;
    bool m_keepSize = true;
    int m_timerId = 0;
    bool m_repeatUp = true;
    int m_ticks = 0;
};

class QLVSpinBox : public QSpinBox, public QLVBaseRectImageDraw {
    Q_OBJECT
public:
    // The Qt widget's names win over the skin's same-named ones.
    using QAbstractSpinBox::text;
    using QWidget::hasFocus;

    explicit QLVSpinBox(QWidget *parent = nullptr);

    bool setFrameImage(const QString &path);
    void setTextMargins(int left, int top, int right, int bottom);
    void setArrowImages(const QString &upPath, const QString &downPath, bool keepSize);
    void setArrowRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin);
    QLVSpinArrows &arrows() { return m_arrows; }

signals:
    void emitStartEditing();

public slots:
    void pressBtn();
    void releseBtn();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLVSpinArrows m_arrows;
};

class QLVDoubleSpinBox : public QDoubleSpinBox, public QLVBaseRectImageDraw {
    Q_OBJECT
public:
    // The Qt widget's names win over the skin's same-named ones.
    using QAbstractSpinBox::text;
    using QWidget::hasFocus;

    explicit QLVDoubleSpinBox(QWidget *parent = nullptr);

    bool setFrameImage(const QString &path);
    void setTextMargins(int left, int top, int right, int bottom);
    void setArrowImages(const QString &upPath, const QString &downPath, bool keepSize);
    void setArrowRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin);
    QLVSpinArrows &arrows() { return m_arrows; }

signals:
    void emitStartEditing();

public slots:
    void pressBtn();
    void releseBtn();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLVSpinArrows m_arrows;
};

class QLVDateTimeEdit : public QDateTimeEdit, public QLVBaseRectImageDraw {
    Q_OBJECT
public:
    // The Qt widget's names win over the skin's same-named ones.
    using QAbstractSpinBox::text;
    using QWidget::hasFocus;

    explicit QLVDateTimeEdit(QWidget *parent = nullptr);
    QLVDateTimeEdit(const QVariant &value, QVariant::Type parserType, QWidget *parent = nullptr);

    bool setFrameImage(const QString &path);
    void setTextMargins(int left, int top, int right, int bottom);
    void setArrowImages(const QString &upPath, const QString &downPath, bool keepSize);
    void setArrowRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin);
    QLVSpinArrows &arrows() { return m_arrows; }
    // Every step, whatever its source, reports the new text.
    void stepBy(int steps) override;

signals:
    void emitStartEditing();
    void emitTimeEdited(const QString &text);

public slots:
    void pressBtn();
    void releseBtn();
    void stepUp();
    void stepDown();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void init();
    QLVSpinArrows m_arrows;
};

class QLVTimeEdit : public QLVDateTimeEdit {
    Q_OBJECT
public:
    explicit QLVTimeEdit(QWidget *parent = nullptr);
};
