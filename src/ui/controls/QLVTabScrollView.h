// A column of tab buttons beside all pages stacked in one scrolling area: a tab click scrolls
// its page to the top, and scrolling selects the tab of the page in view. Built from a
// scroll area of stacked widgets (QLVScrollAreaWgt) and a strip of checkable image buttons
// that behave as tabs (QLVBtnScrollTabFrame).
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QColor>
#include <QList>
#include <functional>

class QAbstractButton;
class QLVBaseButton;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;

class QLVScrollAreaWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QLVScrollAreaWgt(QWidget *parent = nullptr);

    QScrollArea *scrollArea() const { return m_area; }
    QWidget *contentWidget() const { return m_content; }
    void setBackgroundColor(const QColor &color);
    // A null widget is ignored; the widget moves into the content widget, after the others.
    void addWidget(QWidget *widget);
    void removeWidget(QWidget *widget);
    QWidget *widgetAt(int index) const;
    int indexOf(QWidget *widget) const;
    int itemCount() const;

private:
    QScrollArea *m_area;
    QWidget *m_content;
    QVBoxLayout *m_list;
};

class QLVBaseScrollTabFrame : public QLVWidget {
    Q_OBJECT
public:
    using QLVWidget::QLVWidget;

signals:
    void activated(int index);
    void currentIndexChanged(int index);

public slots:
    virtual void setCurrentIndex(int index) = 0;
    virtual void resetCurrentState() = 0;
};

class QLVBtnScrollTabFrame : public QLVBaseScrollTabFrame {
    Q_OBJECT
public:
    using ButtonCustomizer = std::function<void(QAbstractButton *)>;

    explicit QLVBtnScrollTabFrame(QWidget *parent = nullptr);
    ~QLVBtnScrollTabFrame() override;

    // False (and the new button deleted) when the button is already in the strip.
    virtual bool addTab(const QString &text, const QString &imagePath);
    virtual void setTabText(int index, const QString &text);
    // The first checked button, -1 when none is.
    virtual int currentIndex() const;
    virtual void setBackgroundColor(const QColor &color);
    virtual void setScrollBar(QScrollBar *bar, bool vertical);
    virtual void setButtonCustomizer(const ButtonCustomizer &customizer);
    virtual QAbstractButton *tabButton(int index) const;
    void relayout() override;

public slots:
    // Chosen by code: checked and disabled until another tab becomes current; no activated.
    void setCurrentIndex(int index) override;
    void resetCurrentState() override;
    void OnClickBtn();

private:
    bool appendButton(QLVBaseButton *button);

    QLVScrollAreaWgt *m_list;
    ButtonCustomizer m_customizer;
};

struct TabScrollViewStyle {
    int tabStripWidth = 100;
    QColor stripColor { 125, 125, 125 };
    QColor pageColor { 255, 255, 255 };
    int separatorWidth = 0;
    QColor separatorColor { 0, 0, 0 };
};

struct TabInfo {
    QString text;
    QString imagePath;
    QWidget *page = nullptr;
};

class QLVTabScrollView : public QLVWidget {
    Q_OBJECT
public:
    explicit QLVTabScrollView(QWidget *parent = nullptr);

    virtual void setTabStrip(QObject *strip);
    bool addTab(const QString &text, const QString &imagePath, QWidget *page);
    const TabInfo *tabInfo(int index) const;
    QLVBtnScrollTabFrame *tabStrip() const { return m_strip; }
    QLVScrollAreaWgt *pageArea() const { return m_pages; }
    QLVWidget *filler() const { return m_filler; }
    void rebuildFiller();
    void updateFiller();
    void setScrollOffset(int offset);
    void setContentScrollBar(QScrollBar *bar, bool vertical);
    void setViewStyle(const TabScrollViewStyle &style);
    TabScrollViewStyle viewStyle() const { return m_style; }
    // The sum of the page heights of the tabs before it; 0 outside the tabs.
    int pageOffset(int index) const;
    void relayout() override;

signals:
    void emitCurrentWgtChange(QWidget *wgt);

public slots:
    virtual void setCurrentIndex(int index);
    virtual void contentAreaToIndex(int index);
    void tabActivatedCurrent(int index);
    void sliderRangeChanged(int min, int max);
    void sliderMoved(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void reportCurrentPage();
    QScrollBar *pageScrollBar() const;

    QLVScrollAreaWgt *m_pages;
    QLVBtnScrollTabFrame *m_strip;
    QObject *m_stripObject;
    TabScrollViewStyle m_style;
    QLVWidget *m_filler = nullptr;
    QList<TabInfo> m_tabs;
    int m_scrollOffset = 20;
};
