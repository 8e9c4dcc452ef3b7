/*
 * Keeps every value as raw bytes under its key, numbers in the machine's own byte order and
 * strings as given. The type is not recorded, so a value should be read with the getter that
 * matches its setter. Setting a key again replaces its bytes and their length.
 */
#include "ui/itemdata/QDataStorage.h"

#include <cstring>

template <typename T> void QDataStorage::setRaw(const QByteArray &key, const T &value)
{
    m_values[key] = QByteArray(reinterpret_cast<const char *>(&value), int(sizeof(T)));
}

template <typename T> T QDataStorage::getRaw(const QByteArray &key) const
{
    const auto it = m_values.find(key);
    // Zeroed first, so a missing key reads as 0. On a little-endian machine an int of -1 read as
    // 64 bits gives 4294967295, as the sign is not extended.
    T value {};
    if (it == m_values.end())
        return value;
    // A value written by a narrower setter fills only its leading bytes; the rest stay zero.
    memcpy(&value, it->second.constData(), qMin(sizeof(T), size_t(it->second.size())));
    return value;
}

void QDataStorage::setString(const QByteArray &key, const QByteArray &text)
{
    m_values[key] = text;
}
void QDataStorage::setInt(const QByteArray &key, qint32 value)
{
    setRaw(key, value);
}
void QDataStorage::setInt64(const QByteArray &key, qint64 value)
{
    setRaw(key, value);
}
void QDataStorage::setBool(const QByteArray &key, bool value)
{
    // Stored as exactly one byte, which getBool() reads back.
    setRaw(key, quint8(value ? 1 : 0));
}
void QDataStorage::setDouble(const QByteArray &key, double value)
{
    setRaw(key, value);
}

QByteArray QDataStorage::getString(const QByteArray &key) const
{
    const auto it = m_values.find(key);
    // A missing key and an empty text both come back empty.
    return it == m_values.end() ? QByteArray() : it->second;
}

qint32 QDataStorage::getInt(const QByteArray &key) const
{
    return getRaw<qint32>(key);
}
qint64 QDataStorage::getInt64(const QByteArray &key) const
{
    return getRaw<qint64>(key);
}
bool QDataStorage::getBool(const QByteArray &key) const
{
    return getRaw<quint8>(key) != 0;
}
double QDataStorage::getDouble(const QByteArray &key) const
{
    return getRaw<double>(key);
}
