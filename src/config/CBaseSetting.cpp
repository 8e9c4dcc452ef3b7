#include "config/CBaseSetting.h"

#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/QXMLElement.h"

#include <QDebug>
#include <QFileInfo>

namespace {

const QString kRootName = QStringLiteral("Root_Item");

// The element's text: its first child with an empty name.
const QXMLElement *textChild(const QXMLElement *element)
{
    return element ? element->findChild(QString()) : nullptr;
}

template <typename T> QList<QNodeValue> listValues(const void *address, SettingValueType type)
{
    QList<QNodeValue> values;
    for (const T &item : *static_cast<const QList<T> *>(address))
        values.append(CBaseSetting::valueOf(&item, type));
    return values;
}

template <typename T> bool appendConverted(void *address, SettingValueType type, const QNodeValue &value)
{
    T item {};
    if (!CBaseSetting::storeValue(&item, type, value))
        return false;
    static_cast<QList<T> *>(address)->append(item);
    return true;
}

} // namespace

CBaseSetting::~CBaseSetting() = default;

bool CBaseSetting::bind(const QString &section, const QString &key, SettingValueType type, void *address)
{
    SettingBinding binding;
    binding.section = section;
    binding.key = key;
    binding.address = address;
    binding.type = type;
    return addBinding(binding);
}

bool CBaseSetting::addBinding(const SettingBinding &binding)
{
    for (SettingBinding &existing : m_bindings) {
        if (existing.section != binding.section || existing.key != binding.key)
            continue;
        if (existing.address == binding.address) {
            qDebug() << "Bind twice";
            return false;
        }
        if (!existing.address) {
            const SettingValueType type = existing.type;
            existing = binding;
            existing.type = type;
            return true;
        }
        qDebug() << "Bind different";
        return false;
    }
    m_bindings.append(binding);
    return true;
}

const QVector<SettingBinding> &CBaseSetting::bindings() const
{
    return m_bindings;
}

bool CBaseSetting::load(const QString &path)
{
    if (path.isEmpty())
        return false;
    QXMLElement *root = QXMLElement::loadFromFile(path);
    if (!root) {
        const QFileInfo info(path);
        if (info.isFile() && info.size() > 0 && info.isReadable()) {
            writeLog("[UI] Settings file %s does not parse; its keys keep their defaults", path.toUtf8().constData());
            keepDamagedFile(path);
        }
        return false;
    }
    readBindings(root);
    QXMLElement::release(root);
    return true;
}

bool CBaseSetting::save(const QString &path) const
{
    if (path.isEmpty())
        return false;
    QXMLElement *root = QXMLElement::create(kRootName);
    writeBindings(root);
    const bool written = root->saveToFile(path);
    QXMLElement::release(root);
    return written;
}

void CBaseSetting::readBindings(const QXMLElement *root)
{
    for (const SettingBinding &binding : qAsConst(m_bindings)) {
        if (binding.isRecordList())
            readStructList(binding, root);
        else if (binding.isList())
            readList(binding, root);
        else
            readValue(binding, root);
    }
}

void CBaseSetting::writeBindings(QXMLElement *root) const
{
    for (const SettingBinding &binding : m_bindings) {
        if (binding.isRecordList()) {
            const int count = binding.recordCount();
            for (int i = 0; i < count; ++i)
                writeStructField(binding, root, valueOf(binding.fieldAt(i), binding.itemType()));
        } else if (binding.isList()) {
            writeList(binding, root);
        } else {
            writeValue(binding, root);
        }
    }
}

bool CBaseSetting::readValue(const SettingBinding &binding, const QXMLElement *root)
{
    const QXMLElement *section = root ? root->findChild(binding.section) : nullptr;
    const QXMLElement *key = section ? section->findChild(binding.key) : nullptr;
    const QXMLElement *text = textChild(key);
    if (!text)
        return false;
    return storeValue(binding.address, binding.type, text->value());
}

bool CBaseSetting::readList(const SettingBinding &binding, const QXMLElement *root)
{
    const QXMLElement *section = root ? root->findChild(binding.section) : nullptr;
    if (!section || !binding.address)
        return false;
    const int count = section->countChildren(binding.key);
    for (int i = 0; i < count; ++i) {
        // Items are added after what the list already holds.
        if (const QXMLElement *text = textChild(section->findNthChild(binding.key, i)))
            appendListItem(binding.address, binding.itemType(), text->value());
    }
    return true;
}

bool CBaseSetting::readStructList(const SettingBinding &binding, const QXMLElement *root)
{
    if (!root || !binding.address)
        return false;
    const int count = root->countChildren(binding.section);
    if (binding.filler && binding.recordCount() == 0)
        binding.filler(binding.address, count);
    const int available = qMin(count, binding.recordCount());
    for (int i = 0; i < available; ++i) {
        const QXMLElement *section = root->findNthChild(binding.section, i);
        if (const QXMLElement *text = textChild(section ? section->findChild(binding.key) : nullptr))
            storeValue(binding.fieldAt(i), binding.itemType(), text->value());
    }
    return true;
}

void CBaseSetting::writeValue(const SettingBinding &binding, QXMLElement *root) const
{
    QXMLElement *section = root->findChild(binding.section);
    if (!section)
        section = root->addChild(binding.section, QNodeValue(NodeValueNone));
    QXMLElement *key = section->findChild(binding.key);
    if (!key)
        key = section->addChild(binding.key, QNodeValue(NodeValueNone));
    setElementText(key, valueOf(binding.address, binding.type));
}

void CBaseSetting::writeList(const SettingBinding &binding, QXMLElement *root) const
{
    QXMLElement *section = root->findChild(binding.section);
    if (section)
        removeAllChildren(section, binding.key);
    else
        section = root->addChild(binding.section, QNodeValue(NodeValueNone));
    const QList<QNodeValue> values = listToValues(binding.address, binding.itemType());
    for (const QNodeValue &value : values)
        setElementText(section->addChild(binding.key, QNodeValue(NodeValueNone)), value);
}

void CBaseSetting::writeStructField(const SettingBinding &binding, QXMLElement *root, const QNodeValue &value) const
{
    // Each record is one section element: the field goes into the first one still without it.
    QXMLElement *section = nullptr;
    const int count = root->countChildren(binding.section);
    for (int i = 0; i < count && !section; ++i) {
        QXMLElement *candidate = root->findNthChild(binding.section, i);
        if (!candidate->findChild(binding.key))
            section = candidate;
    }
    if (!section)
        section = root->addChild(binding.section, QNodeValue(NodeValueNone));
    setElementText(section->addChild(binding.key, QNodeValue(NodeValueNone)), value);
}

bool CBaseSetting::storeValue(void *address, SettingValueType type, const QNodeValue &value)
{
    if (!address)
        return false;
    switch (type) {
    case SettingBool:
        *static_cast<bool *>(address) = value.toBool();
        return true;
    case SettingChar: {
        const int number = value.toInt();
        if (number < -128 || number > 127)
            qDebug() << "Warning: char overflow";
        *static_cast<qint8 *>(address) = qint8(number);
        return true;
    }
    case SettingShort: {
        const int number = value.toInt();
        if (number < -32768 || number > 32767)
            qDebug() << "Warning: short overflow";
        *static_cast<qint16 *>(address) = qint16(number);
        return true;
    }
    case SettingInt:
        *static_cast<int *>(address) = value.toInt();
        return true;
    case SettingInt64:
        *static_cast<qint64 *>(address) = value.toLongLong();
        return true;
    case SettingFloat:
        *static_cast<float *>(address) = value.toFloat();
        return true;
    case SettingDouble:
        *static_cast<double *>(address) = value.toDouble();
        return true;
    case SettingString:
        *static_cast<QString *>(address) = value.toString();
        return true;
    case SettingPoint:
        *static_cast<QPoint *>(address) = value.toPoint();
        return true;
    case SettingSize:
        *static_cast<QSize *>(address) = value.toSize();
        return true;
    case SettingRect:
        *static_cast<QRect *>(address) = value.toRect();
        return true;
    case SettingColor:
        *static_cast<QColor *>(address) = value.toColor();
        return true;
    default:
        return false;
    }
}

QNodeValue CBaseSetting::valueOf(const void *address, SettingValueType type)
{
    if (!address)
        return QNodeValue(NodeValueNone);
    switch (type) {
    case SettingBool:
        return QNodeValue(*static_cast<const bool *>(address));
    case SettingChar:
        return QNodeValue(int(*static_cast<const qint8 *>(address)));
    case SettingShort:
        return QNodeValue(int(*static_cast<const qint16 *>(address)));
    case SettingInt:
        return QNodeValue(*static_cast<const int *>(address));
    case SettingInt64:
        return QNodeValue(*static_cast<const qint64 *>(address));
    case SettingFloat:
        return QNodeValue(double(*static_cast<const float *>(address)));
    case SettingDouble:
        return QNodeValue(*static_cast<const double *>(address));
    case SettingString:
        return QNodeValue(*static_cast<const QString *>(address));
    case SettingPoint:
        return QNodeValue(*static_cast<const QPoint *>(address));
    case SettingSize:
        return QNodeValue(*static_cast<const QSize *>(address));
    case SettingRect:
        return QNodeValue(*static_cast<const QRect *>(address));
    case SettingColor:
        return QNodeValue(*static_cast<const QColor *>(address));
    default:
        return QNodeValue(NodeValueNone);
    }
}

QList<QNodeValue> CBaseSetting::listToValues(const void *address, SettingValueType type)
{
    if (!address)
        return {};
    switch (type) {
    case SettingBool:
        return listValues<bool>(address, type);
    case SettingChar:
        return listValues<qint8>(address, type);
    case SettingShort:
        return listValues<qint16>(address, type);
    case SettingInt:
        return listValues<int>(address, type);
    case SettingInt64:
        return listValues<qint64>(address, type);
    case SettingFloat:
        return listValues<float>(address, type);
    case SettingDouble:
        return listValues<double>(address, type);
    case SettingString:
        return listValues<QString>(address, type);
    case SettingPoint:
        return listValues<QPoint>(address, type);
    case SettingSize:
        return listValues<QSize>(address, type);
    case SettingRect:
        return listValues<QRect>(address, type);
    case SettingColor:
        return listValues<QColor>(address, type);
    default:
        return {};
    }
}

bool CBaseSetting::appendListItem(void *address, SettingValueType type, const QNodeValue &value)
{
    switch (type) {
    case SettingBool:
        return appendConverted<bool>(address, type, value);
    case SettingChar:
        return appendConverted<qint8>(address, type, value);
    case SettingShort:
        return appendConverted<qint16>(address, type, value);
    case SettingInt:
        return appendConverted<int>(address, type, value);
    case SettingInt64:
        return appendConverted<qint64>(address, type, value);
    case SettingFloat:
        return appendConverted<float>(address, type, value);
    case SettingDouble:
        return appendConverted<double>(address, type, value);
    case SettingString:
        return appendConverted<QString>(address, type, value);
    case SettingPoint:
        return appendConverted<QPoint>(address, type, value);
    case SettingSize:
        return appendConverted<QSize>(address, type, value);
    case SettingRect:
        return appendConverted<QRect>(address, type, value);
    case SettingColor:
        return appendConverted<QColor>(address, type, value);
    default:
        return false;
    }
}

void CBaseSetting::setElementText(QXMLElement *element, const QNodeValue &value)
{
    element->removeChildren(QString(), true);
    element->addChild(QString(), value);
}

bool CBaseSetting::removeAllChildren(QXMLElement *element, const QString &name)
{
    if (!element || name.isEmpty())
        return false;
    return element->removeChildren(name, false);
}

QBaseAppConfigure::~QBaseAppConfigure() = default;
