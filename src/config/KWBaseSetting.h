// Base of the settings records, and the way a record moves its keys to and from the defaults
// file "VideoDefaultSetting.xml" in that file's text forms.
#pragma once

#include <QColor>
#include <QString>

class KWBaseSetting {
public:
    virtual ~KWBaseSetting() = default;
    virtual void setDefaults() { }
    virtual void saveToDefaultFile() { }
};

// Walks a record's keys in one direction: reading each key into its field (a missing or
// empty key gives the default) or writing each field into its key. A record lists its keys
// once and runs the list either way.
class DefaultFileKeys {
public:
    enum Direction { Load, Save };
    explicit DefaultFileKeys(Direction direction)
        : m_direction(direction)
    {
    }
    bool loading() const { return m_direction == Load; }

    void text(const char *section, const char *key, QString &field, const QString &defaultText);
    // "Y" or "N"; only "Y" reads as true.
    void boolean(const char *section, const char *key, bool &field, bool defaultValue);
    void integer(const char *section, const char *key, int &field, int defaultValue);
    // Read as an unsigned decimal number.
    void integer64(const char *section, const char *key, qint64 &field, qint64 defaultValue);
    // Six significant digits; a text that is not a number reads as 0.
    void real(const char *section, const char *key, double &field, double defaultValue);
    // "#rrggbb"; a text that is no colour reads as an invalid colour.
    void color(const char *section, const char *key, QColor &field, const QColor &defaultValue);

    static QString boolText(bool value) { return value ? QStringLiteral("Y") : QStringLiteral("N"); }
    static QString realText(double value) { return QString::number(value, 'g', 6); }

private:
    static QString read(const char *section, const char *key, const QString &defaultText);
    static void write(const char *section, const char *key, const QString &text);

    Direction m_direction;
};
