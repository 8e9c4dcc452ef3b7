/*
 * Resets the current tool to none, leaving the current item and canvas alone.
 */
#include "screenshot/QLVScreenDrawProEditorCtrl.h"

QLVScreenDrawProEditorCtrl::QLVScreenDrawProEditorCtrl(QObject *parent)
    : QObject(parent)
{
}

void QLVScreenDrawProEditorCtrl::reset()
{
    m_currentType = ScreenDrawItemType::None;
}
