/*
 * Keeps an XML document as a tree of named values and moves it to and from disk through TinyXML.
 * Attributes, text and child elements share one child list, and a node's shape tells them apart: a
 * named, childless node with a kind is an attribute, a nameless one with a value is text, and
 * other named nodes are elements. Loading parses the file's bytes and copies the result into such
 * a tree; saving builds a TinyXML document from the tree and writes its printed form in one go.
 * Each node owns its children and deletes them with itself.
 */
#include "config/QXMLElement.h"

#include "app/base/SafeFile.h"

#include <tinyxml.h>

namespace {

QString fromUtf8(const char *text)
{
    return QString::fromUtf8(text ? text : "");
}

} // namespace

QXMLElement::QXMLElement(const QString &name, const QNodeValue &value)
    : m_name(name)
    , m_value(value)
{
}

// Copies the whole subtree, so the two trees share no nodes. The copy gets the trimmed name, and a
// null source gives a nameless node without children.
QXMLElement::QXMLElement(const QXMLElement *other)
{
    if (!other)
        return;
    m_name = other->name();
    m_value = other->m_value;
    for (const QXMLElement *child : other->m_children)
        m_children.append(new QXMLElement(child));
}

QXMLElement::~QXMLElement()
{
    clearChildren();
}

QXMLElement *QXMLElement::create(const QString &name)
{
    return new QXMLElement(name, QNodeValue(NodeValueNone));
}

void QXMLElement::release(QXMLElement *element)
{
    delete element;
}

// Lookups trim the wanted name as well, so " width " finds "width"; case still counts.
QString QXMLElement::name() const
{
    return m_name.trimmed();
}

QNodeValue QXMLElement::value() const
{
    return m_value;
}

int QXMLElement::childCount() const
{
    return m_children.size();
}

QXMLElement *QXMLElement::childAt(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

int QXMLElement::countChildren(const QString &name) const
{
    const QString wanted = name.trimmed();
    int count = 0;
    for (const QXMLElement *child : m_children)
        if (child->name() == wanted)
            ++count;
    return count;
}

QXMLElement *QXMLElement::findChild(const QString &name) const
{
    return findNthChild(name, 0);
}

QXMLElement *QXMLElement::findNthChild(const QString &name, int n) const
{
    // There cannot be more matches than children, so a larger n needs no search.
    if (n < 0 || n >= m_children.size())
        return nullptr;
    const QString wanted = name.trimmed();
    for (QXMLElement *child : m_children)
        if (child->name() == wanted && n-- == 0)
            return child;
    return nullptr;
}

QNodeValue QXMLElement::childValue(const QString &name) const
{
    const QXMLElement *child = findChild(name);
    // A missing child gives a value of the string kind rather than an error; hasValueChild() tells
    // whether an attribute of that name is there.
    return child ? child->m_value : QNodeValue(QString(QLatin1String("")));
}

bool QXMLElement::hasValueChild(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (const QXMLElement *child : m_children)
        if (child->name() == wanted && child->isValueLeaf())
            return true;
    return false;
}

bool QXMLElement::isValueLeaf() const
{
    // An attribute that is given a child stops being one and is written as an element from then
    // on. An element's own value is not written; its text has to be a nameless child.
    return m_children.isEmpty() && !name().isEmpty() && m_value.type() != NodeValueNone;
}

bool QXMLElement::isValidName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (const QChar c : trimmed)
        if (c.isSpace())
            return false;
    // Names beginning with "xml" are reserved; only these three spellings are refused.
    for (const char *reserved : { "xml", "Xml", "XML" })
        if (trimmed.startsWith(QLatin1String(reserved)))
            return false;
    // Stricter than XML, which would also allow "_id": the first character must be a plain ASCII
    // letter.
    const QChar first = trimmed.at(0);
    return (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
        || (first >= QLatin1Char('a') && first <= QLatin1Char('z'));
}

bool QXMLElement::appendChild(QXMLElement *child, bool copy)
{
    if (!child)
        return false;
    // Without copy this node takes ownership, so the caller must neither delete the child nor
    // append it to a second parent, or it would be deleted twice.
    m_children.append(copy ? new QXMLElement(child) : child);
    return true;
}

QXMLElement *QXMLElement::addChild(const QString &name, const QNodeValue &value)
{
    auto *child = new QXMLElement(name, value);
    m_children.append(child);
    return child;
}

bool QXMLElement::removeChildAt(int index)
{
    if (index < 0 || index >= m_children.size())
        return false;
    delete m_children.takeAt(index);
    return true;
}

// Matches the pointer, not the name. With destroy false the caller becomes the owner; a child that
// is not in this list is left alone and gives false.
bool QXMLElement::removeChild(QXMLElement *child, bool destroy)
{
    const int index = m_children.indexOf(child);
    if (index < 0)
        return false;
    m_children.removeAt(index);
    if (destroy)
        delete child;
    return true;
}

bool QXMLElement::removeChildren(const QString &name, bool firstOnly)
{
    const QString wanted = name.trimmed();
    bool removed = false;
    for (int i = 0; i < m_children.size();) {
        if (m_children.at(i)->name() != wanted) {
            ++i;
            continue;
        }
        // i stays where it is, because the next child has just moved into this position.
        delete m_children.takeAt(i);
        removed = true;
        if (firstOnly)
            break;
    }
    return removed;
}

void QXMLElement::clearChildren()
{
    qDeleteAll(m_children);
    m_children.clear();
}

QXMLElement *QXMLElement::fromTiXml(const TiXmlElement *source)
{
    // Elements get the kind none and attributes the string kind; that difference lets an element
    // without children be written back as an element.
    QXMLElement *element = create(fromUtf8(source->Value()));
    for (const TiXmlAttribute *attribute = source->FirstAttribute(); attribute; attribute = attribute->Next())
        element->addChild(fromUtf8(attribute->Name()), QNodeValue(fromUtf8(attribute->Value())));
    // Only text that comes first is the element's text; text after a child element is dropped.
    const TiXmlNode *first = source->FirstChild();
    const TiXmlText *text = first ? first->ToText() : nullptr;
    if (text && text->Value() && *text->Value())
        element->addChild(QString(), QNodeValue(fromUtf8(text->Value())));
    for (const TiXmlElement *child = source->FirstChildElement(); child; child = child->NextSiblingElement())
        element->m_children.append(fromTiXml(child));
    return element;
}

QString QXMLElement::xmlCharactersOnly(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is kept whole and ++i steps over its second half. A lone half
        // falls through to the ranges below, which leave out 0xD800 to 0xDFFF.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept.append(c).append(text.at(++i));
            continue;
        }
        const ushort u = c.unicode();
        // The characters XML 1.0 permits: tab and both line end characters pass, while other
        // control characters such as 0x1 are dropped, since escaping them would not make them
        // legal.
        const bool allowed
            = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xD800) || (u > 0xDFFF && u < 0xFFFE);
        if (allowed)
            kept.append(c);
    }
    return kept;
}

// The caller owns the returned tree. A null result with damaged false means there was nothing to
// read or it could not be read, not that the content was bad.
QXMLElement *QXMLElement::loadFromFile(const QString &path, bool *damaged, qint64 maxSize)
{
    if (damaged)
        *damaged = false;
    QByteArray bytes;
    const DataFileRead read = readDataFile(path, bytes, maxSize);
    if (read != DataFileRead::Read) {
        if (damaged)
            *damaged = read == DataFileRead::Damaged;
        return nullptr;
    }
    // Line ends become LF as TinyXML's own file loading makes them; it then condenses white space.
    bytes.replace("\r\n", "\n");
    // Only after the pairs are replaced, or each "\r\n" would turn into two line feeds.
    bytes.replace('\r', '\n');
    TiXmlDocument document;
    document.Parse(bytes.constData(), nullptr, TIXML_DEFAULT_ENCODING);
    // After a parse error nothing is used, even if a root had already been read.
    const TiXmlElement *root = document.Error() ? nullptr : document.RootElement();
    if (!root) {
        // An empty file is no damage: it is where a file will be written.
        if (damaged)
            *damaged = !bytes.isEmpty();
        return nullptr;
    }
    return fromTiXml(root);
}

void QXMLElement::writeAttributes(TiXmlElement *target) const
{
    for (const QXMLElement *child : m_children) {
        if (child->isValueLeaf()) {
            // An attribute whose name is not valid is left out without failing the save.
            if (isValidName(child->name()))
                target->SetAttribute(
                    child->name().toUtf8().constData(), xmlCharactersOnly(child->m_value.text()).toUtf8().constData());
        } else if (child->name().isEmpty() && !child->m_value.isEmpty()) {
            target->LinkEndChild(new TiXmlText(xmlCharactersOnly(child->m_value.text()).toUtf8().constData()));
        }
    }
}

void QXMLElement::writeChildElements(TiXmlElement *target) const
{
    for (const QXMLElement *child : m_children) {
        if (child->isValueLeaf() || child->name().isEmpty() || !isValidName(child->name()))
            continue;
        auto *element = new TiXmlElement(child->name().toUtf8().constData());
        target->LinkEndChild(element);
        // Text is linked here, ahead of the child elements, because fromTiXml() takes an element's
        // text only from its first node.
        child->writeAttributes(element);
        child->writeChildElements(element);
    }
}

bool QXMLElement::saveToFile(const QString &path) const
{
    // A root must be an element: not an attribute, not a text.
    if (m_children.isEmpty() && (name().isEmpty() || m_value.type() != NodeValueNone))
        return false;
    // All checks come before the file is touched, so a tree that is refused leaves the old file as
    // it was.
    if (!isValidName(name()))
        return false;
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto *root = new TiXmlElement(name().toUtf8().constData());
    // Linking hands the node to the document, which deletes it; the same holds for every node
    // created while writing.
    document.LinkEndChild(root);
    writeAttributes(root);
    writeChildElements(root);

    // CR LF line ends, as the settings files have always been written.
    TiXmlPrinter printer;
    // The layout has to be set before Accept(), which does the printing.
    printer.SetIndent("    ");
    printer.SetLineBreak("\r\n");
    document.Accept(&printer);
    return writeFileAtomically(path, QByteArray(printer.CStr(), int(printer.Size())));
}
