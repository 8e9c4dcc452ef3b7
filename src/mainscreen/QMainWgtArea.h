// The main screen's capture area on the screen: the area frame with its dimming layer over the
// recorded screen, the area drawn on the screen with the magnifier following the cursor, the area
// typed in the area panel or dragged with the frame, and the main window kept above the layers.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <memory>

class QLVColorPickerTool;
class QMainWgt;
class QRecordCropDlg;
class QTransparentWidget;

class QMainWgtArea : public QObject {
    friend class QMainWgt;
    friend class QMainWgtHotkeys;
    friend class QMainWgtRecording;
    friend class QMainWgtScreenshot;

public:
    // Makes the magnifier, the dimming layer and the frame over the stored area, all hidden.
    explicit QMainWgtArea(QMainWgt &screen);
    // The magnifier goes first, then the frame, then the dimming layer under it.
    ~QMainWgtArea() override;

    // A magnifier of the screen's selectors: it shows the size of the rectangle being dragged,
    // and the main screen hands what it catches to the selector below it.
    void initMagnifier(QLVColorPickerTool *magnifier);
    // The magnifier's offset from the cursor near the screen's right and bottom edges.
    static QPoint magnifierOffset(const QPoint &global, const QRect &screen);
    // The recorded screen is, at first, the one the main window stands on.
    void takeScreenFromMainWindow();
    // Shows or hides the frame and its dimming layer, the main window on top of them while shown.
    void showAreaOverlay(bool show);
    // While idle, the frame and the dimming layer lie right under the main window shown on the
    // screen, the dimming under the frame.
    void keepLayersUnderMainWindow();

    void OnShowAraeRecordDlg();
    void KeepScaleChange(bool keep);
    void ShowPointAreaDlg();
    void SelectAreaRect(const QRect &rect);
    void recordDlgToArea(const QRect &rect);
    void AreaRectChange();
    void OnSetSelectingRect(const QRect &rect) { m_rcSelecting = rect; }
    void OnRefreshMagnifier(const QPoint &pos);
    void OnRefreshShotMagnifier(const QPoint &pos);

private:
    void setMainWindowTopMost(bool on);

    QMainWgt &m_screen;
    // The rectangle being dragged, which both magnifiers read: it outlives them.
    QRect m_rcSelecting { QPoint(0, 0), QPoint(-1, -1) };
    // Windows of their own, in the reverse order they go.
    std::unique_ptr<QTransparentWidget> m_pTransparent;
    std::unique_ptr<QRecordCropDlg> m_pAreaOverlay;
    std::unique_ptr<QLVColorPickerTool> m_pAreaMagnifier;
};
