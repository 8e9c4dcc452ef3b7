// The canvas's drawing settings: the cursors it shows, whether finished items stay editable,
// and the style of the crop rectangle.
#pragma once

#include "screenshot/QLVGraphicsPaintObject.h"

#include <QCursor>
#include <QMap>

class CCursorMap {
public:
    CCursorMap();

    QCursor cursor(int key) const;
    void setCursor(int key, const QCursor &cursor);

private:
    QMap<int, QCursor> m_cursors;
};

struct ScreenDrawStyle : QLVScreenShotStyleInfo {
    QColor handleFillColor = QColor(255, 255, 255, 255);
    QColor handleBorderColor = QColor(255, 0, 0, 255);
    int handleWidth = 10;
    int handleHeight = 10;
    int handleBorderWidth = 2;
};

class CScreenDrawSetting {
public:
    CScreenDrawSetting();
    ~CScreenDrawSetting();
    CScreenDrawSetting(const CScreenDrawSetting &) = delete;
    CScreenDrawSetting &operator=(const CScreenDrawSetting &) = delete;

    ScreenDrawStyle cropStyle() const { return m_cropStyle; }
    void setCropStyle(const ScreenDrawStyle &style) { m_cropStyle = style; }
    CCursorMap *cursorMap() const { return m_cursorMap; }
    bool itemsEditable() const { return m_itemsEditable; }
    void setItemsEditable(bool editable) { m_itemsEditable = editable; }
    QColor maskColor() const { return m_maskColor; }

private:
    ScreenDrawStyle m_cropStyle;
    CCursorMap *m_cursorMap;
    bool m_itemsEditable = true;
    QColor m_maskColor = QColor(0, 0, 0, 128);
};

// The cursor for a key from the setting's map, or from the default map without a setting.
QCursor screenDrawCursor(const CScreenDrawSetting *setting, int key);
