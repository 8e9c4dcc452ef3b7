/*
 * Turns numbers, flags, points, sizes, rectangles and colours into text and back. Each converting
 * constructor writes the text at once and tags it with a kind; the conversions parse that text
 * afresh and never look at the kind, so a number read from a file as a string converts like one
 * built from an int. Text that does not fit gives a fallback value, not an error.
 */
#include "config/QNodeValue.h"

#include <QStringList>
#include <climits>
#include <cstdlib>

QNodeValue::QNodeValue(NodeValueType type)
    : m_type(type)
{
}

QNodeValue::QNodeValue(int value)
    : m_text(QString::number(value))
    , m_type(NodeValueInt)
{
}

QNodeValue::QNodeValue(unsigned int value)
    : m_text(QString::number(value))
    , m_type(NodeValueUInt)
{
}

QNodeValue::QNodeValue(qint64 value)
    : m_text(QString::number(value))
    , m_type(NodeValueInt)
{
}

QNodeValue::QNodeValue(quint64 value)
    : m_text(QString::number(value))
    , m_type(NodeValueUInt)
{
}

// Six significant digits are kept: 1234567.0 is stored as "1.23457e+06" and reads back as 1234570.
QNodeValue::QNodeValue(double value)
    : m_text(QString::number(value, 'g', 6))
    , m_type(NodeValueFloat)
{
}

QNodeValue::QNodeValue(bool value)
    : m_text(value ? QStringLiteral("1") : QStringLiteral("0"))
    , m_type(NodeValueBool)
{
}

QNodeValue::QNodeValue(const QString &value)
    : m_text(value)
    , m_type(NodeValueString)
{
}

QNodeValue::QNodeValue(const char *utf8)
    : m_text(QString::fromUtf8(utf8))
    , m_type(NodeValueString)
{
}

QNodeValue::QNodeValue(const QPoint &value)
    : m_text(QStringLiteral("%1,%2").arg(value.x()).arg(value.y()))
    , m_type(NodeValuePoint)
{
}

QNodeValue::QNodeValue(const QSize &value)
    : m_text(QStringLiteral("%1,%2").arg(value.width()).arg(value.height()))
    , m_type(NodeValueSize)
{
}

QNodeValue::QNodeValue(const QRect &value)
    : m_text(QStringLiteral("%1,%2,%3,%4").arg(value.x()).arg(value.y()).arg(value.width()).arg(value.height()))
    , m_type(NodeValueRect)
{
}

// name() gives "#rrggbb" without alpha, so a half-transparent red is kept as "#ff0000" and reads
// back opaque.
QNodeValue::QNodeValue(const QColor &value)
    : m_text(value.name())
    , m_type(NodeValueColor)
{
}

void QNodeValue::assign(const QNodeValue &other)
{
    m_type = other.type();
    m_text = other.text();
}

int QNodeValue::toInt() const
{
    // Read as the C library's atoi does (leading digits count, "12abc" is 12), but clamped.
    const long value = std::strtol(m_text.toUtf8().constData(), nullptr, 10);
    // Where long is 32 bits strtol has already saturated; where it is wider these tests do it, so
    // "3000000000" gives 2147483647 on both.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

uint QNodeValue::toUInt() const
{
    return uint(toInt());
}

qint64 QNodeValue::toLongLong() const
{
    // Unlike toInt(), the whole text must be a number: "12abc" gives 0 here.
    return m_text.toLongLong(nullptr, 10);
}

quint64 QNodeValue::toULongLong() const
{
    return m_text.toULongLong(nullptr, 10);
}

float QNodeValue::toFloat() const
{
    return m_text.toFloat();
}

double QNodeValue::toDouble() const
{
    return m_text.toDouble();
}

bool QNodeValue::toBool() const
{
    // Whatever is not listed here counts as true, "no" and "00" included.
    return !(m_text.isEmpty() || m_text == QLatin1String("0")
        || m_text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

QString QNodeValue::toString() const
{
    return m_text;
}

QPoint QNodeValue::toPoint() const
{
    const QStringList parts = m_text.split(QLatin1Char(','));
    // Only the number of parts is checked; a part that is no number reads as 0, so "5,x" gives (5,
    // 0).
    if (parts.size() != 2)
        return QPoint(0, 0);
    return QPoint(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10));
}

QSize QNodeValue::toSize() const
{
    const QStringList parts = m_text.split(QLatin1Char(','));
    // Qt's invalid size, which keeps malformed text apart from a real "0,0".
    if (parts.size() != 2)
        return QSize(-1, -1);
    return QSize(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10));
}

QRect QNodeValue::toRect() const
{
    const QStringList parts = m_text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return QRect(0, 0, 0, 0);
    return QRect(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10), parts[2].toInt(nullptr, 10),
        parts[3].toInt(nullptr, 10));
}

QColor QNodeValue::toColor() const
{
    QColor color;
    // Text that Qt cannot read as a colour leaves the result invalid, which the caller can test
    // with isValid().
    color.setNamedColor(m_text);
    return color;
}

QString QNodeValue::text() const
{
    return m_text;
}

NodeValueType QNodeValue::type() const
{
    return m_type;
}

bool QNodeValue::isEmpty() const
{
    return m_text.isEmpty();
}

bool QNodeValue::isNull() const
{
    return m_text.isNull();
}

void QNodeValue::setType(NodeValueType type)
{
    m_type = type;
}
