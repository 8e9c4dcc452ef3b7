// The types a bound setting can have: the C++ type of each and its text in a settings file.
// The table is the only place a value type meets a C++ type, so a variable can only be bound
// as the type it is.
#pragma once

#include "config/QNodeValue.h"

// The type of a bound variable, as a binding reports it. With the list bit set, the variable
// is a QList of that type, or a field of a list of records.
enum SettingValueType : quint32 {
    SettingBool = 0,
    SettingChar = 1, // qint8
    SettingShort = 2, // qint16
    SettingInt = 3,
    SettingInt64 = 4, // qint64
    SettingFloat = 5,
    SettingDouble = 6,
    SettingString = 7,
    SettingPoint = 8,
    SettingSize = 9,
    SettingRect = 10,
    SettingColor = 11,
    SettingListBit = 0x80000000u,
};

constexpr SettingValueType settingListOf(SettingValueType type)
{
    return SettingValueType(type | SettingListBit);
}

// A number read into a narrower integer wraps as a cast does, with a debug warning past its range.
qint8 readSettingChar(const QNodeValue &node);
qint16 readSettingShort(const QNodeValue &node);

// SettingTypeOf<T>: the value type of a variable of type T, how it is written and how a text
// read from the file becomes one. Any other type has known == false and cannot be bound.
template <typename T> struct SettingTypeOf {
    static constexpr bool known = false;
};

template <SettingValueType Type> struct SettingTypeTag {
    static constexpr bool known = true;
    static constexpr SettingValueType type = Type;
};

template <> struct SettingTypeOf<bool> : SettingTypeTag<SettingBool> {
    static QNodeValue write(bool value) { return QNodeValue(value); }
    static bool read(const QNodeValue &node) { return node.toBool(); }
};

template <> struct SettingTypeOf<qint8> : SettingTypeTag<SettingChar> {
    static QNodeValue write(qint8 value) { return QNodeValue(int(value)); }
    static qint8 read(const QNodeValue &node) { return readSettingChar(node); }
};

template <> struct SettingTypeOf<qint16> : SettingTypeTag<SettingShort> {
    static QNodeValue write(qint16 value) { return QNodeValue(int(value)); }
    static qint16 read(const QNodeValue &node) { return readSettingShort(node); }
};

template <> struct SettingTypeOf<int> : SettingTypeTag<SettingInt> {
    static QNodeValue write(int value) { return QNodeValue(value); }
    static int read(const QNodeValue &node) { return node.toInt(); }
};

template <> struct SettingTypeOf<qint64> : SettingTypeTag<SettingInt64> {
    static QNodeValue write(qint64 value) { return QNodeValue(value); }
    static qint64 read(const QNodeValue &node) { return node.toLongLong(); }
};

template <> struct SettingTypeOf<float> : SettingTypeTag<SettingFloat> {
    static QNodeValue write(float value) { return QNodeValue(double(value)); }
    static float read(const QNodeValue &node) { return node.toFloat(); }
};

template <> struct SettingTypeOf<double> : SettingTypeTag<SettingDouble> {
    static QNodeValue write(double value) { return QNodeValue(value); }
    static double read(const QNodeValue &node) { return node.toDouble(); }
};

template <> struct SettingTypeOf<QString> : SettingTypeTag<SettingString> {
    static QNodeValue write(const QString &value) { return QNodeValue(value); }
    static QString read(const QNodeValue &node) { return node.toString(); }
};

template <> struct SettingTypeOf<QPoint> : SettingTypeTag<SettingPoint> {
    static QNodeValue write(const QPoint &value) { return QNodeValue(value); }
    static QPoint read(const QNodeValue &node) { return node.toPoint(); }
};

template <> struct SettingTypeOf<QSize> : SettingTypeTag<SettingSize> {
    static QNodeValue write(const QSize &value) { return QNodeValue(value); }
    static QSize read(const QNodeValue &node) { return node.toSize(); }
};

template <> struct SettingTypeOf<QRect> : SettingTypeTag<SettingRect> {
    static QNodeValue write(const QRect &value) { return QNodeValue(value); }
    static QRect read(const QNodeValue &node) { return node.toRect(); }
};

template <> struct SettingTypeOf<QColor> : SettingTypeTag<SettingColor> {
    static QNodeValue write(const QColor &value) { return QNodeValue(value); }
    static QColor read(const QNodeValue &node) { return node.toColor(); }
};
