/*
 * Carries settings between bound variables and an XML tree of root, sections, keys and text.
 * Bindings are registered first; load then parses a file and stores what it finds through them,
 * and save builds a new tree from them and writes it. A binding is a single value, a list (one key
 * repeated within a section) or one field of a record list (the section itself repeated), and each
 * shape has its own reader and writer. Reading leaves a variable alone when its element is absent,
 * so defaults must be in place before load.
 */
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
    // Null is passed through, so callers can chain lookups and test only the final result.
    return element ? element->findChild(QString()) : nullptr;
}

} // namespace

qint8 readSettingChar(const QNodeValue &node)
{
    const int number = node.toInt();
    // An out-of-range number is logged but still narrowed, not clamped: 200 comes back as -56.
    if (number < -128 || number > 127)
        qDebug() << "Warning: char overflow";
    return qint8(number);
}

qint16 readSettingShort(const QNodeValue &node)
{
    const int number = node.toInt();
    // As for the char, the value wraps after the warning: 40000 comes back as -25536.
    if (number < -32768 || number > 32767)
        qDebug() << "Warning: short overflow";
    return qint16(number);
}

CBaseSetting::~CBaseSetting() = default;

// A null address declares a key without a variable: load skips it, and a single value is saved as
// an empty element.
SettingBinding CBaseSetting::newBinding(
    const QString &section, const QString &key, SettingValueType type, const void *address)
{
    SettingBinding binding;
    binding.section = section;
    binding.key = key;
    binding.type = type;
    binding.address = address;
    return binding;
}

// Keeps one binding for each section and key pair. True means the binding was added or completed
// an earlier declaration; on false the list is unchanged.
bool CBaseSetting::addBinding(SettingBinding binding)
{
    for (SettingBinding &existing : m_bindings) {
        if (existing.section != binding.section || existing.key != binding.key)
            continue;
        // Declaring the same key twice without a variable also ends here, since both addresses are
        // null.
        if (existing.address == binding.address) {
            qDebug() << "Bind twice";
            return false;
        }
        // A declared key takes its variable only when the types agree, so the type it was
        // declared with stays the type of the binding.
        if (!existing.address && existing.type == binding.type) {
            // Replaced in place, so the key keeps its position and with it the order in which save
            // writes it.
            existing = std::move(binding);
            return true;
        }
        // Reached when the key already has another variable, when the types differ, or when a bare
        // declaration follows a real binding.
        qDebug() << "Bind different";
        return false;
    }
    m_bindings.append(std::move(binding));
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
    bool damaged = false;
    QXMLElement *root = QXMLElement::loadFromFile(path, &damaged);
    // The program writes its settings whole, never empty: an empty file lost them.
    const QFileInfo info(path);
    if (!root && info.isFile() && info.size() == 0)
        damaged = true;
    // No tree means a missing file as well as a damaged one; only the damaged one is logged and
    // moved aside. Either way the bound variables keep what they held.
    if (!root) {
        if (damaged) {
            // Settings are read before the log is open: the line waits for it, and standard
            // error has it at once, since the setting that switches logging on is reset too.
            writeWarning(QStringLiteral("[UI] Settings file %1 does not parse; its keys keep their defaults")
                             .arg(path)
                             .toUtf8()
                             .constData());
            m_damagedPath = path;
            // Stays empty when the file could not be moved, so m_damagedPath is what shows that
            // damage was found.
            m_damagedKeptAs = keepDamagedFile(path, EmptyFile::IsDamaged);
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
    // The tree starts empty instead of from the file on disk, so keys in the old file that have no
    // binding are not carried over.
    QXMLElement *root = QXMLElement::create(kRootName);
    writeBindings(root);
    const bool written = root->saveToFile(path);
    QXMLElement::release(root);
    return written;
}

void CBaseSetting::readBindings(const QXMLElement *root)
{
    for (const SettingBinding &binding : qAsConst(m_bindings)) {
        if (!binding.address)
            continue;
        if (binding.isRecordList())
            readRecordList(binding, root);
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
            // One binding covers one field, so this writes that field for all records, in index
            // order, before the next binding adds its own.
            const int count = binding.recordCount();
            for (int i = 0; i < count; ++i)
                writeRecordField(binding, root, binding.fieldValue(i));
        } else if (binding.isList()) {
            writeList(binding, root);
        } else {
            writeValue(binding, root);
        }
    }
}

void CBaseSetting::readValue(const SettingBinding &binding, const QXMLElement *root)
{
    const QXMLElement *section = root ? root->findChild(binding.section) : nullptr;
    const QXMLElement *key = section ? section->findChild(binding.key) : nullptr;
    // A missing section, key or text all end here with the variable untouched.
    if (const QXMLElement *text = textChild(key))
        binding.store(text->value());
}

void CBaseSetting::readList(const SettingBinding &binding, const QXMLElement *root)
{
    const QXMLElement *section = root ? root->findChild(binding.section) : nullptr;
    if (!section)
        return;
    // An element without text is skipped and holds no place, so later items move up. Because items
    // are appended, loading twice into the same list without clearing it would repeat them.
    const int count = section->countChildren(binding.key);
    for (int i = 0; i < count; ++i) {
        // Items are added after what the list already holds.
        if (const QXMLElement *text = textChild(section->findNthChild(binding.key, i)))
            binding.store(text->value());
    }
}

void CBaseSetting::readRecordList(const SettingBinding &binding, const QXMLElement *root)
{
    if (!root)
        return;
    const int count = root->countChildren(binding.section);
    // The first field binding that finds the list empty creates a record for each section; the
    // bindings of the other fields then find those records and fill them in.
    if (binding.recordCount() == 0)
        binding.addRecords(count);
    // A list that already holds records is not resized: with 3 records and 5 sections the last 2
    // sections are ignored, and with 2 sections the third record keeps its values.
    const int available = qMin(count, binding.recordCount());
    for (int i = 0; i < available; ++i) {
        const QXMLElement *section = root->findNthChild(binding.section, i);
        // A section lacking this field leaves that record's value as it was, and the index still
        // advances, so the fields of different records do not mix.
        if (const QXMLElement *text = textChild(section ? section->findChild(binding.key) : nullptr))
            binding.storeField(i, text->value());
    }
}

void CBaseSetting::writeValue(const SettingBinding &binding, QXMLElement *root) const
{
    // The section is looked up before it is created, so keys bound to the same section share one
    // element.
    QXMLElement *section = root->findChild(binding.section);
    if (!section)
        section = root->addChild(binding.section, QNodeValue(NodeValueNone));
    QXMLElement *key = section->findChild(binding.key);
    if (!key)
        key = section->addChild(binding.key, QNodeValue(NodeValueNone));
    // A key declared but never bound is written empty.
    setElementText(key, binding.address ? binding.value() : QNodeValue(NodeValueNone));
}

void CBaseSetting::writeList(const SettingBinding &binding, QXMLElement *root) const
{
    QXMLElement *section = root->findChild(binding.section);
    // Only elements of this key are removed, so other keys already written to the section survive.
    // An empty list leaves the section without the key.
    if (section)
        removeAllChildren(section, binding.key);
    else
        section = root->addChild(binding.section, QNodeValue(NodeValueNone));
    const QList<QNodeValue> values = binding.items();
    for (const QNodeValue &value : values)
        setElementText(section->addChild(binding.key, QNodeValue(NodeValueNone)), value);
}

void CBaseSetting::writeRecordField(const SettingBinding &binding, QXMLElement *root, const QNodeValue &value) const
{
    // Each record is one section element: the field goes into the first one still without it.
    QXMLElement *section = nullptr;
    // With fields A and B and two records, the A values create sections 1 and 2; the first B goes
    // into section 1, and the second finds B there and goes into section 2. This holds only while
    // every record writes every field, in the same record order.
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

void CBaseSetting::setElementText(QXMLElement *element, const QNodeValue &value)
{
    // The old text goes first, since readers take the first matching child and would otherwise
    // still find the previous value.
    element->removeChildren(QString(), true);
    element->addChild(QString(), value);
}

bool CBaseSetting::removeAllChildren(QXMLElement *element, const QString &name)
{
    // An empty name is refused because it denotes an element's text, not a key.
    if (!element || name.isEmpty())
        return false;
    return element->removeChildren(name, false);
}

QBaseAppConfigure::~QBaseAppConfigure() = default;
