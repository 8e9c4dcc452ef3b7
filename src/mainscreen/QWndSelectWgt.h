// The drop-down list of open windows, each a live thumbnail with its title, from which the
// user picks the window (or game) a recording follows. It hides when it loses activation.
#pragma once

#include "mainscreen/QWndModel.h"
#include "ui/frame/QLVFrameWindows.h"

#include <QRect>
#include <vector>

class IBaseChunk;
class QLabel;
class QLVBaseButton;
class QLVGridListView;
class QLVScrollBar;
class QTimer;
class QWindowEnumerator;
class QWndInfo;

class QWndSelectWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QWndSelectWgt(QWidget *parent = nullptr);
    ~QWndSelectWgt() override;

    void setGameMode(bool game);
    bool isGameMode() const { return m_gameMode; }
    bool isEmpty() const;
    void relayout() override;

    QLVGridListView *listView() const { return m_listView; }
    QWndSortModel *sortModel() const { return m_sortModel; }
    const QList<QWndInfo *> &windows() const { return m_windows; }
    // The live pictures are grabbed again at this interval while the list is shown.
    QTimer *refreshTimer() const { return m_refreshTimer; }

    QLVBaseButton *m_btnRefresh;
    QLVBaseButton *m_btnOK;
    QLVBaseButton *m_btnCancel;
    QLVGridListView *m_listView;
    QLabel *m_labRefresh;

signals:
    void emitHide();
    void emitSelectedWindow(const QString &title, const QRect &rc);
    void emitSelectedGameInfo(const QString &info);

public slots:
    void OnRefresh();
    void OnBtnOK();
    void OnViewItemRectChange();
    void OnDoubleClick(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setUpControls();
    void setUpGrid();
    void clearWindows();
    void initDatas();
    void dropClosedWindows();

    QLVScrollBar *m_scrollBar = nullptr;
    QList<QWndInfo *> m_windows;
    QWndModel m_model;
    QWndSortModel *m_sortModel = nullptr;
    QWndPreviewDelegate *m_delegate = nullptr;
    std::vector<IBaseChunk *> m_records;
    QViewGridDrawWindows *m_thumbHost = nullptr;
    int m_thumbLeft = 10;
    int m_thumbTop = 10;
    int m_thumbRight = 10;
    int m_thumbBottom = 28;
    QWindowEnumerator *m_enumerator = nullptr;
    bool m_gameMode = false;
    QTimer *m_refreshTimer = nullptr;
};
