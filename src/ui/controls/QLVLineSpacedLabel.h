// A label for a text of several lines whose lines never touch and are never cut. Qt lays plain
// text out with the font's leading between the lines and clips at the font's descent, and the
// Tahoma stand-in the skins are drawn in has a negative leading and glyphs that reach past its
// declared ascent and descent: its lines stood so close that the descenders of one met the next,
// and the last line's descenders fell outside the label. Here each line takes the room its ink
// needs, with clear rows between the lines. The text stays the plain text it was given.
#pragma once

#include <QLabel>

class QLVLineSpacedLabel : public QLabel {
    Q_OBJECT
public:
    // Rows of background kept between the ink of one line and the next.
    static constexpr int kClearRows = 2;

    explicit QLVLineSpacedLabel(QWidget *parent = nullptr);

    // How the lines stand: from the top of a line's box to its baseline, from the baseline to
    // the box's bottom, and from one line's top to the next (the font's line spacing, never less
    // than its height, nor less than the ink's height and the clear rows).
    struct LineBox {
        int above = 0;
        int below = 0;
        int distance = 0;
    };
    static LineBox lineBox(const QFontMetrics &metrics, const QStringList &lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList lines() const;
    QSize textSize() const;
};
