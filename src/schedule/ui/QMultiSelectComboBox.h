// The weekday picker of the task editor: a check-box drop-down of the seven days whose closed
// face shows the chosen days' short names ("Mon Fri"), "Never" or "Every Day", and whose
// weekday mask uses the task's bit order (bit 0 Sunday to bit 6 Saturday).
#pragma once

#include "ui/controls/QCheckboxCombobox.h"

#include <QMetaType>
#include <QString>

// The item data of one weekday row.
struct QCmbTaskRepaatItem {
    QString name;
    QString shortName;
    int bit = 0;
};

Q_DECLARE_METATYPE(QCmbTaskRepaatItem)

class QMultiSelectComboBox : public QCheckboxCombobox {
    Q_OBJECT
public:
    explicit QMultiSelectComboBox(QWidget *parent = nullptr);

    // The seven rows, Sunday first, with their texts translated.
    static QList<QCmbTaskRepaatItem> weekdayItems();
    // "Never" for 0, "Every Day" for all seven days, else the short names in week order joined
    // by one blank.
    static QString summaryText(int mask);

    int mask() const;
    void setMask(int mask);
    int checkedCount() const;
    // The closed face: only this summary, never an item's own text.
    void showText(const QString &text) override;
    QString shownText() const { return m_shown; }

signals:
    void emitSelectFinish();

public slots:
    virtual void updateText();
    void hidePopup() override;
    void OnStateChange(int index, int state);

private:
    QString m_shown;
};
