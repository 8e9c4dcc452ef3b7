/*
 * Wraps one engine information handle, which stays null until create succeeds. Each query checks
 * it first and answers false, 0, null or an empty title without one, so callers need no check of
 * their own. The order is create, then open or openAlt, then the queries; the destructor closes
 * and releases the handle.
 */
#include "media/LVInfoClass.h"

LVInfoClass::LVInfoClass(QObject *parent)
    : QObject(parent)
{
}

LVInfoClass::~LVInfoClass()
{
    if (m_handle) {
        nxc_info_close(m_handle);
        nxc_info_release(m_handle);
    }
}

void LVInfoClass::create(int mode)
{
    // A handle already held is kept and the new mode ignored; after a failed creation a later call
    // tries again.
    if (!m_handle)
        m_handle = nxc_info_create(mode);
}

bool LVInfoClass::open(const char *utf8Path)
{
    return m_handle && nxc_info_open(m_handle, utf8Path) != 0;
}

bool LVInfoClass::openAlt(const char *utf8Path)
{
    return m_handle && nxc_info_open_alt(m_handle, utf8Path) != 0;
}

bool LVInfoClass::hasVideo() const
{
    return m_handle && nxc_info_has_video(m_handle) != 0;
}

int LVInfoClass::videoWidth() const
{
    return m_handle ? nxc_info_op_672(m_handle) : 0;
}

int LVInfoClass::videoHeight() const
{
    return m_handle ? nxc_info_op_1109(m_handle) : 0;
}

const void *LVInfoClass::metadata(const char *key) const
{
    return m_handle ? nxc_info_get_metadata(m_handle, key) : nullptr;
}

void *LVInfoClass::thumbnail(int a, int b, int c, int d, int e, int f) const
{
    // A picture returned here goes back through releaseThumbnail on the same object once its bytes
    // are decoded, as LVInfoManager::coverImage does.
    return m_handle ? nxc_info_get_thumbnail(m_handle, a, b, c, d, e, f) : nullptr;
}

bool LVInfoClass::releaseThumbnail(void *bytes) const
{
    return m_handle && nxc_info_release_image(m_handle, bytes) != 0;
}

bool LVInfoClass::hasAudioStream(int index) const
{
    return m_handle && nxc_info_has_audio_stream(m_handle, index) != 0;
}

bool LVInfoClass::checkStream(int index) const
{
    return m_handle && nxc_info_op_466(m_handle, index) != 0;
}

bool LVInfoClass::hasSubtitleStream(int index) const
{
    return m_handle && nxc_info_has_subtitle_stream(m_handle, index) != 0;
}

bool LVInfoClass::checkSubtitleSource(int index) const
{
    return m_handle && nxc_info_op_1144(m_handle, index) != 0;
}

int LVInfoClass::chapterCount() const
{
    return m_handle ? nxc_info_get_chapter_count(m_handle) : 0;
}

qint64 LVInfoClass::chapterStart(int index) const
{
    // The index counts from 0, while chapterList shows it plus one. chapterList treats the times
    // as microseconds: 90000000 becomes 90000 ms, shown as 00:01:30.
    return m_handle ? nxc_info_get_chapter_start(m_handle, index) : 0;
}

qint64 LVInfoClass::chapterDuration(int index) const
{
    return m_handle ? nxc_info_get_chapter_duration(m_handle, index) : 0;
}

const char *LVInfoClass::chapterTitle(int index) const
{
    const char *title = m_handle ? nxc_info_get_chapter_title(m_handle, index) : nullptr;
    // chapterList assigns the result to a std::string, which must not be given a null pointer.
    return title ? title : "";
}

qint64 LVInfoClass::duration() const
{
    return m_handle ? nxc_info_get_duration(m_handle) : 0;
}
