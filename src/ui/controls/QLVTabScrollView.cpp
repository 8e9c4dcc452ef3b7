/*
 * Shows pages stacked in one scroll area beside a strip of tab buttons and keeps the two in step.
 * A click on a tab scrolls to its page, and scrolling lights the tab of the page at the top. These
 * paths do not feed each other, because the strip sends activated for clicks alone, while
 * selection from code sends just currentIndexChanged. Tabs, buttons and pages are matched by
 * index, and page positions are summed from the heights of the pages before them. A filler below
 * the last page makes room to scroll a short one to the top.
 */
#include "ui/controls/QLVTabScrollView.h"

#include "ui/style/QLVBaseButton.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Sets only the palette; the colour shows where the widget fills its own background, as the
// content widget does.
void setWindowColour(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

// Wheel and arrow steps through the pages.
const int kPageSingleStep = 4;

} // namespace

QLVScrollAreaWgt::QLVScrollAreaWgt(QWidget *parent)
    : QLVWidget(parent)
{
    auto *main = new QVBoxLayout(this);
    main->setSpacing(0);
    main->setContentsMargins(0, 0, 0, 0);
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the width of the viewport, which suits an area whose horizontal bar is
    // switched off.
    m_area->setWidgetResizable(true);
    m_area->setMouseTracking(true);
    main->addWidget(m_area);
    m_content = new QWidget;
    m_content->setMouseTracking(true);
    m_content->setAutoFillBackground(true);
    setWindowColour(m_content, Qt::white);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    // The items have a layout of their own, apart from the spacer below, so that counts and
    // indexes see nothing but added widgets.
    m_list = new QVBoxLayout;
    m_list->setSpacing(0);
    m_list->setContentsMargins(0, 0, 0, 0);
    content->addLayout(m_list);
    // Keeps the items at the top when they are shorter than the area.
    content->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_area->setWidget(m_content);
}

void QLVScrollAreaWgt::setBackgroundColor(const QColor &color)
{
    setWindowColour(m_content, color);
}

void QLVScrollAreaWgt::addWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->setParent(m_content);
    m_list->addWidget(widget);
}

// Takes the widget out of the layout only. It remains a child of the content widget, so the caller
// has to delete it or give it another parent.
void QLVScrollAreaWgt::removeWidget(QWidget *widget)
{
    if (widget)
        m_list->removeWidget(widget);
}

// Returns null for an index outside the list, which callers use as their range check.
QWidget *QLVScrollAreaWgt::widgetAt(int index) const
{
    QLayoutItem *item = index >= 0 ? m_list->itemAt(index) : nullptr;
    return item ? item->widget() : nullptr;
}

int QLVScrollAreaWgt::indexOf(QWidget *widget) const
{
    return widget ? m_list->indexOf(widget) : -1;
}

int QLVScrollAreaWgt::itemCount() const
{
    return m_list->count();
}

QLVBtnScrollTabFrame::QLVBtnScrollTabFrame(QWidget *parent)
    : QLVBaseScrollTabFrame(parent)
{
    m_list = new QLVScrollAreaWgt(this);
    m_list->setBackgroundColor(QColor(255, 0, 0));
    m_list->show();
}

QLVBtnScrollTabFrame::~QLVBtnScrollTabFrame()
{
    // Taking the first item each time shifts the rest down, so the loop ends when the list is
    // empty.
    while (m_list->itemCount() > 0) {
        QWidget *button = m_list->widgetAt(0);
        m_list->removeWidget(button);
        button->deleteLater();
    }
}

void QLVBtnScrollTabFrame::relayout()
{
    QLVBaseScrollTabFrame::relayout();
    m_list->setGeometry(rect());
}

bool QLVBtnScrollTabFrame::addTab(const QString &text, const QString &imagePath)
{
    auto *button = new QLVBaseButton;
    // A starting size that the customizer may change. appendButton() then fixes whatever height it
    // finds: 25 if nothing changed it, 32 if the customizer resized the button to 32.
    button->resize(80, 25);
    button->setText(text);
    if (!imagePath.isEmpty())
        button->setIconImage(imagePath);
    if (m_customizer)
        m_customizer(button);
    return appendButton(button);
}

bool QLVBtnScrollTabFrame::appendButton(QLVBaseButton *button)
{
    if (m_list->indexOf(button) >= 0) {
        delete button;
        return false;
    }
    button->setFixedHeight(button->height());
    m_list->addWidget(button);
    // The selection is stored nowhere but in the checked state of the buttons, so each one has to
    // be checkable.
    button->setCheckable(true);
    button->show();
    connect(button, &QLVBaseButton::clicked, this, &QLVBtnScrollTabFrame::OnClickBtn);
    return true;
}

void QLVBtnScrollTabFrame::setTabText(int index, const QString &text)
{
    if (QAbstractButton *button = tabButton(index))
        button->setText(text);
}

QAbstractButton *QLVBtnScrollTabFrame::tabButton(int index) const
{
    return qobject_cast<QAbstractButton *>(m_list->widgetAt(index));
}

// Derived from the buttons at every call; -1 means that none is checked.
int QLVBtnScrollTabFrame::currentIndex() const
{
    for (int i = 0; i < m_list->itemCount(); ++i)
        if (QAbstractButton *button = tabButton(i); button && button->isChecked())
            return i;
    return -1;
}

void QLVBtnScrollTabFrame::setBackgroundColor(const QColor &color)
{
    m_list->setBackgroundColor(color);
}

void QLVBtnScrollTabFrame::setScrollBar(QScrollBar *bar, bool vertical)
{
    if (vertical)
        m_list->scrollArea()->setVerticalScrollBar(bar);
    else
        m_list->scrollArea()->setHorizontalScrollBar(bar);
}

void QLVBtnScrollTabFrame::setButtonCustomizer(const ButtonCustomizer &customizer)
{
    m_customizer = customizer;
}

void QLVBtnScrollTabFrame::resetCurrentState()
{
    for (int i = 0; i < m_list->itemCount(); ++i)
        if (QAbstractButton *button = tabButton(i)) {
            button->setChecked(false);
            // Undoes the disabling that setCurrentIndex() applies to the button it selects.
            button->setEnabled(true);
        }
}

void QLVBtnScrollTabFrame::setCurrentIndex(int index)
{
    QAbstractButton *button = tabButton(index);
    // An index without a button, such as -1, changes nothing, and the tab selected so far stays
    // lit.
    if (index == currentIndex() || !button || button->isChecked())
        return;
    resetCurrentState();
    button->setChecked(true);
    // The button selected from code takes no clicks until another selection enables it again. A
    // tab selected by a click stays enabled, so clicking it again scrolls back to its page.
    button->setEnabled(false);
    emit currentIndexChanged(index);
}

void QLVBtnScrollTabFrame::OnClickBtn()
{
    auto *button = qobject_cast<QAbstractButton *>(sender());
    // Without a sending button the lookup gives -1 and the call ends.
    const int index = m_list->indexOf(button);
    if (index < 0)
        return;
    resetCurrentState();
    // A click has already toggled the checkable button, and a second click on the current tab
    // would have switched it off, so the state is set explicitly.
    button->setChecked(true);
    emit currentIndexChanged(index);
    emit activated(index);
}

QLVTabScrollView::QLVTabScrollView(QWidget *parent)
    : QLVWidget(parent)
{
    m_pages = new QLVScrollAreaWgt(this);
    m_strip = new QLVBtnScrollTabFrame(this);
    m_stripObject = m_strip;
    m_pages->show();
    m_strip->show();
    connect(m_strip, &QLVBaseScrollTabFrame::activated, this, &QLVTabScrollView::tabActivatedCurrent);
    connect(pageScrollBar(), &QScrollBar::valueChanged, this, &QLVTabScrollView::sliderMoved);
}

// Looked up at each use, because setContentScrollBar() can replace the bar.
QScrollBar *QLVTabScrollView::pageScrollBar() const
{
    return m_pages->scrollArea()->verticalScrollBar();
}

void QLVTabScrollView::setTabStrip(QObject *strip)
{
    if (strip == m_stripObject)
        return;
    if (m_stripObject)
        disconnect(m_stripObject, SIGNAL(activated(int)), this, SLOT(tabActivatedCurrent(int)));
    m_stripObject = strip;
    // Connected by signature, so that any QObject with an activated(int) signal can serve as the
    // strip; a null strip is simply stored.
    if (strip)
        connect(strip, SIGNAL(activated(int)), this, SLOT(tabActivatedCurrent(int)));
}

bool QLVTabScrollView::addTab(const QString &text, const QString &imagePath, QWidget *page)
{
    m_strip->addTab(text, imagePath);
    m_pages->addWidget(page);
    // The entry is added even for a null page, which keeps the tab indexes equal to the button
    // indexes although the page area has no widget for it.
    m_tabs.append({ text, imagePath, page });
    return true;
}

const TabInfo *QLVTabScrollView::tabInfo(int index) const
{
    return index >= 0 && index < m_tabs.size() ? &m_tabs.at(index) : nullptr;
}

// Relies on the pages lying in tab order without spacing. With pages 300 and 200 high, the page at
// index 2 starts at 500. A null page adds no height.
int QLVTabScrollView::pageOffset(int index) const
{
    if (index < 0 || index >= m_tabs.size())
        return 0;
    int offset = 0;
    for (int i = 0; i < index; ++i)
        if (QWidget *page = m_tabs.at(i).page)
            offset += page->height();
    return offset;
}

void QLVTabScrollView::contentAreaToIndex(int index)
{
    const TabInfo *tab = tabInfo(index);
    // The scroll offset is subtracted here and added back in sliderMoved(), so both agree on the
    // page. With an offset of 20, a page at 500 puts the bar at 480, and 480 + 20 finds that page
    // again. The bar limits the value to its range.
    if (tab && tab->page)
        pageScrollBar()->setValue(pageOffset(index) - m_scrollOffset);
}

void QLVTabScrollView::reportCurrentPage()
{
    const TabInfo *current = tabInfo(m_strip->currentIndex());
    if (current && current->page) {
        emit emitCurrentWgtChange(current->page);
        return;
    }
    // Used when no tab with a page is selected: the page under the scroll position is reported
    // instead.
    const int v = pageScrollBar()->value() + m_scrollOffset;
    for (int i = 0; i < m_tabs.size(); ++i) {
        QWidget *page = m_tabs.at(i).page;
        if (!page)
            continue;
        const int top = pageOffset(i);
        // The lower edge counts and the upper does not, so a position on the border between two
        // pages belongs to the second.
        if (top <= v && v < top + page->height()) {
            emit emitCurrentWgtChange(page);
            return;
        }
    }
}

void QLVTabScrollView::setCurrentIndex(int index)
{
    // Read before the strip changes, so that selecting the same tab again scrolls to its page
    // without another report.
    const int before = m_strip->currentIndex();
    m_strip->setCurrentIndex(index);
    if (index != before)
        reportCurrentPage();
    contentAreaToIndex(index);
}

void QLVTabScrollView::tabActivatedCurrent(int index)
{
    reportCurrentPage();
    contentAreaToIndex(index);
}

void QLVTabScrollView::sliderMoved(int value)
{
    const int before = m_strip->currentIndex();
    const int v = value + m_scrollOffset;
    int found = -1;
    for (int i = 0; i < m_tabs.size() && found < 0; ++i) {
        QWidget *page = m_tabs.at(i).page;
        if (page && pageOffset(i) <= v && v < pageOffset(i) + page->height())
            found = i;
    }
    // When no page matches, found is -1, which the strip ignores, so its last tab stays lit.
    m_strip->setCurrentIndex(found);
    if (found != before)
        reportCurrentPage();
}

// Page heights may have moved everything, so the current tab is scrolled to again. Selecting the
// index it already has sends no report.
void QLVTabScrollView::sliderRangeChanged(int, int)
{
    const int current = m_strip->currentIndex();
    if (current >= 0)
        setCurrentIndex(current);
}

void QLVTabScrollView::updateFiller()
{
    if (!m_filler || m_tabs.size() < 2)
        return;
    QWidget *last = nullptr;
    // Searches back from the end for a tab with a page. The first tab is left out, since its page
    // is at the top when the bar is at zero.
    for (int i = m_tabs.size() - 1; i >= 1 && !last; --i)
        last = m_tabs.at(i).page;
    if (!last)
        return;
    const int pageStep = pageScrollBar()->pageStep();
    if (last->height() < pageStep) {
        // The page step of a scroll area's bar is the visible height. Pages of 300, 200 and 150 in
        // a view of 400 scroll to 250 at most, short of the last page at 500; a filler of 400 -
        // 150 = 250 raises the limit to exactly 500.
        m_filler->setFixedHeight(pageStep - last->height());
        m_filler->show();
    } else {
        m_filler->hide();
    }
}

// To be called after the tabs have been added: the filler goes to the end of the list, and
// pageOffset() does not count it, so a page added behind it would be out of place.
void QLVTabScrollView::rebuildFiller()
{
    if (m_filler) {
        m_pages->removeWidget(m_filler);
        delete m_filler;
        m_filler = nullptr;
    }
    if (m_tabs.isEmpty())
        return;
    m_filler = new QLVWidget;
    m_filler->setBackgroundColor(m_style.pageColor);
    // Placed first, so that showing it never makes it a window of its own.
    m_pages->addWidget(m_filler);
    updateFiller();
}

void QLVTabScrollView::setScrollOffset(int offset)
{
    m_scrollOffset = offset;
}

void QLVTabScrollView::setContentScrollBar(QScrollBar *bar, bool vertical)
{
    if (vertical)
        m_pages->scrollArea()->setVerticalScrollBar(bar);
    else
        m_pages->scrollArea()->setHorizontalScrollBar(bar);
    // Set after the bar is installed, because Qt copies the slider settings of the former bar to
    // the new one. It also deletes the former bar and its connections with it, so sliderMoved has
    // to be connected again. The bar must not be null.
    bar->setSingleStep(kPageSingleStep);
    connect(bar, &QScrollBar::valueChanged, this, &QLVTabScrollView::sliderMoved);
    connect(bar, &QScrollBar::rangeChanged, this, &QLVTabScrollView::sliderRangeChanged);
}

// Colours are passed on at once, while the widths are stored for relayout() and paintEvent().
void QLVTabScrollView::setViewStyle(const TabScrollViewStyle &style)
{
    m_style = style;
    m_strip->setBackgroundColor(style.stripColor);
    m_pages->setBackgroundColor(style.pageColor);
    if (m_filler)
        m_filler->setBackgroundColor(style.pageColor);
}

void QLVTabScrollView::relayout()
{
    QLVWidget::relayout();
    m_strip->setGeometry(0, 0, m_style.tabStripWidth, height());
    const int left = m_style.tabStripWidth + m_style.separatorWidth;
    // A strip of 120 and a separator of 1 put the pages at x = 121; in a view narrower than that
    // their width becomes zero instead of negative.
    m_pages->setGeometry(left, 0, qMax(0, width() - left), height());
    // Comes last because the filler depends on the visible height that the new geometry gives the
    // page area.
    updateFiller();
}

void QLVTabScrollView::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    if (m_style.separatorWidth <= 0)
        return;
    QPainter painter(this);
    // Paints the gap that relayout() leaves between the strip and the pages, where no child covers
    // this widget.
    painter.fillRect(m_style.tabStripWidth, 0, m_style.separatorWidth, height(), m_style.separatorColor);
}
