#include "ui/controls/QCheckboxCombobox.h"

#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>

QComboboxCheckbox::QComboboxCheckbox(QWidget *parent)
    : QLVCheckBox(parent)
{
}

void QComboboxCheckbox::setRadioMode(bool radio)
{
    m_radio = radio;
}

void QComboboxCheckbox::mousePressEvent(QMouseEvent *event)
{
    if (m_radio) {
        emit emitClick();
        event->accept();
        return;
    }
    QLVCheckBox::mousePressEvent(event);
}

QCheckboxCombobox::QCheckboxCombobox(QWidget *parent)
    : QLVComboBox(parent)
{
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QCheckboxCombobox::selectChange);
}

QCheckboxCombobox::~QCheckboxCombobox()
{
    // The boxes draw from the shared images; they go before the images do.
    for (QComboboxCheckbox *box : qAsConst(m_boxes))
        box->setBoxImages(nullptr, nullptr, nullptr, false, false);
    delete m_checkedImage;
    delete m_uncheckedImage;
}

void QCheckboxCombobox::itemAdded(QLVComboBoxItem *item, int index)
{
    QLVComboBox::itemAdded(item, index);
    auto *box = new QComboboxCheckbox(item);
    // The box widget is only as wide as its picture: wider, it would hide the row's text.
    if (m_checkedImage) {
        box->setBoxImages(m_checkedImage, m_uncheckedImage, nullptr, false, false);
        box->adjustSizeToContents();
    }
    connect(box, &QAbstractButton::clicked, this, &QCheckboxCombobox::clickCheckbox);
    connect(box, &QComboboxCheckbox::emitClick, this, &QCheckboxCombobox::clickRadio);
    connect(box, &QCheckBox::stateChanged, this, &QCheckboxCombobox::slotStateChanged);
    m_boxes.insert(qBound(0, index, m_boxes.size()), box);
    item->setCheckBox(box);
    item->installEventFilter(this);
    box->show();
    box->setRadioMode(!m_multi);
    if (m_multi)
        showText(QString());
}

void QCheckboxCombobox::itemRemoved(QLVComboBoxItem *item)
{
    if (!item)
        return;
    item->removeEventFilter(this);
    if (m_pressedRow == item)
        m_pressedRow = nullptr;
    auto *box = qobject_cast<QComboboxCheckbox *>(item->checkBox());
    m_boxes.removeAll(box);
    item->setCheckBox(nullptr);
    delete box;
    if (m_multi)
        showText(QString());
}

QString QCheckboxCombobox::checkedText() const
{
    QStringList texts;
    for (int row = 0; row < m_boxes.size(); ++row)
        if (m_boxes.at(row)->isChecked())
            texts << itemText(row);
    return texts.join(QLatin1Char(';'));
}

void QCheckboxCombobox::showText(const QString &text)
{
    QLVComboBox::showText(m_multi ? checkedText() : text);
}

void QCheckboxCombobox::setItemBoxImages(const QString &checkedPath, const QString &uncheckedPath)
{
    if (!QFile::exists(checkedPath))
        return;
    // Boxes made earlier may still draw from the old images; those are kept until the end.
    if (!m_checkedImage) {
        m_checkedImage = new QImage;
        m_uncheckedImage = new QImage;
    }
    m_checkedImage->load(checkedPath);
    // No unchecked image is a valid choice: the unchecked box then draws nothing.
    if (uncheckedPath.isEmpty())
        *m_uncheckedImage = QImage();
    else
        m_uncheckedImage->load(uncheckedPath);
}

bool QCheckboxCombobox::isItemChecked(int index) const
{
    return index >= 0 && index < m_boxes.size() && m_boxes.at(index)->isChecked();
}

void QCheckboxCombobox::setItemChecked(int index, bool checked)
{
    if (index >= 0 && index < m_boxes.size())
        m_boxes.at(index)->setChecked(checked);
}

void QCheckboxCombobox::setMultiSelect(bool multi)
{
    m_multi = multi;
    for (QComboboxCheckbox *box : qAsConst(m_boxes))
        box->setRadioMode(!multi);
    if (!multi)
        selectChange(currentIndex());
    showText(currentText());
}

void QCheckboxCombobox::setAllChecked(bool checked)
{
    for (QComboboxCheckbox *box : qAsConst(m_boxes))
        box->setChecked(checked);
}

int QCheckboxCombobox::rowOfBox(QObject *box) const
{
    auto *item = box ? qobject_cast<QLVComboBoxItem *>(box->parent()) : nullptr;
    return item ? item->row() : -1;
}

void QCheckboxCombobox::clickCheckbox()
{
    emit emitClickCheckbox(rowOfBox(sender()));
}

void QCheckboxCombobox::clickRadio()
{
    const int row = rowOfBox(sender());
    if (row >= 0)
        setCurrentIndex(row);
    hidePopup();
}

void QCheckboxCombobox::slotStateChanged(int state)
{
    if (!m_multi)
        return;
    showText(QString());
    emit emitStateChange(rowOfBox(sender()), state);
}

void QCheckboxCombobox::selectChange(int index)
{
    if (m_multi)
        return;
    for (int row = 0; row < m_boxes.size(); ++row)
        m_boxes.at(row)->setChecked(row == index);
}

bool QCheckboxCombobox::eventFilter(QObject *watched, QEvent *event)
{
    auto *item = qobject_cast<QLVComboBoxItem *>(watched);
    QAbstractButton *box = item ? item->checkBox() : nullptr;
    if (!m_multi || !box)
        return QLVComboBox::eventFilter(watched, event);
    // A press or release on the box itself is the box's own and never reaches the row; the
    // row's events stop here, before the popup list would take the release as a choice. Only a
    // release after a press on the same row ticks: the popup opens under the pointer, and the
    // release of the click that opened it must not tick the row it lands on.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_pressedRow = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton ? item : nullptr;
        return true;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressedRow == item && mouse->button() == Qt::LeftButton && item->rect().contains(mouse->pos()))
            box->click();
        m_pressedRow = nullptr;
        return true;
    }
    default:
        return QLVComboBox::eventFilter(watched, event);
    }
}

void QCheckboxCombobox::hidePopup()
{
    m_pressedRow = nullptr;
    QLVComboBox::hidePopup();
}
