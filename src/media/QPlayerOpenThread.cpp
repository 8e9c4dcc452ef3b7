/*
 * Opens a file into a fresh engine player: openMedia() gets the player from the virtual
 * createPlayer(), openInto() attaches the file through a source descriptor, and a failed open
 * releases the player.
 */
#include "media/QPlayerOpenThread.h"

#include "engine/nxc_record.h"

QPlayerOpenThread::QPlayerOpenThread(QObject *parent)
    : QThread(parent)
{
}

nxc_player *QPlayerOpenThread::openMedia(const QString &path, quint32 key, int width, int height)
{
    nxc_player *player = createPlayer();
    if (player && !openInto(player, path, key, width, height)) {
        nxc_player_release(player);
        player = nullptr;
    }
    return player;
}

bool QPlayerOpenThread::openInto(nxc_player *player, const QString &path, quint32 key, int width, int height)
{
    nxc_source *source = nxc_source_create_from_path(path.toUtf8().constData(), 0);
    if (!source)
        return false;
    // Key 0 is set too; unlike LVPlayerClass::open(), there is no direct path route.
    nxc_source_set_key(source, key);
    const bool opened = nxc_player_open_source(player, source, width, height, 0, 0);
    nxc_source_release(source);
    return opened;
}

nxc_player *QPlayerOpenThread::createPlayer()
{
    return nxc_player_create(-1);
}
