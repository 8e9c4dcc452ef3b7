/*
 * Finds the first direct child of an element by name, where a leaf flag decides whether attributes
 * or child elements are searched; the public look-ups differ in that flag and in what they return
 * for a miss.
 */
#include "format/FormatXml.h"

namespace MEDIA_FORMAT {

namespace {

QXMLElement *findNamed(const QXMLElement *element, const char *name, bool leaf)
{
    if (!element)
        return nullptr;
    const QLatin1String wanted(name);
    for (int i = 0; i < element->childCount(); ++i) {
        QXMLElement *child = element->childAt(i);
        // An attribute and a child element may share a name, so the name alone would not be
        // enough.
        if (child->isValueLeaf() == leaf && child->name() == wanted)
            return child;
    }
    return nullptr;
}

} // namespace

QNodeValue attribute(const QXMLElement *element, const char *name)
{
    const QXMLElement *leaf = findNamed(element, name, true);
    return leaf ? leaf->value() : QNodeValue(QString());
}

bool hasAttribute(const QXMLElement *element, const char *name)
{
    return findNamed(element, name, true) != nullptr;
}

QXMLElement *childElement(const QXMLElement *element, const char *name)
{
    return findNamed(element, name, false);
}

} // namespace MEDIA_FORMAT
