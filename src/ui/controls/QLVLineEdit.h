// Skinned single-line edit; its frame image shows through a transparent line edit.
#pragma once

#include "ui/controls/QLVBaseRectImageDraw.h"

#include <QLineEdit>

class QLVLineEdit : public QLineEdit, public QLVBaseRectImageDraw {
    Q_OBJECT
public:
    // The Qt widget's names win over the skin's same-named ones.
    using QLineEdit::setText;
    using QLineEdit::text;
    using QWidget::hasFocus;

    explicit QLVLineEdit(QWidget *parent = nullptr);

    bool setFrameImage(const QString &path);
    // Digits only, at least one of them not 0 ("007" passes, "000" does not).
    void setPositiveNumberValidator();
    void setTextAlignment(int flags);
    void setEditPalette(const QPalette &palette);
    void setPlaceholderText(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
