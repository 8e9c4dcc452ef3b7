// The recorder's small level meter: a column of equal segments whose lower ones light up in
// proportion to a value. Each segment is drawn from a picture, or as a plain coloured rectangle
// when a picture is missing.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QLumpProgress : public QWidget {
    Q_OBJECT
public:
    explicit QLumpProgress(QWidget *parent = nullptr);

    int percentValue() const;
    double value() const { return m_value; }
    void setSpacing(int spacing);
    // 2 (Qt::Vertical) draws the vertical meter every user asks for.
    void setOrientation(int orientation);
    // The unlit ("bottom") and lit ("top") segment pictures; an unreadable file leaves none.
    void setBottomImage(const QString &path);
    void setTopImage(const QString &path);

    // How many segments a meter of that height shows and how many of them a value lights.
    static int segmentCount(int height, int segmentLength, int spacing);
    static int litSegments(int height, int segmentLength, int spacing, double value);

public slots:
    void setValue(double vaule); // a fraction, 0.0 to 1.0
    void setValue(int vaule); // a percentage

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateSegmentSize();
    QRect segmentRect(int index) const;

    int m_orientation = 1;
    QColor m_unlitColor { 0, 0, 0 };
    QColor m_litColor { 255, 0, 0 };
    double m_value = 0.0;
    int m_spacing = 2;
    int m_segmentLength = 5;
    QImage m_unlitImage;
    QImage m_litImage;
};
