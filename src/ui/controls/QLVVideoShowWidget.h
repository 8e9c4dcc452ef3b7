// The players' video surface: a native child X window that the media engine draws into.
// Qt never paints or clears it; whatever draws into it writes opaque alpha, since a child of a
// translucent window may get a 32-bit visual and would otherwise show through.
#pragma once

#include <QWidget>

class QLVVideoShowWidget : public QWidget {
    Q_OBJECT
public:
    explicit QLVVideoShowWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
