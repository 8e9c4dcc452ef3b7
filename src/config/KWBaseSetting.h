// Base of the settings records, and the way a record moves its keys to and from the defaults
// file "VideoDefaultSetting.xml" in that file's text forms.
#pragma once

#include <QColor>
#include <QString>
#include <QVector>
#include <functional>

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
    // Load appends a missing section to the file (and writes it back); Peek reads and leaves the
    // file as it is.
    enum Direction { Load, Peek, Save };
    explicit DefaultFileKeys(Direction direction)
        : m_direction(direction)
    {
    }
    bool loading() const { return m_direction != Save; }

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

    // The same, chosen by the field's type, for the record tables below.
    void exchange(const char *section, const char *key, QString &field, const QString &defaultValue)
    {
        text(section, key, field, defaultValue);
    }
    void exchange(const char *section, const char *key, bool &field, bool defaultValue)
    {
        boolean(section, key, field, defaultValue);
    }
    void exchange(const char *section, const char *key, int &field, int defaultValue)
    {
        integer(section, key, field, defaultValue);
    }
    void exchange(const char *section, const char *key, qint64 &field, qint64 defaultValue)
    {
        integer64(section, key, field, defaultValue);
    }
    void exchange(const char *section, const char *key, double &field, double defaultValue)
    {
        real(section, key, field, defaultValue);
    }
    void exchange(const char *section, const char *key, QColor &field, const QColor &defaultValue)
    {
        color(section, key, field, defaultValue);
    }

    static QString boolText(bool value) { return value ? QStringLiteral("Y") : QStringLiteral("N"); }
    static QString realText(double value) { return QString::number(value, 'g', 6); }

private:
    QString read(const char *section, const char *key, const QString &defaultText) const;
    static void write(const char *section, const char *key, const QString &text);

    Direction m_direction;
};

// One row of a record's table: a field, the value setDefaults gives it and, unless the defaults
// file does not hold it, the key it is kept under. Rows run in table order, so the order in which
// a load appends missing sections to the file is the table's.
template <typename Record> struct RecordKey {
    std::function<void(Record &)> reset;
    // Empty for a field the defaults file does not hold.
    std::function<void(Record &, DefaultFileKeys &)> exchange;
};

template <typename Record> using RecordKeys = QVector<RecordKey<Record>>;

// A field kept under section/key, whose default is also the value a missing or empty key reads as.
template <typename Record, typename T, typename Default>
RecordKey<Record> fileKey(const char *section, const char *key, T Record::*field, const Default &defaultValue)
{
    const T value = defaultValue;
    return { [field, value](Record &record) { record.*field = value; },
        [section, key, field, value](
            Record &record, DefaultFileKeys &keys) { keys.exchange(section, key, record.*field, value); } };
}

// A field of a block inside the record; its default is the one the block's own type gives.
template <typename Record, typename Block, typename T>
RecordKey<Record> fileKey(const char *section, const char *key, Block Record::*block, T Block::*field)
{
    const T value = Block().*field;
    return { [block, field, value](Record &record) { record.*block.*field = value; },
        [section, key, block, field, value](
            Record &record, DefaultFileKeys &keys) { keys.exchange(section, key, record.*block.*field, value); } };
}

// A field the defaults file does not hold: only its default.
template <typename Record, typename T, typename Default>
RecordKey<Record> defaultOnly(T Record::*field, const Default &defaultValue)
{
    const T value = defaultValue;
    return { [field, value](Record &record) { record.*field = value; }, nullptr };
}

template <typename Record> void resetRecord(Record &record, const RecordKeys<Record> &table)
{
    for (const RecordKey<Record> &row : table)
        row.reset(record);
}

template <typename Record>
void exchangeRecord(Record &record, const RecordKeys<Record> &table, DefaultFileKeys::Direction direction)
{
    DefaultFileKeys keys(direction);
    for (const RecordKey<Record> &row : table) {
        if (row.exchange)
            row.exchange(record, keys);
    }
}
