// A typed value held as text: the unit every XML settings file is read and written in.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

enum NodeValueType : qint32 {
    NodeValueNone = 0,
    NodeValueInt = 1,
    NodeValueUInt = 2,
    NodeValueFloat = 3,
    NodeValueString = 4,
    NodeValueBool = 5,
    NodeValuePoint = 6,
    NodeValueSize = 7,
    NodeValueRect = 8,
    NodeValueColor = 9,
};

// The kind records how the text was made and whether a tree node is written as an element or
// an attribute; it restricts nothing: every conversion applies to every value and none fails.
class QNodeValue {
public:
    explicit QNodeValue(NodeValueType type = NodeValueNone);
    QNodeValue(int value);
    QNodeValue(unsigned int value);
    QNodeValue(qint64 value);
    QNodeValue(quint64 value);
    QNodeValue(double value);
    QNodeValue(bool value);
    QNodeValue(const QString &value);
    QNodeValue(const char *utf8);
    QNodeValue(const QPoint &value);
    QNodeValue(const QSize &value);
    QNodeValue(const QRect &value);
    QNodeValue(const QColor &value);

    void assign(const QNodeValue &other);

    int toInt() const;
    uint toUInt() const;
    qint64 toLongLong() const;
    quint64 toULongLong() const;
    float toFloat() const;
    double toDouble() const;
    bool toBool() const;
    QString toString() const;
    QPoint toPoint() const;
    QSize toSize() const;
    QRect toRect() const;
    QColor toColor() const;

    QString text() const;
    NodeValueType type() const;
    bool isEmpty() const;
    bool isNull() const;
    void setType(NodeValueType type);

private:
    QString m_text;
    NodeValueType m_type;
};
