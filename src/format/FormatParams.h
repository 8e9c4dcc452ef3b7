// Entries of the shared value lists: bit-rate presets, sample-rate sets, codecs, frame sizes,
// channel layouts and frame-rate sets. They are nodes only for their name and sort key.
#pragma once

#include "format/QFEBaseChunk.h"

#include <QVector>

namespace MEDIA_FORMAT {

class QMediaFormatsParam : public QFEBaseChunk {
public:
    QMediaFormatsParam();

    int low() const { return m_low; }
    void setLow(int value) { m_low = value; }
    int high() const { return m_high; }
    void setHigh(int value) { m_high = value; }
    int mid() const { return m_mid; }
    void setMid(int value) { m_mid = value; }
    QVector<int> &values() { return m_values; }
    const QVector<int> &values() const { return m_values; }

    // Sort the values ascending in place, then join them with "," / "\n".
    virtual QString valuesText();
    virtual QString valuesLines();
    // Replaces the values by the parts of text, split at "\n" (byLines) or ","; a part that is
    // empty or not a number reads as 0.
    virtual void setValues(const QString &text, bool byLines);

private:
    QString joinedValues(const QString &separator);

    int m_low = 0;
    int m_high = 0;
    int m_mid = 0;
    QVector<int> m_values;
};

// A codec known to the catalogue: name is its four-character tag ("AAC ").
// The display title is the record's title (setTitle/title).
class CodecParam : public QMediaFormatsParam {
public:
    QString valuesText() override { return title(); }
    QString valuesLines() override { return title(); }
    void assignNameAndTitle(const CodecParam &other);
};

struct FormatSize {
    int width = 0;
    int height = 0;

    QString toText(const QString &separator) const;
    // "WxH" with "*", "x" or "X" as separator (first found in that order); a text without one,
    // or starting with it, leaves the size unchanged.
    void parse(const QString &text);
};

class QResolutionsParam : public QMediaFormatsParam {
public:
    FormatSize &size() { return m_size; }
    const FormatSize &size() const { return m_size; }
    QMediaFormatsParam *bitRatePreset() const { return m_bitRatePreset; }
    void setBitRatePreset(QMediaFormatsParam *preset) { m_bitRatePreset = preset; }

    QString valuesText() override;
    QString valuesLines() override;
    virtual void setText(const QString &text);

private:
    FormatSize m_size;
    QMediaFormatsParam *m_bitRatePreset = nullptr;
};

class ChannelsParam : public QMediaFormatsParam {
public:
    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }
    QMediaFormatsParam *bitRatePreset() const { return m_bitRatePreset; }
    void setBitRatePreset(QMediaFormatsParam *preset) { m_bitRatePreset = preset; }

    QString valuesText() override { return QString::number(m_count); }
    QString valuesLines() override { return QString::number(m_count); }

private:
    int m_count = 0;
    QMediaFormatsParam *m_bitRatePreset = nullptr;
};

struct FrameRate {
    float value = 0;
    int fps = 0;
    int scale = 0;
};

class FrameRateParam : public QMediaFormatsParam {
public:
    QVector<FrameRate> &rates() { return m_rates; }
    const QVector<FrameRate> &rates() const { return m_rates; }

    // The rates in file order, 6 significant digits, joined with " ," / "\n".
    QString valuesText() override;
    QString valuesLines() override;

private:
    QString joinedRates(const QString &separator) const;

    QVector<FrameRate> m_rates;
};

} // namespace MEDIA_FORMAT
