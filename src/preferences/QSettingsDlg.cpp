/*
 * Frames the settings pages and decides whether their edits are kept or undone. The owner adds the
 * pages with addPage() and then calls rebuildTabs(); m_pages and the tabs grow in the same order,
 * so one index serves both. OK may first ask about occupied hot keys, then applies each page,
 * saves and accepts. Cancel, the close button, Escape and a window close have the pages undo
 * instead, and m_accepted and m_cancelled together see to it that this happens once at most and
 * not after OK.
 */
#include "preferences/QSettingsDlg.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "preferences/QHotkeySettingWgt.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/controls/QLVTabScrollView.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/frame/QBaseSettingWgt.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>

namespace {

constexpr int kWidth = 796;
constexpr int kHeight = 620;

QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

} // namespace

QSettingsDlg::QSettingsDlg(QWidget *parent)
    : QLVDialog(parent)
{
    setObjectName(QStringLiteral("QSettingsDlg"));
    styleDialogBg1(this);
    setWindowTitle(tr("Preferences"));
    setTitle(tr("Preferences"));
    setFixedSize(kWidth, kHeight);
    // Both init steps precede relayout(), which gives up without the scroll view and places the
    // buttons too.
    initControls();
    initScrollView();
    relayout();
}

// The dialog owns its pages from addPage() on. They are deleted here, while the scroll view that
// holds them is still alive, as child widgets go only in the base destructors.
QSettingsDlg::~QSettingsDlg()
{
    // The pages go first; each takes its own reset button and title with it.
    deleteListItems(m_pages);
}

void QSettingsDlg::initControls()
{
    m_btnOK = new QLVBaseButton(this);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    styleCommonColorButton(m_btnOK);
    m_btnOK->setText(tr("OK"));
    connect(m_btnOK, &QAbstractButton::clicked, this, &QSettingsDlg::OnBtnOK);

    m_btnCancel = new QLVBaseButton(this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    styleCommonButton(m_btnCancel);
    m_btnCancel->setText(tr("Cancel"));
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QSettingsDlg::OnBtnCancel);

    m_btnClose = new QLVBaseButton(this);
    m_btnClose->setObjectName(QStringLiteral("m_btnClose"));
    setWidgetColor(m_btnClose, QPalette::ButtonText, QColor(255, 255, 255));
    setWidgetFont(m_btnClose, 12);
    m_btnClose->setImagePath(resourcePath(QStringLiteral("/image/btn_close.png")), false);
    m_btnClose->setToolTip(tr("Close"));
    // The same slot as Cancel, so closing by this button undoes the pages as well.
    connect(m_btnClose, &QAbstractButton::clicked, this, &QSettingsDlg::OnBtnCancel);

    m_btnReset = new QLVBaseButton(this);
    m_btnReset->setObjectName(QStringLiteral("m_btnReset"));
    styleResetAllButton(m_btnReset, 120, 25);
    m_btnReset->setText(tr("Reset to Default"));
    connect(m_btnReset, &QAbstractButton::clicked, this, &QSettingsDlg::OnBtnResetAll);
}

void QSettingsDlg::initScrollView()
{
    m_tabScrollView = new QLVTabScrollView(this);
    m_tabScrollView->setObjectName(QStringLiteral("m_tabScrollView"));
    TabScrollViewStyle style;
    style.tabStripWidth = 164;
    style.stripColor = kPaletteDark;
    style.pageColor = kPaletteDark;
    style.separatorWidth = 1;
    style.separatorColor = QColor(64, 64, 64);
    m_tabScrollView->setViewStyle(style);
    m_tabScrollView->setScrollOffset(0);
    m_tabScrollView->setBackgroundColor(kPaletteDark);
    m_tabScrollView->show();

    auto *pageBar = new QLVScrollBar(Qt::Vertical);
    styleScrollBar(pageBar);
    m_tabScrollView->setContentScrollBar(pageBar, true);
    auto *stripBar = new QLVScrollBar(Qt::Vertical);
    styleScrollBar(stripBar);
    m_tabScrollView->tabStrip()->setScrollBar(stripBar, true);
    m_tabScrollView->tabStrip()->setButtonCustomizer([](QAbstractButton *button) {
        // The strip hands over plain QAbstractButtons; one of another class keeps its own look.
        if (auto *tab = qobject_cast<QLVBaseButton *>(button))
            styleScrollTabButton(tab);
    });
}

void QSettingsDlg::addPage(QBaseSettingWgt *page, bool)
{
    if (!page)
        return;
    // The tab takes the title as it is now, whereas selectPage() asks the page again each time.
    // Add a page only once: duplicates are not filtered, and the destructor deletes what m_pages
    // lists.
    m_tabScrollView->addTab(page->pageTitle(), QString(), page);
    m_pages.append(page);
}

void QSettingsDlg::rebuildTabs()
{
    m_tabScrollView->rebuildFiller();
    m_tabScrollView->setCurrentIndex(0);
}

void QSettingsDlg::selectPage(const QString &title)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        // Page titles are translated, so the caller has to pass the translated text.
        if (m_pages.at(i)->pageTitle() == title) {
            m_tabScrollView->setCurrentIndex(i);
            return;
        }
    }
}

int QSettingsDlg::currentIndex() const
{
    return m_tabScrollView->tabStrip()->currentIndex();
}

bool QSettingsDlg::hotkeyConflictPending() const
{
    int index = -1;
    // The loop ends as soon as index is set: with the page third in the list, i = 2 sets index to
    // 2 and the next test fails. The match is on translated text, so this tr() and the page's own
    // title have to agree.
    for (int i = 0; i < m_pages.size() && index < 0; ++i)
        if (m_pages.at(i)->pageTitle() == tr("Hotkeys"))
            index = i;
    if (index < 0 || currentIndex() != index)
        return false;
    // The cast covers a page of another class that bears the same title; then there is nothing to
    // ask.
    auto *hotkeys = qobject_cast<QHotkeySettingWgt *>(m_pages.at(index));
    if (!hotkeys || !hotkeys->hasFailedHotkey())
        return false;
    QProjectSetting *s = settings();
    return s && s->general.bWarningHotkeyOccupied;
}

void QSettingsDlg::OnBtnOK()
{
    if (hotkeyConflictPending()) {
        bool dontRemind = false;
        QAskTipDlg ask(this);
        ask.setObjectName(QStringLiteral("hotkeyOccupiedQuestion"));
        ask.setIconType(QLVMessageBox::WarningIcon);
        ask.setText(tr("Your hotkey(s) is occupied by other program. It is\nrecommended to chang it. Otherwise "
                       "multiple tasks will be\nexecuted simultaneously."));
        ask.addButton(tr("Change hotkey"), 1, true);
        ask.addButton(tr("Ignore"), 2, false);
        ask.setCheckBoxText(tr("Don't remind me"));
        // The box gets the address of a local, which therefore has to outlive exec().
        ask.setDontAskResult(&dontRemind);
        centerWidget(&ask);
        const int result = ask.exec();
        // Stored whichever button was pressed, even when the user goes back to change the hot key.
        // It is saved to file here only once an OK gets through.
        if (QProjectSetting *s = settings())
            s->general.bWarningHotkeyOccupied = !dontRemind;
        // Anything but "Ignore" keeps the dialog open with no page applied, including an end of
        // the question without a button.
        if (result != 2)
            return;
    }
    // Every page writes its values before the single save below. qAsConst keeps the loop from
    // detaching the shared list.
    for (QBaseSettingWgt *page : qAsConst(m_pages))
        page->apply();
    // Confirmed changes are kept from here on, whatever ends the program later.
    saveProjectSetting();
    // Set before accept(), so that a close event following from it does not make the pages undo
    // what they just applied.
    m_accepted = true;
    accept();
}

void QSettingsDlg::OnBtnCancel()
{
    if (m_cancelled || m_accepted)
        return;
    // Set before the pages undo, so a call that comes back in here meanwhile returns at once.
    m_cancelled = true;
    for (QBaseSettingWgt *page : qAsConst(m_pages))
        page->cancel();
    reject();
}

void QSettingsDlg::OnBtnResetAll()
{
    QProjectSetting *s = settings();
    // With no settings, or with the notice switched off, the reset goes ahead unasked.
    if (s && s->general.bWarningResetAllSetting) {
        bool dontRemind = false;
        QAskTipDlg ask(this);
        ask.setObjectName(QStringLiteral("resetAllQuestion"));
        ask.setIconType(QLVMessageBox::HelpIcon);
        ask.setText(tr("Are you sure to reset all the settings to default?"));
        ask.addButton(tr("OK"), 1, true);
        ask.addButton(tr("Cancel"), 0, false);
        ask.setCheckBoxText(tr("Don't remind me"));
        ask.setDontAskResult(&dontRemind);
        centerWidget(&ask);
        // Unlike in OnBtnOK(), a refusal returns before the check box is stored, so "Don't remind
        // me" counts only together with OK.
        if (ask.exec() != 1)
            return;
        s->general.bWarningResetAllSetting = !dontRemind;
    }
    // Neither apply() nor the save runs here; the defaults are written only when the user confirms
    // with OK.
    for (QBaseSettingWgt *page : qAsConst(m_pages))
        page->ResetDefault();
}

void QSettingsDlg::closeEvent(QCloseEvent *event)
{
    // The window manager's close and Escape undo like Cancel.
    if (!m_accepted && !m_cancelled) {
        // Marks the undo as done, so that a later OnBtnCancel() does not repeat it.
        m_cancelled = true;
        for (QBaseSettingWgt *page : qAsConst(m_pages))
            page->cancel();
    }
    QLVDialog::closeEvent(event);
}

void QSettingsDlg::keyPressEvent(QKeyEvent *event)
{
    // Handled ahead of the base class, so that Escape takes the path on which the pages undo their
    // changes.
    if (event->key() == Qt::Key_Escape) {
        OnBtnCancel();
        return;
    }
    // Enter in a page must not press OK behind the user's back.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QLVDialog::keyPressEvent(event);
}

void QSettingsDlg::relayout()
{
    // The scroll view is made after the four buttons, so once it exists they do too.
    if (!m_tabScrollView)
        return;
    const int w = width();
    const int h = height();
    // At 796 by 620 the view is 780 by 524 and ends at 562, which leaves the lower 58 pixels for
    // the buttons.
    m_tabScrollView->setGeometry(8, 38, w - 16, h - 96);
    m_btnClose->move(w - m_btnClose->width() - 8, 8);
    // Centres the reset button in a band 50 high: with a height of 25, y is 562 + 12 = 574. Cancel
    // and OK share this top edge.
    const int y = h - 58 + (50 - m_btnReset->height()) / 2;
    m_btnReset->move(20, y);
    // Placed from the right, Cancel before OK, because OK takes its position from Cancel. If both
    // are 80 wide, Cancel lands at 688 and OK at 592.
    m_btnCancel->move(w - m_btnCancel->width() - 28, y);
    m_btnOK->move(m_btnCancel->x() - m_btnOK->width() - 16, y);
}
