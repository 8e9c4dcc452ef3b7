/*
 * Supplies the parts the pages share, with empty defaults for the steps a page may override. The
 * constructor leaves the title blank; retranslateUi fills it from pageTitle and has to be called
 * once the page is built, as a virtual call from this constructor would not reach the page's
 * override.
 */
#include "ui/frame/QBaseSettingWgt.h"

#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include "app/base/AppPaths.h"

#include <QLabel>
#include <QPainter>

namespace {

const QPoint kTitlePos(30, 30);
constexpr int kResetRightMargin = 40;
constexpr int kResetBottomMargin = 12;
constexpr int kResetWidth = 60;
constexpr int kResetHeight = 22;
constexpr int kTitlePixels = 14;
const QColor kLineColor(40, 40, 40);

} // namespace

QBaseSettingWgt::QBaseSettingWgt(QWidget *parent)
    : QLVWidget(parent)
{
    m_labTitle = new QLabel(this);
    styleLabel(m_labTitle, 0, 0, kTitlePixels, QString(), false);
    m_btnReset = new QLVBaseButton(this);
    setWidgetFont(m_btnReset, 12);
    const QColor white(255, 255, 255);
    m_btnReset->setTextColors(white, white, white, QColor(119, 115, 115));
    m_btnReset->setImagePath(resourcePath(QStringLiteral("/image/SettingDlg/btn_reset.png")), false);
    m_btnReset->setText(tr("Reset"));
    m_btnReset->setFixedSize(kResetWidth, kResetHeight);
}

QBaseSettingWgt::~QBaseSettingWgt() = default;

void QBaseSettingWgt::retranslateUi()
{
    m_labTitle->setText(pageTitle());
    m_labTitle->adjustSize();
}

void QBaseSettingWgt::setTitleText(const QString &text)
{
    m_labTitle->setText(text);
    // The line in paintEvent starts from the label's right edge, so the label has to follow its
    // text.
    m_labTitle->adjustSize();
}

void QBaseSettingWgt::apply() { }

QString QBaseSettingWgt::pageTitle() const
{
    return QString();
}

void QBaseSettingWgt::cancel() { }

void QBaseSettingWgt::ResetDefault() { }

void QBaseSettingWgt::relayout()
{
    // The button is created after the label, so once it exists both can be placed.
    if (!m_btnReset)
        return;
    m_labTitle->move(kTitlePos);
    // On a page of 600 by 400 the button lands at (500, 366).
    m_btnReset->move(
        width() - kResetRightMargin - m_btnReset->width(), height() - kResetBottomMargin - m_btnReset->height());
}

void QBaseSettingWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    if (!m_labTitle)
        return;
    QPainter painter(this);
    painter.setPen(kLineColor);
    const QRect title = m_labTitle->geometry();
    const int y = title.top() + title.height() / 2;
    // right() is the last pixel inside the label, hence the 1: a title at 30 and 100 wide ends at
    // 129, and the line starts at 150.
    painter.drawLine(title.right() + 1 + 20, y, width() - 20, y);
}
