// Binds named keys of sections to variables that live elsewhere and moves them, as a whole,
// between those variables and an XML file whose root is "Root_Item".
#pragma once

#include "config/QNodeValue.h"

#include <QList>
#include <QString>
#include <QVector>
#include <functional>

class QXMLElement;

// The type of a bound variable. With the list bit set, the variable is a QList of that type.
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

// Appends count default records to the list at the address; false for a count below one.
using SettingListFiller = bool (*)(void *list, int count);

// One bound key. For a field of a list of records, address is the list, fieldAt hands out the
// field inside the record at an index and recordCount the list's length.
struct SettingBinding {
    QString section;
    QString key;
    void *address = nullptr;
    SettingValueType type = SettingBool;
    SettingListFiller filler = nullptr;
    std::function<void *(int)> fieldAt;
    std::function<int()> recordCount;

    bool isList() const { return (type & SettingListBit) != 0; }
    bool isRecordList() const { return isList() && filler; }
    SettingValueType itemType() const { return SettingValueType(type & ~SettingListBit); }
};

class CBaseSetting {
public:
    virtual ~CBaseSetting();

    bool bind(const QString &section, const QString &key, SettingValueType type, void *address);

    // Binds one field of a list of records held by pointer; the first field bound sizes an
    // empty list through the filler when the file is read.
    template <typename Record, typename Field>
    bool bindListField(const QString &section, const QString &key, SettingValueType type, QList<Record *> *list,
        Field Record::*field, SettingListFiller filler = &fillRecordList<Record>)
    {
        return bindRecordField(section, key, type, list, filler,
            [list, field](int index) -> void * { return &(list->at(index)->*field); });
    }

    // The same for a list that holds its records by value; the filler appends records to it.
    template <typename Record, typename Field>
    bool bindListField(const QString &section, const QString &key, SettingValueType type, QList<Record> *list,
        Field Record::*field, SettingListFiller filler)
    {
        return bindRecordField(
            section, key, type, list, filler, [list, field](int index) -> void * { return &((*list)[index].*field); });
    }

    template <typename Record> static bool fillRecordList(void *list, int count)
    {
        if (count <= 0)
            return false;
        auto *records = static_cast<QList<Record *> *>(list);
        for (int i = 0; i < count; ++i)
            records->append(new Record);
        return true;
    }

    // False for an empty path or a file that gives no tree. A regular file that is not empty
    // but does not parse is kept aside as a ".bad" file, so the next save cannot overwrite it.
    bool load(const QString &path);
    // False for an empty path or when the file could not be written (the old file is kept).
    bool save(const QString &path) const;

    // Every binding read from, or written into, an element that stands where the file's root
    // would stand.
    void readBindings(const QXMLElement *root);
    void writeBindings(QXMLElement *root) const;

    bool readValue(const SettingBinding &binding, const QXMLElement *root);
    bool readList(const SettingBinding &binding, const QXMLElement *root);
    bool readStructList(const SettingBinding &binding, const QXMLElement *root);
    void writeValue(const SettingBinding &binding, QXMLElement *root) const;
    void writeList(const SettingBinding &binding, QXMLElement *root) const;
    void writeStructField(const SettingBinding &binding, QXMLElement *root, const QNodeValue &value) const;

    static bool storeValue(void *address, SettingValueType type, const QNodeValue &value);
    static QNodeValue valueOf(const void *address, SettingValueType type);
    static QList<QNodeValue> listToValues(const void *address, SettingValueType type);
    static void setElementText(QXMLElement *element, const QNodeValue &value);
    static bool removeAllChildren(QXMLElement *element, const QString &name);

    const QVector<SettingBinding> &bindings() const;

private:
    template <typename List>
    bool bindRecordField(const QString &section, const QString &key, SettingValueType type, List *list,
        SettingListFiller filler, std::function<void *(int)> fieldAt)
    {
        SettingBinding binding;
        binding.section = section;
        binding.key = key;
        binding.address = list;
        binding.type = settingListOf(type);
        binding.filler = filler;
        binding.fieldAt = std::move(fieldAt);
        binding.recordCount = [list] { return list->size(); };
        return addBinding(binding);
    }
    bool addBinding(const SettingBinding &binding);
    static bool appendListItem(void *address, SettingValueType type, const QNodeValue &value);

    QVector<SettingBinding> m_bindings;
};

// The base of an application settings object: a file path and its bindings.
class QBaseAppConfigure {
public:
    virtual ~QBaseAppConfigure();
    virtual bool load() = 0;
    virtual bool save() = 0;
    virtual void setDefaults() = 0;
    virtual void registerKeys() = 0;

    QString filePath() const { return m_filePath; }

protected:
    QString m_filePath;
    CBaseSetting m_setting;
};
