// Reading the catalogue's parsed element tree, in which attributes are value leaves and child
// elements are the other named children.
#pragma once

#include "config/QNodeValue.h"
#include "config/QXMLElement.h"

namespace MEDIA_FORMAT {

// The attribute's value; an empty text when the attribute is missing (or the element is null).
QNodeValue attribute(const QXMLElement *element, const char *name);
bool hasAttribute(const QXMLElement *element, const char *name);
// The first child element (not attribute) of that name, null when none.
QXMLElement *childElement(const QXMLElement *element, const char *name);

template <typename Visit> void forEachChildElement(const QXMLElement *element, const QString &name, Visit visit)
{
    if (!element)
        return;
    for (int i = 0; i < element->childCount(); ++i) {
        const QXMLElement *child = element->childAt(i);
        if (!child->isValueLeaf() && child->name() == name)
            visit(child);
    }
}

} // namespace MEDIA_FORMAT
