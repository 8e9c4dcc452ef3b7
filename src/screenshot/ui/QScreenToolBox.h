// The bar of drawing tools shown with an annotation canvas: tools, style controls, Undo, Delete,
// Clear and the actions that end the editing. Mode 0 serves the screenshot dialog (it can be
// dragged), mode 1 the drawing on the screen during a recording, mode 2 the image editor.
#pragma once

#include "screenshot/QScreenToolBoxCtr.h"
#include "ui/frame/QLVFrameWindows.h"

#include <QDialog>

class QGraphicsItem;
class QLVBaseButton;
class QLVComboBox;
class QLVSelectShapeWgt;
class QSCLineColorWidget;
class QSCLineWidthWidget;
class QShortcut;
class QUndoStack;

class QScreenToolBox : public QLVWidget {
    Q_OBJECT
public:
    enum Mode { ScreenshotMode = 0, RecordingMode = 1, ImageEditMode = 2 };

    QScreenToolBox(int mode, QWidget *parent = nullptr);

    void setController(QScreenToolBoxCtr *controller);
    QScreenToolBoxCtr *controller() const { return m_controller; }
    void setUndoStack(QUndoStack *stack);
    void resetToolBox();
    void applyStyleUndo(QGraphicsItem *item, const ScreenDrawPro &pro);
    int mode() const { return m_mode; }
    bool isStylePanelShown() const;
    void relayout() override;

    // What the owners and the tests reach.
    QLVSelectShapeWgt *shapeSelector() const { return m_selectShape; }
    QSCLineColorWidget *colorPicker() const { return m_lineColor; }
    QSCLineWidthWidget *widthPicker() const { return m_lineWidth; }
    QLVComboBox *fontSizeList() const { return m_fontSize; }
    QLVBaseButton *undoButton() const { return m_btnUndo; }
    QLVBaseButton *deleteButton() const { return m_btnDelete; }
    QLVBaseButton *saveButton() const { return m_btnSave; }
    QLVBaseButton *copyButton() const { return m_btnCopy; }
    QLVBaseButton *closeButton() const { return m_btnClose; }
    QLVBaseButton *exportButton() const { return m_btnExport; }
    QLVBaseButton *cancelButton() const { return m_btnCancel; }
    QShortcut *undoShortcut() const { return m_undoShortcut; }

public slots:
    void InitToolBoxWgt(ScreenDrawPro pro);
    void OnShapeChanged(int type);
    void OnShowDrawWgt(bool bShow);
    void OnHaveSelectItem(bool bHave);
    void OnDrawCountChange(int count);
    void canUndo(bool bCan);
    void OnUndo();
    void OnActDelete();
    void cleanShapeSelected();
    void setBtnExportEnable(bool enable);
    void setBtnCancelEnable(bool enable);
    void OnLineColorChanged(QColor color);
    void OnLineWidthChanged(int level);
    void OnFontSizeChanged(const QString &text);

signals:
    void emitOnBtnSaveFile();
    void emitOnBtnSaveClip();
    void emitOnBtnClose();
    void emitOnBtnExport();
    void emitOnBtnCancel();
    void emitOnBtnChilkedCut(bool bCut);
    void emitDrawProChange();
    void emitDrawShapeChanged();
    void emitDeleteSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLVBaseButton *makeImageButton(const QString &image, const QString &tip);
    void applyModeVisibility();
    // Changes the controller's record by the step, applies it to the selected item and records
    // the change for undo when an item is selected.
    template <class Change> void changeStyle(Change change, const char *undoText);
    void layoutStylePanel(int origin, int paletteGap);

    QScreenToolBoxCtr *m_controller = nullptr;
    QUndoStack *m_undoStack = nullptr;
    QLVWidget *m_stylePanel;
    QLVWidget *m_toolsPanel;
    QLVSelectShapeWgt *m_selectShape;
    QSCLineColorWidget *m_lineColor;
    QSCLineWidthWidget *m_lineWidth;
    QLVComboBox *m_fontSize;
    QLVBaseButton *m_btnDelete;
    QLVBaseButton *m_btnClear;
    QLVBaseButton *m_btnUndo;
    QLVBaseButton *m_btnSave;
    QLVBaseButton *m_btnCopy;
    QLVBaseButton *m_btnClose;
    QLVBaseButton *m_btnCancel;
    QLVBaseButton *m_btnExport;
    bool m_dragging = false;
    int m_dragX = 0;
    int m_dragY = 0;
    int m_mode;
    QShortcut *m_undoShortcut;
    bool m_deleteAllowed = false;
};

// The window that carries a mode-1 tool box over the screen while a recording runs.
class QScreenToolBoxDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 462;
    static constexpr int kHeight = 80;

    explicit QScreenToolBoxDlg(QWidget *parent = nullptr);
    ~QScreenToolBoxDlg() override;

    QScreenToolBox *toolBox() const { return m_toolBox; }
    void resetToolBox();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QScreenToolBox *m_toolBox;
    QImage *m_backing;
};
