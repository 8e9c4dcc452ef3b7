/*
 * Maps cursor keys to Qt cursors, starting from the standard shapes, which setCursor can replace
 * one by one. CScreenDrawSetting owns one such map for its whole life, and screenDrawCursor is the
 * null-tolerant way to read it.
 */
#include "screenshot/CScreenDrawSetting.h"

CCursorMap::CCursorMap()
{
    using namespace QLVScreenDrawCursors;
    m_cursors.insert(Normal, QCursor(Qt::ArrowCursor));
    m_cursors.insert(Draw, QCursor(Qt::CrossCursor));
    m_cursors.insert(SizeVer, QCursor(Qt::SizeVerCursor));
    m_cursors.insert(SizeHor, QCursor(Qt::SizeHorCursor));
    m_cursors.insert(SizeBDiag, QCursor(Qt::SizeBDiagCursor));
    m_cursors.insert(SizeFDiag, QCursor(Qt::SizeFDiagCursor));
    m_cursors.insert(SizeAll, QCursor(Qt::SizeAllCursor));
    m_cursors.insert(Forbidden, QCursor(Qt::ForbiddenCursor));
    m_cursors.insert(OpenHand, QCursor(Qt::OpenHandCursor));
    m_cursors.insert(PointingHand, QCursor(Qt::PointingHandCursor));
}

QCursor CCursorMap::cursor(int key) const
{
    // A key that was never inserted gives the arrow.
    return m_cursors.value(key, QCursor(Qt::ArrowCursor));
}

void CCursorMap::setCursor(int key, const QCursor &cursor)
{
    m_cursors.insert(key, cursor);
}

CScreenDrawSetting::CScreenDrawSetting()
    : m_cursorMap(new CCursorMap)
{
}

CScreenDrawSetting::~CScreenDrawSetting()
{
    delete m_cursorMap;
}

QCursor screenDrawCursor(const CScreenDrawSetting *setting, int key)
{
    if (setting && setting->cursorMap())
        return setting->cursorMap()->cursor(key);
    // Built on first use and shared from then on; cursors replaced in a setting's map do not show
    // up here.
    static const CCursorMap defaults;
    return defaults.cursor(key);
}
