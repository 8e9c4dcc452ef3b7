// A label for a text of several lines that keeps its lines at least a whole font height apart.
// Qt lays plain text out with the font's leading between the lines, and the Tahoma stand-in the
// skins are drawn in has a negative one: its lines stood a pixel closer than the font is high, so
// the descenders of one line touched the next. The text stays the plain text it was given.
#pragma once

#include <QLabel>

class QLVLineSpacedLabel : public QLabel {
    Q_OBJECT
public:
    explicit QLVLineSpacedLabel(QWidget *parent = nullptr);

    // From one line's top to the next: the font's line spacing, never less than its height.
    static int lineDistance(const QFontMetrics &metrics);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList lines() const;
    QSize textSize() const;
};
