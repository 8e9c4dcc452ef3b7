// The main screen's window and game panels: a large icon and a drop-down button that shows
// the chosen target and asks for the window list below it.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QPixmap>

class QLVBaseButton;

class QSelectWindowWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QSelectWindowWgt(QWidget *parent = nullptr);

    void relayout() override;
    QLVBaseButton *m_btnWnds;

signals:
    void emitShowWindowList(const QPoint &pos);

public slots:
    void OnSetBtnCheckedFalse();
    void OnSetText(const QString &text);
    void OnBtnList();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_icon;
};

class QSelectGameWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QSelectGameWgt(QWidget *parent = nullptr);

    void setHasGame(bool hasGame);
    bool hasGame() const { return m_hasGame; }
    void relayout() override;
    QLVBaseButton *m_btnGames;

signals:
    void emitShowGameList(const QPoint &pos);

public slots:
    void OnSetBtnCheckedFalse();
    void OnSetText(const QString &text);
    void OnBtnList();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hasGame = false;
    QPixmap m_hasGameIcon;
    QPixmap m_noGameIcon;
};
