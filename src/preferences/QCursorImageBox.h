// The Mouse page's image box of an effect picture.
#pragma once

#include "ui/controls/QLVComboBox.h"

#include <QImage>

// An image box: shows the chosen picture; a click opens the picker instead of a list.
class QCursorImageBox : public QLVComboBox {
    Q_OBJECT
public:
    using QLVComboBox::QLVComboBox;
    void showPopup() override { }
    void setPicture(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};
