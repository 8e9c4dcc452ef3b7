#include "ui/frame/QBaseSettingWgt.h"

#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>

namespace {

const QPoint kTitlePos(30, 30);
constexpr int kResetRightMargin = 40;
constexpr int kResetBottomMargin = 12;
constexpr int kResetWidth = 120;
constexpr int kResetHeight = 25;
constexpr int kTitlePixels = 16;

} // namespace

QBaseSettingWgt::QBaseSettingWgt(QWidget *parent)
    : QLVWidget(parent)
{
    m_labTitle = new QLabel(this);
    setWidgetFont(m_labTitle, kTitlePixels);
    setWidgetColor(m_labTitle, QPalette::WindowText, QColor(255, 255, 255));
    m_btnReset = new QLVBaseButton(this);
    styleResetAllButton(m_btnReset, kResetWidth, kResetHeight);
    m_btnReset->setText(tr("Reset"));
}

QBaseSettingWgt::~QBaseSettingWgt()
{
    delete m_btnReset;
    m_btnReset = nullptr;
    delete m_labTitle;
    m_labTitle = nullptr;
}

void QBaseSettingWgt::retranslateUi()
{
    m_labTitle->setText(pageTitle());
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
    if (!m_btnReset)
        return;
    m_labTitle->move(kTitlePos);
    m_btnReset->move(
        width() - kResetRightMargin - m_btnReset->width(), height() - kResetBottomMargin - m_btnReset->height());
}
