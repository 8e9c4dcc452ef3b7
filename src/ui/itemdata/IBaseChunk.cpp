/*
 * Implements a list row whose values live in two places: the check state and date go into the
 * inherited key store, the other fields are plain members. Column switches are bits of one mask,
 * and the display states of cell controls are created on first request. Setters only store; they
 * notify nobody and take no lock, even if the row has a mutex.
 */
#include "ui/itemdata/IBaseChunk.h"

namespace {
// These keys share the store with all other values of the row, so any other use of the same key
// overwrites the check state or date.
const QByteArray kCheckKey("Item_check_key");
const QByteArray kDateKey("CHUNK_DATE_KEY");
} // namespace

void CellControlStates::registerCellControl(const QObject *control, int kind)
{
    if (!control)
        return;
    auto state = std::make_unique<CellControlState>();
    state->kind = kind;
    // Registering a control again replaces its entry and destroys the old one, so pointers
    // obtained earlier from cellControlState() become invalid. The control serves only as a key
    // and is never dereferenced.
    m_states[control] = std::move(state);
}

CellControlState *CellControlStates::cellControlState(const QObject *control) const
{
    const auto it = m_states.find(control);
    return it == m_states.end() ? nullptr : it->second.get();
}

IBaseChunk::IBaseChunk(bool withMutex)
{
    if (withMutex)
        m_mutex = std::make_unique<std::mutex>();
    // A missing key would read as 0 as well; this makes the entry exist from the start.
    setInt(kCheckKey, 0);
}

IBaseChunk::~IBaseChunk() = default;

void IBaseChunk::setCheckState(int state)
{
    setInt(kCheckKey, state);
}
int IBaseChunk::checkState() const
{
    return getInt(kCheckKey);
}
void IBaseChunk::setCheckable(bool on)
{
    m_checkable = on;
}
bool IBaseChunk::isCheckable() const
{
    return m_checkable;
}
void IBaseChunk::setName(const QString &name)
{
    m_name = name;
}
QString IBaseChunk::name() const
{
    return m_name;
}
void IBaseChunk::setItemType(int type)
{
    m_itemType = type;
}
int IBaseChunk::itemType() const
{
    return m_itemType;
}
void IBaseChunk::setSubType(int type)
{
    m_subType = type;
}
int IBaseChunk::subType() const
{
    return m_subType;
}
void IBaseChunk::setDate(const QString &date)
{
    // Kept as UTF-8 text without any check of its format; date() gives an empty string until one
    // is set.
    setString(kDateKey, date.toUtf8());
}
QString IBaseChunk::date() const
{
    return QString::fromUtf8(getString(kDateKey));
}
void IBaseChunk::setUserText1(const QString &text)
{
    m_userText1 = text;
}
QString IBaseChunk::userText1() const
{
    return m_userText1;
}
void IBaseChunk::setUserText2(const QString &text)
{
    m_userText2 = text;
}
QString IBaseChunk::userText2() const
{
    return m_userText2;
}
void IBaseChunk::setSecondFlag(bool on)
{
    m_secondFlag = on;
}
bool IBaseChunk::secondFlag() const
{
    return m_secondFlag;
}
void IBaseChunk::setFilterKey(const QString &key)
{
    m_filterKey = key;
}
QString IBaseChunk::filterKey() const
{
    return m_filterKey;
}
void IBaseChunk::setUserText3(const QString &text)
{
    m_userText3 = text;
}
QString IBaseChunk::userText3() const
{
    return m_userText3;
}
void IBaseChunk::setImage(const QString &image)
{
    // Only the text is kept. Replacing it or destroying the row does not remove an in-memory image
    // from ChunkImageRegistry; that is left to whoever added it.
    m_image = image;
}
QString IBaseChunk::image() const
{
    return m_image;
}
void IBaseChunk::setUserText4(const QString &text)
{
    m_userText4 = text;
}
QString IBaseChunk::userText4() const
{
    return m_userText4;
}
void IBaseChunk::setUserInt(int value)
{
    m_userInt = value;
}
int IBaseChunk::userInt() const
{
    return m_userInt;
}
void IBaseChunk::setAttachedObject(void *object)
{
    // The row does not own the object and never deletes it, so the caller must keep it alive while
    // it is in use here.
    m_attachedObject = object;
}
void *IBaseChunk::attachedObject() const
{
    return m_attachedObject;
}
void IBaseChunk::setHighlighted(bool on)
{
    m_highlighted = on;
}
bool IBaseChunk::isHighlighted() const
{
    return m_highlighted;
}
void IBaseChunk::setUserNumber(double value)
{
    m_userNumber = value;
}
double IBaseChunk::userNumber() const
{
    return m_userNumber;
}
void IBaseChunk::setUserFlag(bool on)
{
    m_userFlag = on;
}
bool IBaseChunk::userFlag() const
{
    return m_userFlag;
}
void IBaseChunk::setTitle(const QString &title)
{
    m_title = title;
}
QString IBaseChunk::title() const
{
    return m_title;
}
void IBaseChunk::setSubImage(const QString &image)
{
    m_subImage = image;
}
QString IBaseChunk::subImage() const
{
    return m_subImage;
}

void IBaseChunk::clear()
{
    // Check state, date, images, user texts, flags and column mask keep their values, so a cleared
    // row is not the same as a new one.
    m_itemType = 0;
    m_subType = 0;
    m_reserved = 0;
    m_name.clear();
}

bool IBaseChunk::isValid() const
{
    return true;
}

bool IBaseChunk::isColumnEnabled(int column) const
{
    // The mask has 32 bits, and shifting by 32 or more, or by a negative count, is undefined.
    // Columns outside it count as enabled, and setColumnEnabled() ignores them.
    if (column < 0 || column >= 32)
        return true;
    return (m_columnMask >> column) & 1u;
}

void IBaseChunk::setColumnEnabled(int column, bool enabled)
{
    if (column < 0 || column >= 32)
        return;
    // Disabling column 3 turns 0xffffffff into 0xfffffff7, and shifting that right by 3 leaves a
    // lowest bit of 0. The unsigned 1u keeps the shift to bit 31 well defined.
    if (enabled)
        m_columnMask |= 1u << column;
    else
        m_columnMask &= ~(1u << column);
}

CellControlStates *IBaseChunk::controlStates()
{
    // Rows that never need control states hold just a null pointer. Once made, the table stays the
    // same object for the life of the row, which owns it.
    if (!m_controlStates)
        m_controlStates = std::make_unique<CellControlStates>();
    return m_controlStates.get();
}
