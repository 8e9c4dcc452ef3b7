// The image drop-down list with a check box in every popup row. In multi-select mode each box
// toggles on its own and the closed combo shows the checked rows' texts joined by ";"; in
// single-select mode the boxes are radio marks that follow the current row.
#pragma once

#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVComboBox.h"

#include <QList>

class QComboboxCheckbox : public QLVCheckBox {
    Q_OBJECT
public:
    explicit QComboboxCheckbox(QWidget *parent = nullptr);
    void setRadioMode(bool radio);

signals:
    void emitClick();

protected:
    // In radio mode a press only reports itself; the box does not toggle.
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_radio = false;
};

class QCheckboxCombobox : public QLVComboBox {
    Q_OBJECT
public:
    explicit QCheckboxCombobox(QWidget *parent = nullptr);
    ~QCheckboxCombobox() override;

    void itemAdded(QLVComboBoxItem *item, int index) override;
    void itemRemoved(QLVComboBoxItem *item) override;
    void showText(const QString &text) override;

    // A missing checked file changes nothing; boxes made afterwards share the images.
    void setItemBoxImages(const QString &checkedPath, const QString &uncheckedPath);
    // False when the row or its box does not exist.
    bool isItemChecked(int index) const;
    void setItemChecked(int index, bool checked);
    void setMultiSelect(bool multi);
    void setAllChecked(bool checked);
    // The checked rows' texts in row order joined by ";", empty when none is checked.
    QString checkedText() const;

signals:
    void emitClickCheckbox(int index);
    void emitStateChange(int index, int state);

public slots:
    void clickCheckbox();
    void clickRadio();
    void slotStateChanged(int state);
    void selectChange(int index);
    void hidePopup() override;

protected:
    // In multi-select mode a click anywhere on a row ticks its box and keeps the list open.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowOfBox(QObject *box) const;

    QList<QComboboxCheckbox *> m_boxes;
    QImage *m_checkedImage = nullptr;
    QImage *m_uncheckedImage = nullptr;
    bool m_multi = true;
    // The row a press in multi-select mode landed on, until its release.
    QObject *m_pressedRow = nullptr;
};
