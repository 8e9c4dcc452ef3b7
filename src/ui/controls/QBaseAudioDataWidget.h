// Bars of stacked blocks, with a falling peak mark above each, that draw the sound of a playing
// file from the audio blocks the player hands over. Both widgets share one bar computation
// (AudioBars) and one drawing rule; they differ in how the style is set and what lies behind.
//
// An audio block is a 44-byte canonical WAVE header, whose 32-bit little-endian value at byte 40
// is the length of the sample data, followed by 16-bit little-endian magnitudes (0 to 65535).
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QVector>
#include <QWidget>

struct AudioWaveStyle {
    int barWidth = 1;
    int blockHeight = 1;
    int barGap = 0;
    int blockGap = 0;
    bool peakMarks = false;
    int peakGravity = 0; // a flag: peaks fall faster and faster instead of a pixel per block
    double cornerRadius = 0.0;
    QColor barColor { 255, 255, 255 };
    QColor peakColor { 255, 255, 255 };
    // QBaseAudioDataWidget only: 0 draws the background alone, 1 the bars too. QAudioDataWidget
    // always draws bars.
    int mode = 0;
};

// The bar values, peaks and geometry of one widget; pure, so a table can pin the arithmetic.
class AudioBars {
public:
    static constexpr int kHeaderSize = 44;
    static constexpr int kDataLengthOffset = 40;
    // Blocks sampled faster than this are shown only as far as this rate would reach.
    static constexpr int kDisplayRate = 16000;

    void setStyle(const AudioWaveStyle &style) { m_style = style; }
    const AudioWaveStyle &style() const { return m_style; }
    // Recomputes bar count and capacity for the widget's rectangle and zeroes every bar.
    void resize(const QRect &area);
    // Takes one block (null: no data); true when every bar read silence.
    bool setAudioData(const unsigned char *data, int sps);
    // How many samples of a block of that many bytes at that rate the bars cover.
    static quint32 usedSamples(quint32 dataBytes, int sps);
    void paint(QPainter *painter);

    int barCount() const { return m_barCount; }
    int capacity() const { return m_capacity; }
    bool fresh() const { return m_fresh; }
    const QVector<int> &values() const { return m_values; }
    const QVector<int> &peaks() const { return m_peaks; }
    int barHeight(int value) const;

private:
    void dropPeaks();

    AudioWaveStyle m_style;
    QRect m_area { 0, 0, 400, 100 };
    bool m_fresh = false;
    QVector<int> m_values;
    QVector<int> m_peaks;
    QVector<int> m_peakSpeeds;
    int m_barCount = 0;
    int m_capacity = 0;
};

// Bars in the style given at construction over a background picture.
class QAudioDataWidget : public QWidget {
    Q_OBJECT
public:
    QAudioDataWidget(QWidget *parent, const AudioWaveStyle &style);
    void setBackgroundImage(const QString &path);
    const AudioBars &bars() const { return m_bars; }

public slots:
    bool setAudioData(unsigned char *data, int sps);
    void refreshTimer() { }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AudioBars m_bars;
    QPixmap m_background;
    QColor m_backgroundColor { Qt::transparent };
};

// Bars whose style is chosen later; until then (mode 0) only the background is drawn.
class QBaseAudioDataWidget : public QWidget {
    Q_OBJECT
public:
    explicit QBaseAudioDataWidget(QWidget *parent = nullptr);
    void setWaveStyle(const AudioWaveStyle &style);
    void setBackgroundImage(const QImage &image);
    void setBackgroundColor(const QColor &color);
    const AudioBars &bars() const { return m_bars; }

public slots:
    virtual bool setAudioData(unsigned char *data, int sps);
    void refreshTimer() { }

protected:
    virtual void updateGeometryInfo();
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AudioBars m_bars;
    QImage m_background;
    QColor m_backgroundColor { Qt::transparent };
};
