// The annotation canvas: a transparent widget that owns the view, the scene and the drawing
// settings, and keeps scene coordinates equal to its own at zoom 1.
#pragma once

#include "screenshot/IScreenDrawCanvas.h"

#include <QWidget>

class CScreenDrawSetting;
class QLVScreenDrawProEditorCtrl;
class QLVScreenDrawScene;
class QLVScreenDrawView;

class QLVScreenDrawWidget : public QWidget, public IScreenDrawCanvas {
    Q_OBJECT
public:
    explicit QLVScreenDrawWidget(QWidget *parent = nullptr);
    ~QLVScreenDrawWidget() override;

    QLVScreenDrawView *view() const { return m_view; }
    QLVScreenDrawScene *scene() const { return m_scene; }
    CScreenDrawSetting *drawSetting() const { return m_setting; }
    void setEditorCtrl(QLVScreenDrawProEditorCtrl *ctrl);
    void showCanvasCursor(const QCursor &cursor) override;

public slots:
    void refreshSize();
    void InitDrawWgt();
    void OnDrawTypeChange(int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kMinPixmapCacheKb = 64 * 1024;
    static constexpr int kScreensOfPixmapCache = 16;
    static void reservePixmapCache();

    QLVScreenDrawView *m_view;
    QLVScreenDrawScene *m_scene;
    CScreenDrawSetting *m_setting;
};
