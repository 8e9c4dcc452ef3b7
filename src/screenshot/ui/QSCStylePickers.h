// The style pickers of the drawing tool box: eight colour swatches and four line widths. Each
// reports the user's choice once, and only when it differs from the current one.
#pragma once

#include "ui/frame/QLVFrameWindows.h"
#include "ui/style/QLVBaseButton.h"

#include <QColor>
#include <QList>

class QButtonGroup;

class QSCColorButton : public QLVBaseButton {
    Q_OBJECT
public:
    explicit QSCColorButton(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::black;
};

class QSCLineColorWidget : public QLVWidget {
    Q_OBJECT
public:
    explicit QSCLineColorWidget(QWidget *parent = nullptr);

    static QList<QColor> palette();
    QColor currentColor() const { return m_currentColor; }
    void setCurrentColor(const QColor &color);
    QSCColorButton *swatch(int index) const;
    void relayout() override;

public slots:
    void OnRadioChange(int index);

signals:
    void emitChangeFinished(QColor color);

private:
    QButtonGroup *m_group;
    QColor m_currentColor;
    QList<QColor> m_colors;
};

class QSCLineWidthWidget : public QLVWidget {
    Q_OBJECT
public:
    explicit QSCLineWidthWidget(QWidget *parent = nullptr);

    int currentLevel() const { return m_currentLevel; }
    void setCurrentLevel(int level);
    QLVBaseButton *levelButton(int level) const;
    void relayout() override;

public slots:
    void OnRadioChange(int index);

signals:
    void emitChangeFinished(int level);

private:
    QButtonGroup *m_group;
    int m_currentLevel = 0;
    QList<int> m_levels { 0, 1, 2, 3 };
};
