/*
 * Moves single values between record fields and the text of the defaults file. Each typed function
 * either parses what read returns into the field or formats the field for write, depending on the
 * direction. Defaults are turned into text too, so a default and a stored value go through the
 * same parsing.
 */
#include "config/KWBaseSetting.h"

#include "config/DefaultSettingStore.h"

QString DefaultFileKeys::read(const char *section, const char *key, const QString &defaultText) const
{
    if (m_direction == Peek)
        return readDefaultSettingValue(QString::fromLatin1(section), QString::fromLatin1(key), defaultText);
    return readSettingValue(QString::fromLatin1(section), QString::fromLatin1(key), defaultText);
}

void DefaultFileKeys::write(const char *section, const char *key, const QString &text)
{
    writeSettingValue(QString::fromLatin1(section), QString::fromLatin1(key), text);
}

void DefaultFileKeys::text(const char *section, const char *key, QString &field, const QString &defaultText)
{
    if (loading())
        field = read(section, key, defaultText);
    else
        write(section, key, field);
}

void DefaultFileKeys::boolean(const char *section, const char *key, bool &field, bool defaultValue)
{
    // The comparison is exact: "y" or "true" reads as false.
    if (loading())
        field = read(section, key, boolText(defaultValue)) == QLatin1String("Y");
    else
        write(section, key, boolText(field));
}

void DefaultFileKeys::integer(const char *section, const char *key, int &field, int defaultValue)
{
    // Text that is not a number gives 0, not the default, which stands in only for a missing or
    // empty key.
    if (loading())
        field = read(section, key, QString::number(defaultValue)).toInt();
    else
        write(section, key, QString::number(field));
}

void DefaultFileKeys::integer64(const char *section, const char *key, qint64 &field, qint64 defaultValue)
{
    if (loading())
        field = qint64(read(section, key, QString::number(defaultValue)).toULongLong());
    else
        write(section, key, QString::number(field));
}

void DefaultFileKeys::real(const char *section, const char *key, double &field, double defaultValue)
{
    // The default is rounded as well: 0.1234567 passes through the text "0.123457" and arrives as
    // that.
    if (loading())
        field = read(section, key, realText(defaultValue)).toDouble();
    else
        write(section, key, realText(field));
}

void DefaultFileKeys::color(const char *section, const char *key, QColor &field, const QColor &defaultValue)
{
    // QColor(252, 202, 0) travels as "#fcca00". The form has no alpha, so a translucent colour
    // comes back opaque.
    if (loading())
        field.setNamedColor(read(section, key, defaultValue.name()));
    else
        write(section, key, field.name());
}
