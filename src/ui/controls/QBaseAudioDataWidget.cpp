/*
 * Turns blocks of audio magnitudes into columns of stacked blocks and paints them over a widget's
 * background. The widgets hand each audio block to AudioBars, which averages the samples per bar,
 * moves the peak marks and marks the result fresh; update() then schedules the paint that draws
 * it. Painting clears that mark, so a repaint without a new audio block shows the background
 * alone. Bar count and capacity come from style and area together, so resize() has to follow
 * setStyle() for a style to take full effect.
 */
#include "ui/controls/QBaseAudioDataWidget.h"

#include "ui/frame/ToolkitUtilities.h"

#include <QPainter>
#include <QtEndian>

void AudioBars::resize(const QRect &area)
{
    m_area = area;
    const int w = area.width(), h = area.height();
    const int barStep = m_style.barWidth + m_style.barGap;
    const int blockStep = m_style.blockHeight + m_style.blockGap;
    // n bars need n - 1 gaps, so one gap is added before dividing: 400 px with bars of 3 and gaps
    // of 1 gives 401 / 4 = 100 bars. A step of zero gives no bars instead of a division by zero.
    m_barCount = barStep > 0 ? qMax(0, (w + m_style.barGap) / barStep) : 0;
    m_capacity = blockStep > 0 ? qMax(0, (h + m_style.blockGap) / blockStep) : 0;
    m_values = QVector<int>(m_barCount, 0);
    m_peaks = m_style.peakMarks ? QVector<int>(m_barCount, 0) : QVector<int>();
    m_peakSpeeds = m_peaks;
}

quint32 AudioBars::usedSamples(quint32 dataBytes, int sps)
{
    // Two bytes make a sample. At a rate of 48000, 96000 bytes hold 48000 samples, of which the
    // first 16000 are used; 64 bits keep the product from overflowing.
    quint64 n = dataBytes / 2;
    if (sps >= kDisplayRate)
        n = n * kDisplayRate / quint64(sps);
    return quint32(n);
}

int AudioBars::barHeight(int value) const
{
    // Gaps lie between blocks, so the topmost one is taken off: 3 blocks of 4 px with gaps of 1
    // give 3 * 5 - 1 = 14.
    return value > 0 ? value * (m_style.blockHeight + m_style.blockGap) - m_style.blockGap : 0;
}

bool AudioBars::setAudioData(const unsigned char *data, int sps)
{
    if (!data) {
        m_fresh = false;
        m_peaks.fill(0);
        m_peakSpeeds.fill(0);
        return true;
    }
    const quint32 n = usedSamples(qFromLittleEndian<quint32>(data + kDataLengthOffset), sps);
    const unsigned char *samples = data + kHeaderSize;
    const int c = m_barCount;
    bool silence = true;
    for (int i = 0; i < c; ++i) {
        // Neighbouring bars share a boundary, so no sample is skipped or counted twice: 10 samples
        // over 4 bars split at 0, 2, 5, 7 and 10.
        const quint32 first = quint32(quint64(i) * n / quint64(c));
        const quint32 end = qMin(quint32(quint64(i + 1) * n / quint64(c)), n);
        // A bar over an empty range (more bars than samples, or an empty block) reads nothing:
        // there is no sample at its first position to stand in.
        quint32 v = 0;
        if (end > first) {
            quint64 sum = 0;
            for (quint32 s = first; s < end; ++s)
                sum += qFromLittleEndian<quint16>(samples + 2 * s);
            v = quint32(sum / (end - first));
        }
        if (v != 0)
            silence = false;
        // With no room for a block a bar stays empty; a raw average would ask for 65535 blocks.
        m_values[i] = m_capacity >= 1 ? int((quint64(m_capacity) * v) >> 16) : 0;
    }
    dropPeaks();
    m_fresh = true;
    return silence;
}

void AudioBars::dropPeaks()
{
    if (!m_style.peakMarks)
        return;
    for (int i = 0; i < m_peaks.size(); ++i) {
        int &peak = m_peaks[i];
        int &speed = m_peakSpeeds[i];
        if (peak > 0) {
            if (m_style.peakGravity) {
                // Squaring a growing speed makes the fall accelerate. Integer division first holds
                // the mark for two audio blocks, since 1 / 8 and 4 / 8 are 0, then drops it by 1,
                // 2 and 3 px.
                ++speed;
                peak -= speed * speed / 8;
            } else {
                peak -= 1;
            }
        }
        const int h = barHeight(m_values[i]);
        // A bar that rises past its mark carries it up and restarts the fall. As h is at least 0,
        // a mark that fell below zero is caught here too.
        if (peak < h) {
            peak = h;
            speed = 0;
        }
    }
}

void AudioBars::paint(QPainter *painter)
{
    if (!m_fresh)
        return;
    const int blockStep = m_style.blockHeight + m_style.blockGap;
    const int y2 = m_area.bottom();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_style.barColor);
    for (int b = 0; b < m_barCount; ++b) {
        const int x = b * (m_style.barWidth + m_style.barGap);
        for (int k = 0; k < m_values[b]; ++k) {
            const int bottom = y2 - k * blockStep;
            painter->drawPath(roundedRectPath(
                x, bottom - m_style.blockHeight, m_style.barWidth, m_style.blockHeight, m_style.cornerRadius));
        }
        // A style with peak marks set after the last resize has no peaks until the next one.
        if (m_style.peakMarks && b < m_peaks.size() && m_peaks[b] > 0)
            painter->fillRect(QRect(x, y2 - m_peaks[b] - 1, m_style.barWidth, 1), m_style.peakColor);
    }
    painter->restore();
    m_fresh = false;
}

QAudioDataWidget::QAudioDataWidget(QWidget *parent, const AudioWaveStyle &style)
    : QWidget(parent)
{
    m_bars.setStyle(style);
    m_bars.resize(QRect(0, 0, 400, 100));
}

void QAudioDataWidget::setBackgroundImage(const QString &path)
{
    m_background = QPixmap(path);
}

bool QAudioDataWidget::setAudioData(unsigned char *data, int sps)
{
    const bool silence = m_bars.setAudioData(data, sps);
    update();
    return silence;
}

void QAudioDataWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
    if (!m_background.isNull())
        painter.drawPixmap((width() - m_background.width()) / 2, (height() - m_background.height()) / 2, m_background);
    m_bars.paint(&painter);
}

void QAudioDataWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_bars.resize(rect());
}

void QAudioDataWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_bars.resize(rect());
}

QBaseAudioDataWidget::QBaseAudioDataWidget(QWidget *parent)
    : QWidget(parent)
{
    m_bars.resize(QRect(0, 0, 400, 100));
}

void QBaseAudioDataWidget::setWaveStyle(const AudioWaveStyle &style)
{
    m_bars.setStyle(style);
}

void QBaseAudioDataWidget::setBackgroundImage(const QImage &image)
{
    m_background = image;
}

void QBaseAudioDataWidget::setBackgroundColor(const QColor &color)
{
    if (color.isValid())
        m_backgroundColor = color;
}

bool QBaseAudioDataWidget::setAudioData(unsigned char *data, int sps)
{
    const bool silence = m_bars.setAudioData(data, sps);
    update();
    return silence;
}

void QBaseAudioDataWidget::updateGeometryInfo()
{
    m_bars.resize(rect());
}

void QBaseAudioDataWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
    if (!m_background.isNull()) {
        // Image size is in device pixels: 200 px at ratio 2 cover 100 logical px, so a 300 px
        // widget draws it at x = 100.
        const qreal ratio = m_background.devicePixelRatio();
        painter.drawImage(int((width() - m_background.width() / ratio) * 0.5),
            int((height() - m_background.height() / ratio) * 0.5), m_background);
    }
    if (m_bars.style().mode == 1)
        m_bars.paint(&painter);
}

void QBaseAudioDataWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateGeometryInfo();
}

void QBaseAudioDataWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateGeometryInfo();
}
