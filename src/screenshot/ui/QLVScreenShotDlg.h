// The window in which a screenshot is taken: it lies over one screen with the frozen picture of
// it, dims what is outside the chosen region, and carries the selection border, the annotation
// canvas and the tool box. The result (the region with its annotations, in device pixels) is
// saved in the screenshot folder or copied to the clipboard.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <functional>

class QDrawBorderDlg;
class QLVScreenDrawWidget;
class QScreenToolBox;
class QScreenToolBoxCtr;
class QUndoStack;

class QLVScreenShotDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kToolBoxWidth = 580;
    static constexpr int kToolBoxHeight = 80;

    explicit QLVScreenShotDlg(QWidget *parent = nullptr);
    ~QLVScreenShotDlg() override;

    void setScreenImage(const QImage &image);
    void setSelectionRect(const QRect &rect) { m_selection = rect; }
    QRect selectionRect() const { return m_selection; }
    void selectRegion(const QRect &rect);
    void composeImage(QImage &out);
    // Where the tool box of size (w, h) goes for the selection inside the dialog's rectangle.
    static QPoint toolBoxPlace(const QRect &selection, const QRect &dialog, const QSize &toolBox);

    QDrawBorderDlg *border() const { return m_border; }
    QLVScreenDrawWidget *canvas() const { return m_canvas; }
    QScreenToolBox *toolBox() const { return m_toolBox; }
    QUndoStack *undoStack() const { return m_undoStack; }
    // A seam for tests: shows the failure notice in place of the modal message box.
    static void setFailureNotice(std::function<void(QWidget *, const QString &)> notice);

signals:
    void emitSaveFileFinish(QString path);
    void emitCopyClipFinish();
    void emitScreenShotFinished();

public slots:
    void borderChange(QRect rect);
    void setDrawEnable(bool bDraw);
    void OnItemCountChange(int count);
    void OnStartChangeBorder();
    void OnEndChangeBorder();
    void OnBtnSaveFile();
    void OnBtnCopyClip();
    // Ends the typing of a text and deselects every annotation.
    void endEditing();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Device pixels per logical pixel of the screen that holds the dialog, per axis.
    QPointF pixelRatio() const;
    // "Export failed!", with the reason when one is known, over the frozen screen.
    void showFailure(const QString &reason = QString());

    QRect m_selection { QPoint(0, 0), QPoint(-1, -1) };
    QDrawBorderDlg *m_border = nullptr;
    QLVScreenDrawWidget *m_canvas = nullptr;
    QScreenToolBox *m_toolBox = nullptr;
    QScreenToolBoxCtr *m_controller = nullptr;
    QUndoStack *m_undoStack = nullptr;
    QImage *m_frozen = nullptr;
};
