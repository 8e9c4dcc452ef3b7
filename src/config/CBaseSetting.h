// Binds named keys of sections to variables that live elsewhere and moves them, as a whole,
// between those variables and an XML file whose root is "Root_Item".
#pragma once

#include "config/SettingValueType.h"

#include <QList>
#include <QString>
#include <QVector>
#include <functional>

class QXMLElement;

// Appends count default records to a list of records; false for a count below one.
template <typename List> using SettingListFiller = bool (*)(List &list, int count);

// One bound key. The bind templates make its operations for the variable's own type; a key
// declared before its variable has none yet.
struct SettingBinding {
    QString section;
    QString key;
    SettingValueType type = SettingBool;
    // The bound variable or list, only to tell bindings apart; null while the key is declared.
    const void *address = nullptr;

    // A single value: its text, and a text read into it. A plain list: each item's text, and a
    // text read appended as a new item.
    std::function<QNodeValue()> value;
    std::function<QList<QNodeValue>()> items;
    std::function<void(const QNodeValue &)> store;
    // A field of a list of records: how many records there are, records added to an empty
    // list, and the field of the record at an index.
    std::function<int()> recordCount;
    std::function<void(int)> addRecords;
    std::function<QNodeValue(int)> fieldValue;
    std::function<void(int, const QNodeValue &)> storeField;

    bool isList() const { return (type & SettingListBit) != 0; }
    bool isRecordList() const { return isList() && recordCount; }
    SettingValueType itemType() const { return SettingValueType(type & ~SettingListBit); }
};

class CBaseSetting {
public:
    virtual ~CBaseSetting();

    // Binds a single value, kept as the value type of its own C++ type (see SettingTypeOf).
    template <typename T> bool bind(const QString &section, const QString &key, T &variable)
    {
        static_assert(SettingTypeOf<T>::known, "a bound setting must have one of the types SettingTypeOf lists");
        T *field = &variable;
        SettingBinding binding = newBinding(section, key, SettingTypeOf<T>::type, field);
        binding.value = [field] { return SettingTypeOf<T>::write(*field); };
        binding.store = [field](const QNodeValue &node) { *field = SettingTypeOf<T>::read(node); };
        return addBinding(std::move(binding));
    }

    // Binds a plain list: one key element per item; items read are added after what it holds.
    template <typename T> bool bind(const QString &section, const QString &key, QList<T> &list)
    {
        static_assert(SettingTypeOf<T>::known, "a bound list must hold one of the types SettingTypeOf lists");
        QList<T> *items = &list;
        SettingBinding binding = newBinding(section, key, settingListOf(SettingTypeOf<T>::type), items);
        binding.items = [items] {
            QList<QNodeValue> values;
            for (const T &item : qAsConst(*items))
                values.append(SettingTypeOf<T>::write(item));
            return values;
        };
        binding.store = [items](const QNodeValue &node) { items->append(SettingTypeOf<T>::read(node)); };
        return addBinding(std::move(binding));
    }

    // Registers a key before its variable exists: the first variable of type T bound to it
    // later takes its place. Until then the key is written empty and read into nothing.
    template <typename T> bool declare(const QString &section, const QString &key)
    {
        static_assert(SettingTypeOf<T>::known, "a bound setting must have one of the types SettingTypeOf lists");
        return addBinding(newBinding(section, key, SettingTypeOf<T>::type, nullptr));
    }

    // Binds one field of a list of records held by pointer; the first field bound sizes an
    // empty list through the filler when the file is read.
    template <typename Record, typename Field>
    bool bindListField(const QString &section, const QString &key, QList<Record *> &list, Field Record::*field,
        SettingListFiller<QList<Record *>> filler = &fillRecordList<Record>)
    {
        QList<Record *> *records = &list;
        return bindRecordField<Field>(section, key, records, filler,
            [records, field](int index) -> Field & { return records->at(index)->*field; });
    }

    // The same for a list that holds its records by value; the filler appends records to it.
    template <typename Record, typename Field>
    bool bindListField(const QString &section, const QString &key, QList<Record> &list, Field Record::*field,
        SettingListFiller<QList<Record>> filler)
    {
        QList<Record> *records = &list;
        return bindRecordField<Field>(
            section, key, records, filler, [records, field](int index) -> Field & { return (*records)[index].*field; });
    }

    template <typename Record> static bool fillRecordList(QList<Record *> &list, int count)
    {
        if (count <= 0)
            return false;
        for (int i = 0; i < count; ++i)
            list.append(new Record);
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

    const QVector<SettingBinding> &bindings() const;

    // Set by a load that found the file damaged: the path it was read from, and where the damaged
    // file was kept aside (empty when it could not be moved). Stays until another load finds damage.
    QString damagedPath() const { return m_damagedPath; }
    QString damagedKeptAs() const { return m_damagedKeptAs; }

private:
    // fieldAt hands out the field of the record at an index.
    template <typename Field, typename List, typename FieldAt>
    bool bindRecordField(
        const QString &section, const QString &key, List *list, SettingListFiller<List> filler, FieldAt fieldAt)
    {
        static_assert(SettingTypeOf<Field>::known, "a bound field must have one of the types SettingTypeOf lists");
        SettingBinding binding = newBinding(section, key, settingListOf(SettingTypeOf<Field>::type), list);
        binding.recordCount = [list] { return list->size(); };
        binding.addRecords = [list, filler](int count) {
            if (filler)
                filler(*list, count);
        };
        binding.fieldValue = [fieldAt](int index) { return SettingTypeOf<Field>::write(fieldAt(index)); };
        binding.storeField
            = [fieldAt](int index, const QNodeValue &node) { fieldAt(index) = SettingTypeOf<Field>::read(node); };
        return addBinding(std::move(binding));
    }
    static SettingBinding newBinding(
        const QString &section, const QString &key, SettingValueType type, const void *address);
    bool addBinding(SettingBinding binding);

    void readValue(const SettingBinding &binding, const QXMLElement *root);
    void readList(const SettingBinding &binding, const QXMLElement *root);
    void readRecordList(const SettingBinding &binding, const QXMLElement *root);
    void writeValue(const SettingBinding &binding, QXMLElement *root) const;
    void writeList(const SettingBinding &binding, QXMLElement *root) const;
    void writeRecordField(const SettingBinding &binding, QXMLElement *root, const QNodeValue &value) const;
    static void setElementText(QXMLElement *element, const QNodeValue &value);
    static bool removeAllChildren(QXMLElement *element, const QString &name);

    QVector<SettingBinding> m_bindings;
    QString m_damagedPath;
    QString m_damagedKeptAs;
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
