// A node of the output-format trees (catalogue, custom and recent stores) and of the value lists:
// a keyed data record with a name, an icon, a sort key, a platform and owned children.
#pragma once

#include "ui/itemdata/IBaseChunk.h"

#include <QList>
#include <QSet>
#include <QString>

class QFEBaseChunk : public IBaseChunk {
public:
    explicit QFEBaseChunk(bool withMutex = false);
    // Deletes every child this node owns, with its whole subtree.
    ~QFEBaseChunk() override;

    QString icon() const { return m_icon; }
    void setIcon(const QString &icon) { m_icon = icon; }
    int sortId() const { return m_sortId; }
    void setSortId(int id) { m_sortId = id; }
    QFEBaseChunk *parentChunk() const { return m_parent; }
    // For a node that copied another's fields but hangs in no tree.
    void clearParent() { m_parent = nullptr; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    const QList<QFEBaseChunk *> &children() const { return m_children; }
    QString platform() const { return m_platform; }

    // Keeps a non-empty text; with recursive the whole subtree gets the call, also an empty text.
    void setPlatform(const QString &text, bool recursive);
    // Nodes meant for another platform stay in the tree but are skipped by name look-ups.
    bool isPlatformSupported() const;

    virtual bool addChild(QFEBaseChunk *child, bool assignSortId);
    virtual QFEBaseChunk *childAt(int index) const;
    virtual int childCount() const;
    virtual void clearChildren(bool deleteThem);
    virtual bool removeChildAt(int index);

    bool removeChild(QFEBaseChunk *child, bool deleteIt);
    int nextSortId() const;
    bool hasChildNamed(const QString &name) const;
    // Matches the name with its surrounding blanks removed.
    QFEBaseChunk *childByName(const QString &name) const;
    QString uniqueChildName(const QString &base) const;
    // Copies the base fields; the child list is shared with other, which keeps owning it.
    void assignBase(const QFEBaseChunk &other);

private:
    void deleteChild(QFEBaseChunk *child);

    QString m_icon;
    int m_sortId = 0;
    QFEBaseChunk *m_parent = nullptr;
    bool m_enabled = true;
    QList<QFEBaseChunk *> m_children;
    QString m_platform;
    // Children taken over by assignBase: listed here, deleted by the node they came from.
    QSet<QFEBaseChunk *> m_borrowed;
};
