#include "record/FrameReuse.h"

bool FrameReuse::canRepeat(const FrameInputs &now) const
{
    // The last picture must be still too: an effect that has just ended left its last look in it.
    return m_known && !m_last.moving && !now.moving && !now.screenChanged && !now.pictureWanted
        && now.area == m_last.area && now.pointer == m_last.pointer && now.cursorSerial == m_last.cursorSerial;
}

void FrameReuse::made(const FrameInputs &inputs)
{
    m_last = inputs;
    m_known = true;
}
