/*
 * Fills a check-box drop-down with the weekdays and converts between the checked rows and a bit
 * mask. Each row carries its bit as item data, so the mask is read from the rows and not from
 * their positions. A change by the user arrives through OnStateChange and one by code through
 * setMask; both end in updateText, which writes the closed face.
 */
#include "schedule/ui/QMultiSelectComboBox.h"

#include "app/base/AppPaths.h"
#include "ui/style/SkinFunctions.h"

#include <QSignalBlocker>
#include <QStringList>

namespace {

constexpr int kWeekdayCount = 7;
constexpr int kAllDays = 0x7f;
constexpr int kDefaultWidth = 200;
constexpr int kDefaultHeight = 22;

} // namespace

QMultiSelectComboBox::QMultiSelectComboBox(QWidget *parent)
    : QCheckboxCombobox(parent)
{
    qRegisterMetaType<QCmbTaskRepaatItem>("QCmbTaskRepaatItem");
    setMultiSelect(true);
    // The frame comes first: only a framed combo gives its rows the check boxes.
    styleComboBox1(this, kDefaultWidth, kDefaultHeight);
    setItemBoxImages(resourcePath(QStringLiteral("/image/common/btn_check_on.png")),
        resourcePath(QStringLiteral("/image/common/btn_check_off.png")));
    {
        // Signals are blocked while the rows go in, so listeners hear nothing of a half-filled
        // list; the text is set by hand afterwards.
        const QSignalBlocker blocker(this);
        for (const QCmbTaskRepaatItem &item : weekdayItems())
            addItem(item.name, QVariant::fromValue(item));
    }
    updateText();
    connect(this, &QCheckboxCombobox::emitStateChange, this, &QMultiSelectComboBox::OnStateChange);
}

// The texts are translated at each call, whereas the rows already in the list keep the texts they
// were added with.
QList<QCmbTaskRepaatItem> QMultiSelectComboBox::weekdayItems()
{
    return {
        { tr("Sunday"), tr("Sun"), 1 },
        { tr("Monday"), tr("Mon"), 2 },
        { tr("Tuesday"), tr("Tues"), 4 },
        { tr("Wednesday"), tr("Wed"), 8 },
        { tr("Thursday"), tr("Thur"), 16 },
        { tr("Friday"), tr("Fri"), 32 },
        { tr("Saturday"), tr("Sat"), 64 },
    };
}

QString QMultiSelectComboBox::summaryText(int mask)
{
    // Bits above Saturday are dropped first, so 0x80 counts as "Never". A mask of 34 (2 + 32)
    // gives "Mon Fri".
    mask &= kAllDays;
    if (mask == 0)
        return tr("Never");
    if (mask == kAllDays)
        return tr("Every Day");
    QStringList names;
    for (const QCmbTaskRepaatItem &item : weekdayItems()) {
        if (mask & item.bit)
            names << item.shortName;
    }
    return names.join(QLatin1Char(' '));
}

int QMultiSelectComboBox::mask() const
{
    int result = 0;
    for (int row = 0; row < count(); ++row) {
        if (isItemChecked(row))
            result |= itemData(row).value<QCmbTaskRepaatItem>().bit;
    }
    return result;
}

void QMultiSelectComboBox::setMask(int mask)
{
    {
        // With signals blocked, setting the mask from code does not look like a user's choice to
        // listeners, and the text is written once at the end instead of once for each row.
        const QSignalBlocker blocker(this);
        for (int row = 0; row < count(); ++row)
            setItemChecked(row, (mask & itemData(row).value<QCmbTaskRepaatItem>().bit) != 0);
    }
    updateText();
}

int QMultiSelectComboBox::checkedCount() const
{
    int checked = 0;
    for (int row = 0; row < count(); ++row)
        checked += isItemChecked(row) ? 1 : 0;
    return checked;
}

// Texts handed in from elsewhere are dropped here, so that an item's own text cannot replace the
// summary.
void QMultiSelectComboBox::showText(const QString &) { }

void QMultiSelectComboBox::updateText()
{
    // Counting the rows rather than testing the mask keeps "Every Day" for seven checked rows
    // whatever bits their items carry.
    m_shown = count() == kWeekdayCount && checkedCount() == kWeekdayCount ? tr("Every Day") : summaryText(mask());
    // The qualified call goes past the empty override of showText in this class; a plain call
    // would show nothing.
    QLVComboBox::showText(m_shown);
}

void QMultiSelectComboBox::hidePopup()
{
    // The popup is closed before the signal goes out. The signal is sent on each call, whether or
    // not a check has changed.
    QCheckboxCombobox::hidePopup();
    emit emitSelectFinish();
}

void QMultiSelectComboBox::OnStateChange(int, int)
{
    updateText();
}
