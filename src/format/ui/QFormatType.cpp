/*
 * Builds a centred row of category tabs and keeps one of them chosen. setCategories makes a fresh
 * button for each name and routes its click to OnTypeBtn, which moves the checked and disabled
 * state to the clicked tab before it emits the category name. A choice made from code takes the
 * same path, because clickCategory clicks the button. No tab is checked after setCategories, so a
 * caller that wants a category shown has to click one afterwards.
 */
#include "format/ui/QFormatType.h"

#include "app/base/AppPaths.h"
#include "ui/frame/QBaseSettingWgt.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const QSize kTabSize(95, 25);
constexpr int kTabGap = 1;
constexpr int kFontPixels = 12;

} // namespace

QFormatType::QFormatType(QWidget *parent)
    : QLVWidget(parent)
{
    setupUi();
    setLayout(m_layout);
}

QFormatType::~QFormatType()
{
    deleteListItems(m_buttons);
}

void QFormatType::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QFormatType"));
    resize(596, 204);
    m_layout = new QVBoxLayout;
    m_layout->setObjectName(QStringLiteral("m_layout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Only the bottom margin goes to zero; the other three keep the layout's own defaults.
    const QMargins defaults = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(defaults.left(), defaults.top(), defaults.right(), 0);
    // Two expanding spacers of equal size, one on each side of the buttons, share the spare width
    // and so keep the row centred.
    m_leftSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(m_leftSpacer);
    m_btnHLayout = new QHBoxLayout;
    m_btnHLayout->setObjectName(QStringLiteral("m_btnHLayout"));
    horizontalLayout->addLayout(m_btnHLayout);
    m_rightSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(m_rightSpacer);
    m_layout->addLayout(horizontalLayout);
    m_bottomSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_layout->addItem(m_bottomSpacer);
    retranslateUi();
}

void QFormatType::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("QFormatType", "Form"));
}

int QFormatType::setCategories(const std::vector<std::string> &names)
{
    for (QLVBaseButton *old : qAsConst(m_buttons)) {
        m_btnHLayout->removeWidget(old);
        old->hide();
    }
    m_buttons.clear();
    // The old buttons are only hidden and stay children of this widget. m_current must forget
    // them, or the next click would uncheck and enable a tab of the earlier row.
    m_current = nullptr;
    // Spacings of the earlier row go too.
    while (QLayoutItem *item = m_btnHLayout->takeAt(0))
        delete item;
    const int count = int(names.size());
    for (int i = 0; i < count; ++i) {
        auto *button = new QLVBaseButton(this);
        // The first test wins, so a single category gets the left image; with two there is a left
        // and a right one and no middle.
        const char *image = i == 0 ? "/image/SettingDlg/btn_tab_left.png"
            : i == count - 1       ? "/image/SettingDlg/btn_tab_right.png"
                                   : "/image/SettingDlg/btn_tab_middle.png";
        button->setImagePath(resourcePath() + QLatin1String(image), true);
        // Which strip a tab wears, readable from outside (the three differ only in their ends).
        button->setProperty("tabImage", QLatin1String(image));
        button->setTextColors(QColor(255, 255, 255), QColor(255, 255, 255), kPaletteDark, QColor(119, 115, 115));
        button->setCheckable(true);
        setWidgetFont(button, kFontPixels);
        button->setFixedSize(kTabSize);
        button->setText(QString::fromUtf8(names[size_t(i)].c_str()));
        m_buttons.append(button);
        connect(button, &QPushButton::clicked, this, &QFormatType::OnTypeBtn);
        m_btnHLayout->addWidget(button);
        if (i < count - 1)
            m_btnHLayout->addSpacing(kTabGap);
    }
    return count;
}

// Only visibility changes. A checked tab stays checked while hidden, so currentCategory can still
// return its name.
void QFormatType::filterGeneralAudio(bool hide)
{
    for (QLVBaseButton *button : qAsConst(m_buttons)) {
        const bool generalAudio = button->text() == QLatin1String("General Audio");
        button->setVisible(generalAudio ? !hide : hide);
    }
}

void QFormatType::clickCategory(const QString &name)
{
    for (QLVBaseButton *button : qAsConst(m_buttons)) {
        if (button->text() == name) {
            // Qt ignores click() on a disabled button, which is why asking for the current tab
            // emits nothing.
            button->click();
            return;
        }
    }
}

QString QFormatType::currentCategory() const
{
    for (const QLVBaseButton *button : m_buttons) {
        if (button->isChecked())
            return button->text();
    }
    return QString();
}

void QFormatType::OnTypeBtn()
{
    auto *chosen = qobject_cast<QLVBaseButton *>(sender());
    if (!chosen || chosen == m_current)
        return;
    if (m_current) {
        // The old tab is released first because currentCategory returns the first checked button
        // it meets.
        m_current->setChecked(false);
        m_current->setEnabled(true);
    }
    m_current = chosen;
    m_current->setChecked(true);
    // A checkable button would toggle itself off on a second click; disabling the chosen one
    // prevents that.
    m_current->setEnabled(false);
    emit emitTypeChange(chosen->text());
}
