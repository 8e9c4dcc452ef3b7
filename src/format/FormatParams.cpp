/*
 * Turns the entries of the value lists into text and reads integer sets and frame sizes back from
 * text. The integer and frame-rate sets each build both text forms with one helper that differs
 * only in the separator; a resolution gives its name with the size, or the size alone.
 */
#include "format/FormatParams.h"

#include <QStringList>
#include <algorithm>

namespace MEDIA_FORMAT {

QMediaFormatsParam::QMediaFormatsParam()
    : QFEBaseChunk(false)
{
}

QString QMediaFormatsParam::joinedValues(const QString &separator)
{
    std::sort(m_values.begin(), m_values.end());
    QStringList parts;
    parts.reserve(m_values.size());
    for (const int value : qAsConst(m_values))
        parts.append(QString::number(value));
    return parts.join(separator);
}

QString QMediaFormatsParam::valuesText()
{
    return joinedValues(QStringLiteral(","));
}

QString QMediaFormatsParam::valuesLines()
{
    return joinedValues(QStringLiteral("\n"));
}

void QMediaFormatsParam::setValues(const QString &text, bool byLines)
{
    m_values.clear();
    // Empty parts are kept: "128,,192" gives 128, 0, 192, and an empty text gives the single value
    // 0.
    const QStringList parts = text.split(byLines ? QLatin1Char('\n') : QLatin1Char(','));
    for (const QString &part : parts)
        m_values.append(part.toInt());
}

void CodecParam::assignNameAndTitle(const CodecParam &other)
{
    setName(other.name());
    setTitle(other.title());
}

QString FormatSize::toText(const QString &separator) const
{
    return QStringLiteral("%1%2%3").arg(width).arg(separator).arg(height);
}

void FormatSize::parse(const QString &text)
{
    QString separator;
    // The order of the candidates decides, not their place in the text: "10x20*30" splits at "*".
    for (const char *candidate : { "*", "x", "X" }) {
        if (text.contains(QLatin1String(candidate))) {
            separator = QLatin1String(candidate);
            break;
        }
    }
    if (separator.isEmpty())
        return;
    const int at = text.indexOf(separator);
    if (at == 0)
        return;
    // For "1920x1080" at is 4, which gives 1920 and 1080; a part that is not a number gives 0.
    width = text.left(at).toInt();
    height = text.mid(at + separator.size()).toInt();
}

QString QResolutionsParam::valuesText()
{
    return QStringLiteral("%1:%2*%3").arg(name()).arg(m_size.width).arg(m_size.height);
}

QString QResolutionsParam::valuesLines()
{
    return m_size.toText(QStringLiteral("*"));
}

void QResolutionsParam::setText(const QString &text)
{
    m_size.parse(text);
}

QString FrameRateParam::joinedRates(const QString &separator) const
{
    QStringList parts;
    parts.reserve(m_rates.size());
    // Six digits hide the rounding of the float: 29.97 stored as float still prints as "29.97".
    for (const FrameRate &rate : m_rates)
        parts.append(QString::number(double(rate.value), 'g', 6));
    return parts.join(separator);
}

QString FrameRateParam::valuesText()
{
    return joinedRates(QStringLiteral(" ,"));
}

QString FrameRateParam::valuesLines()
{
    return joinedRates(QStringLiteral("\n"));
}

} // namespace MEDIA_FORMAT
