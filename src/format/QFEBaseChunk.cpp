/*
 * Keeps a tree of nodes in which a node deletes its children, except those marked as borrowed,
 * which belong to another node. Deletions go through deleteChild, which checks that mark.
 * assignBase shares a whole child list by marking its entries borrowed, so they must not be used
 * through the copy once their owner has deleted them. Name look-ups skip nodes of other platforms,
 * while indexes, counts and sort keys include them.
 */
#include "format/QFEBaseChunk.h"

#include <algorithm>

QFEBaseChunk::QFEBaseChunk(bool withMutex)
    : IBaseChunk(withMutex)
{
}

QFEBaseChunk::~QFEBaseChunk()
{
    clearChildren(true);
}

void QFEBaseChunk::setPlatform(const QString &text, bool recursive)
{
    if (!text.isEmpty())
        m_platform = text;
    if (!recursive)
        return;
    for (QFEBaseChunk *child : qAsConst(m_children))
        child->setPlatform(text, true);
}

bool QFEBaseChunk::isPlatformSupported() const
{
    // The catalogue's own word for this program's desktop builds is "Windows"; it applies here.
    return m_platform.isEmpty() || m_platform == QLatin1String("All") || m_platform == QLatin1String("Windows");
}

bool QFEBaseChunk::addChild(QFEBaseChunk *child, bool assignSortId)
{
    if (!child)
        return false;
    // The child is not taken out of a former parent's list; if that node still owned it, both
    // would delete it.
    child->m_parent = this;
    if (assignSortId)
        child->m_sortId = nextSortId();
    m_children.append(child);
    return true;
}

QFEBaseChunk *QFEBaseChunk::childAt(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

int QFEBaseChunk::childCount() const
{
    return m_children.size();
}

void QFEBaseChunk::deleteChild(QFEBaseChunk *child)
{
    // For a borrowed child only the mark is removed.
    if (!m_borrowed.remove(child))
        delete child;
}

void QFEBaseChunk::clearChildren(bool deleteThem)
{
    if (m_children.isEmpty())
        return;
    // The member list is emptied first, so code run by a child's destructor finds no deleted nodes
    // in it.
    const QList<QFEBaseChunk *> children = m_children;
    m_children.clear();
    if (deleteThem) {
        for (QFEBaseChunk *child : children)
            deleteChild(child);
    }
    // A mark left behind could match a later child at the same address, which would then never be
    // deleted.
    m_borrowed.clear();
}

bool QFEBaseChunk::removeChildAt(int index)
{
    if (index < 0 || index >= m_children.size())
        return false;
    deleteChild(m_children.takeAt(index));
    return true;
}

bool QFEBaseChunk::removeChild(QFEBaseChunk *child, bool deleteIt)
{
    if (!child || m_children.isEmpty() || !m_children.removeOne(child))
        return false;
    if (deleteIt)
        deleteChild(child);
    else
        m_borrowed.remove(child);
    return true;
}

int QFEBaseChunk::nextSortId() const
{
    if (m_children.isEmpty())
        return 1;
    // Gaps are not reused: ids 2 and 7 give 8.
    int largest = 0;
    for (const QFEBaseChunk *child : m_children)
        largest = std::max(largest, child->m_sortId);
    return largest + 1;
}

bool QFEBaseChunk::hasChildNamed(const QString &name) const
{
    return std::any_of(m_children.cbegin(), m_children.cend(),
        [&name](const QFEBaseChunk *child) { return child->isPlatformSupported() && child->name() == name; });
}

QFEBaseChunk *QFEBaseChunk::childByName(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (QFEBaseChunk *child : m_children) {
        if (child->isPlatformSupported() && child->name() == wanted)
            return child;
    }
    return nullptr;
}

QString QFEBaseChunk::uniqueChildName(const QString &base) const
{
    const QString effective = base.isEmpty() ? QStringLiteral("Custom Item") : base;
    if (!hasChildNamed(effective))
        return effective;
    // With "A" and "A_1" taken, the result for "A" is "A_2".
    for (int counter = 1;; ++counter) {
        const QString candidate = QStringLiteral("%1_%2").arg(effective).arg(counter);
        if (!hasChildNamed(candidate))
            return candidate;
    }
}

void QFEBaseChunk::assignBase(const QFEBaseChunk &other)
{
    if (&other == this)
        return;
    setName(other.name());
    m_sortId = other.m_sortId;
    m_icon = other.m_icon;
    m_enabled = other.m_enabled;
    // The copy gets the parent pointer without entering that parent's child list.
    m_parent = other.m_parent;
    m_platform = other.m_platform;
    clearChildren(true);
    m_children = other.m_children;
    for (QFEBaseChunk *child : qAsConst(m_children))
        m_borrowed.insert(child);
}
