// An in-memory XML element tree that owns its children. Attributes are value leaves (named,
// childless, typed), the element's text is a child with an empty name, and every other child
// is a child element. Files are parsed and printed with TinyXML.
#pragma once

#include "app/base/SafeFile.h"
#include "config/QNodeValue.h"

#include <QList>
#include <QString>

class TiXmlElement;

class QXMLElement {
public:
    QXMLElement(const QString &name, const QNodeValue &value);
    // A deep copy; a copy of null is an unnamed element of kind 0 with no children.
    explicit QXMLElement(const QXMLElement *other);
    ~QXMLElement();

    QXMLElement(const QXMLElement &) = delete;
    QXMLElement &operator=(const QXMLElement &) = delete;

    static QXMLElement *create(const QString &name);
    static void release(QXMLElement *element);

    QString name() const;
    QNodeValue value() const;
    int childCount() const;
    QXMLElement *childAt(int index) const;
    int countChildren(const QString &name) const;
    QXMLElement *findChild(const QString &name) const;
    QXMLElement *findNthChild(const QString &name, int n) const;
    QNodeValue childValue(const QString &name) const;
    bool hasValueChild(const QString &name) const;
    bool isValueLeaf() const;
    static bool isValidName(const QString &name);
    // The text without the characters XML 1.0 cannot hold (control characters other than tab,
    // line feed and carriage return, U+FFFE, U+FFFF, unpaired surrogates): written as character
    // references they make the file unreadable to every strict parser.
    static QString xmlCharactersOnly(const QString &text);

    bool appendChild(QXMLElement *child, bool copy = false);
    QXMLElement *addChild(const QString &name, const QNodeValue &value);
    bool removeChildAt(int index);
    bool removeChild(QXMLElement *child, bool destroy = true);
    bool removeChildren(const QString &name, bool firstOnly = false);
    void clearChildren();

    // A new tree of the file's root element, owned by the caller; null when the file is
    // missing, empty, damaged or does not parse. damaged (when given) tells the last two from the
    // first two; the reason is in the log. See readDataFile for the checks and maxSize.
    static QXMLElement *loadFromFile(const QString &path, bool *damaged = nullptr, qint64 maxSize = kMaxDataFileSize);
    // Writes this element as the root of a new document (CR LF line ends, four spaces per
    // level) through a temporary file, so a failed write leaves the old file as it was.
    bool saveToFile(const QString &path) const;

private:
    static QXMLElement *fromTiXml(const TiXmlElement *source);
    void writeAttributes(TiXmlElement *target) const;
    void writeChildElements(TiXmlElement *target) const;

    QString m_name;
    QNodeValue m_value;
    QList<QXMLElement *> m_children;
};
