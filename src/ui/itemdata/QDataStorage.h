// An open property store: values of five types kept as bytes under byte-string keys, read back
// with the getter of the type they were written with.
#pragma once

#include <QByteArray>
#include <map>

class QDataStorage {
public:
    virtual ~QDataStorage() = default;

    virtual void setString(const QByteArray &key, const QByteArray &text);
    virtual void setInt(const QByteArray &key, qint32 value);
    virtual void setInt64(const QByteArray &key, qint64 value);
    virtual void setBool(const QByteArray &key, bool value);
    virtual void setDouble(const QByteArray &key, double value);
    virtual QByteArray getString(const QByteArray &key) const;
    virtual qint32 getInt(const QByteArray &key) const;
    virtual qint64 getInt64(const QByteArray &key) const;
    virtual bool getBool(const QByteArray &key) const;
    virtual double getDouble(const QByteArray &key) const;

    bool contains(const QByteArray &key) const { return m_values.count(key) != 0; }

private:
    template <typename T> void setRaw(const QByteArray &key, const T &value);
    template <typename T> T getRaw(const QByteArray &key) const;

    // Ordered by plain byte comparison of the keys.
    std::map<QByteArray, QByteArray> m_values;
};
