// The modal "Preferences" dialog: the settings pages stacked in a tab scroll view, with OK,
// Cancel and "Reset to Default". The dialog stores nothing itself: OK lets every page apply its
// values to the settings object, Cancel lets every page undo what took effect at once, and the
// reset puts every page's controls back to their defaults.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QList>

class QBaseSettingWgt;
class QLVBaseButton;
class QLVTabScrollView;

class QSettingsDlg : public QLVDialog {
    Q_OBJECT
public:
    explicit QSettingsDlg(QWidget *parent = nullptr);
    ~QSettingsDlg() override;

    // A null page is ignored; the page's title becomes its tab. The flag has no effect.
    void addPage(QBaseSettingWgt *page, bool flag = true);
    // Once, after the last page: closes the page column and selects the first tab.
    void rebuildTabs();
    // Selects the first page with this exact title; nothing changes without one.
    void selectPage(const QString &title);

    QList<QBaseSettingWgt *> pages() const { return m_pages; }
    QLVBaseButton *okButton() const { return m_btnOK; }
    QLVBaseButton *cancelButton() const { return m_btnCancel; }
    QLVBaseButton *resetAllButton() const { return m_btnReset; }
    QLVBaseButton *closeButton() const { return m_btnClose; }
    // The index of the current tab, -1 when none is.
    int currentIndex() const;
    // Whether OK has to ask about an occupied hot key first: the Hotkeys page is the current
    // tab, one of its hot keys failed to register and the notice is still wanted.
    bool hotkeyConflictPending() const;

    void relayout() override;

public slots:
    void OnBtnOK();
    void OnBtnCancel();
    void OnBtnResetAll();
    void OnIndicatorHidden(bool) { }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initControls();
    void initScrollView();

    QList<QBaseSettingWgt *> m_pages;
    QLVTabScrollView *m_tabScrollView = nullptr;
    QLVBaseButton *m_btnOK = nullptr;
    QLVBaseButton *m_btnCancel = nullptr;
    QLVBaseButton *m_btnReset = nullptr;
    QLVBaseButton *m_btnClose = nullptr;
    bool m_accepted = false;
    bool m_cancelled = false;
};
