// The main screen's screenshots and drawing on the screen: the frozen screen and the region
// selector, the screenshot dialog's results (toast, history dot), pictures taken while recording,
// and the drawing windows switched while a recording runs.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

class QDrawScreenDlg;
class QDrawScreenWgt;
class QKeyEvent;
class QLVColorPickerTool;
class QLVScreenShotDlg;
class QMainWgt;
class QRecordCropDlg;
class QRect;
class QScreenShotHintDlg;
class QScreenToolBoxDlg;
class X11ConfigureWatch;

class QMainWgtScreenshot : public QObject {
    friend class QMainWgt;
    friend class QMainWgtArea;
    friend class QMainWgtHotkeys;
    friend class QMainWgtRecording;

public:
    // Makes the selector, the magnifier, the toast and the drawing windows.
    explicit QMainWgtScreenshot(QMainWgt &screen);
    ~QMainWgtScreenshot() override;

    void OnBtnScreenShot();
    void OnSelectShotRect(const QRect &rect);
    void OnScreenShotFinished();
    void OnShotSaveToFile(const QString &path);
    void OnShotCopyToClip();
    void OnOpenLocalFile(const QString &path);
    void OnBtnDrawScreen();
    void OnDrawScreenEnable(bool bEnable);
    // A picture of the recording, or of the webcam, into the snapshot folder.
    void OnBtnSnapshot();
    void takeHotkeyScreenshot();
    // Ends a screenshot whose region is still being chosen: nothing is taken, the main window
    // comes back.
    void cancelScreenshot();
    // Escape or the screenshot hotkey, which leave the region selection.
    bool leavesScreenshotSelection(const QKeyEvent *event) const;
    // The drawing as a recording starts or ends: cleared, out of every window, the tool box reset.
    void resetDrawing();
    // The passive drawing window over the screen with the capture rectangle to draw in.
    void startDrawingLayer();
    // The main window was shown, hidden or moved: while drawing, the tool box stays below it and
    // the drawing window's hole stays where the window is (none while it is hidden).
    void followMainWindow();

private:
    void initScreenshot();
    void initDrawing();
    // The recorded screen without the program's own windows, in device pixels. The toast closes
    // and the windows leave the screen for the grab: the main window stays hidden (the area's
    // layers come back with it), without it the area's layers come back at once.
    QImage grabRecordScreen();
    // The main window's frame where the X server has the window now.
    QRect mainWindowOnScreen() const;
    // The input-taking drawing window takes the whole screen but the main window's rectangle.
    void leaveOutMainWindow();
    // Right-aligned with the main window, 2 pixels below it.
    void placeDrawToolBox(const QRect &mainWindow);

    QMainWgt &m_screen;
    std::unique_ptr<QRecordCropDlg> m_pShotSelector;
    std::unique_ptr<QLVColorPickerTool> m_pShotMagnifier;
    QLVScreenShotDlg *m_pShotDlg = nullptr; // while a screenshot runs
    QScreenShotHintDlg *m_pShotHint = nullptr; // the main screen's child
    std::unique_ptr<QDrawScreenWgt> m_pDrawWidget; // outlives the windows it lives in
    QDrawScreenDlg *m_pCurrentDrawDlg = nullptr;
    std::unique_ptr<QDrawScreenDlg> m_pDrawDlgInput;
    std::unique_ptr<QDrawScreenDlg> m_pDrawDlgPassive;
    QScreenToolBoxDlg *m_pDrawToolBox = nullptr; // the recording toolbar's child
    // The window manager's moves of the main window, which Qt does not always report.
    std::unique_ptr<X11ConfigureWatch> m_mainWindowWatch;
    bool m_bScreenshotReady = true;
};
