/*
 * Manages the life of one engine player and opens media into it. create() has to succeed before
 * open() can work, and it first runs close(), as the destructor does. The size queries ask the
 * engine on each call and keep no copy.
 */
#include "media/LVPlayerClass.h"

#include "engine/nxc_record.h"

LVPlayerClass::LVPlayerClass(QObject *parent)
    : QObject(parent)
{
}

LVPlayerClass::~LVPlayerClass()
{
    close();
}

void LVPlayerClass::create(bool normal)
{
    close();
    m_handle = nxc_player_create(normal ? -1 : -3);
}

void LVPlayerClass::close()
{
    if (!m_handle)
        return;
    // Release comes last because stop and close still need the handle.
    nxc_player_stop(m_handle);
    nxc_player_close(m_handle);
    nxc_player_release(m_handle);
    m_handle = nullptr;
}

bool LVPlayerClass::hasMedia()
{
    return hasAudio() || hasVideo();
}

QSize LVPlayerClass::videoSize()
{
    if (!m_handle)
        return QSize(0, 0);
    return QSize(nxc_player_get_frame_width(m_handle), nxc_player_get_frame_height(m_handle));
}

QSize LVPlayerClass::displaySize()
{
    if (!m_handle)
        return QSize(0, 0);
    return QSize(nxc_player_get_display_width(m_handle), nxc_player_get_display_height(m_handle));
}

bool LVPlayerClass::open(const char *utf8Path, int width, int height, int c, int d, int key)
{
    if (!m_handle)
        return false;
    if (key == 0) {
        m_opened = nxc_player_open_path(m_handle, utf8Path, width, height, c, d) != 0;
        return m_opened;
    }
    nxc_source *source = nxc_source_create_from_path(utf8Path, 0);
    if (!source) {
        m_opened = false;
        return false;
    }
    // The cast keeps the bits of a negative key: -1 becomes 4294967295.
    nxc_source_set_key(source, quint32(key));
    m_opened = nxc_player_open_source(m_handle, source, width, height, c, d) != 0;
    // Given back whether or not the open succeeded, so neither outcome leaks the descriptor.
    nxc_source_release(source);
    return m_opened;
}
