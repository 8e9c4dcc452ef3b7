/*
 * Offers three exclusive quality buttons behind a label and announces the chosen one as a
 * FormatSetModel. A user's click arrives through the button group in OnRadioChange, while code
 * goes through selectModel, which can stay silent; both record the model before they emit. The
 * positions are computed in relayout from the sizes that retranslateUi gives the buttons.
 */
#include "format/ui/QSingleQualityWgt.h"

#include "ui/controls/QLVCheckBox.h"
#include "ui/style/QLVInitStyleManager.h"

#include <QButtonGroup>
#include <QLabel>

namespace {

// Where the first button starts, how far apart the buttons start, and the gap between the label
// and the first button.
constexpr int kFirstButtonX = 77;
// The buttons start at 77, 187 and 297, whatever the length of their captions.
constexpr int kButtonStep = 110;
constexpr int kLabelGap = 11;

} // namespace

QSingleQualityWgt::QSingleQualityWgt(QWidget *parent)
    : QLVWidget(parent)
{
    setBackgroundColor(Qt::transparent);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    m_radioCustom = new QLVRadioButton(this);
    m_radioHigh = new QLVRadioButton(this);
    m_radioSamll = new QLVRadioButton(this);
    m_labQuality = new QLabel(this);
    // The group ids are the FormatSetModel values, which lets OnRadioChange cast an id straight
    // back and button() look one up.
    m_group->addButton(m_radioHigh, FormatSetHighQuality);
    m_group->addButton(m_radioCustom, FormatSetCustom);
    m_group->addButton(m_radioSamll, FormatSetSmallSize);
    QLVInitStyleManager::InitStyle(
        m_labQuality, StyleLabel, QString(), QStringLiteral("QSingleQualityWgt::m_labQuality"));
    QLVInitStyleManager::InitStyle(
        m_radioHigh, StyleRadioButton, QString(), QStringLiteral("QSingleQualityWgt::m_radioHigh"));
    QLVInitStyleManager::InitStyle(
        m_radioSamll, StyleRadioButton, QString(), QStringLiteral("QSingleQualityWgt::m_radioSamll"));
    QLVInitStyleManager::InitStyle(
        m_radioCustom, StyleRadioButton, QString(), QStringLiteral("QSingleQualityWgt::m_radioCustom"));
    // idClicked follows clicks and not setChecked, so selectModel has to emit the change itself.
    connect(m_group, &QButtonGroup::idClicked, this, &QSingleQualityWgt::OnRadioChange);
    retranslateUi();
}

void QSingleQualityWgt::retranslateUi()
{
    m_labQuality->setText(tr("Quality:"));
    m_radioCustom->setText(tr("Custom"));
    m_radioHigh->setText(tr("High Quality"));
    m_radioSamll->setText(tr("Small Size"));
    for (QLVRadioButton *radio : { m_radioCustom, m_radioHigh, m_radioSamll })
        radio->adjustSizeToContents();
    relayout();
}

QLVRadioButton *QSingleQualityWgt::button(FormatSetModel model) const
{
    return qobject_cast<QLVRadioButton *>(m_group->button(model));
}

void QSingleQualityWgt::OnRadioChange(int index)
{
    m_currentModel = FormatSetModel(index);
    emit emitSetModelChange(m_currentModel);
}

void QSingleQualityWgt::selectModel(FormatSetModel model, bool silent)
{
    m_currentModel = model;
    QAbstractButton *chosen = m_group->button(model);
    // A model without a button is still recorded, but nothing gets checked or emitted.
    if (!chosen)
        return;
    chosen->setChecked(true);
    if (!silent)
        emit emitSetModelChange(model);
}

void QSingleQualityWgt::relayout()
{
    if (!m_labQuality)
        return;
    m_labQuality->adjustSize();
    const int y = (height() - m_radioHigh->height()) / 2;
    m_radioHigh->move(kFirstButtonX, y);
    m_radioCustom->move(kFirstButtonX + kButtonStep, y);
    m_radioSamll->move(kFirstButtonX + 2 * kButtonStep, y);
    const int labelRight = kFirstButtonX - kLabelGap;
    // The + 1 makes labelRight, 77 - 11 = 66, the label's last pixel column: a label 50 wide
    // starts at 17 and covers 17 to 66.
    m_labQuality->move(
        labelRight - m_labQuality->width() + 1, y + (m_radioHigh->height() - m_labQuality->height()) / 2);
}
