// The main screen's history button: a red dot at its top-right corner while the library has
// something new.
#pragma once

#include "ui/style/QLVBaseButton.h"

class QCountButtonEx : public QLVBaseButton {
    Q_OBJECT
public:
    explicit QCountButtonEx(QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 0;
};
