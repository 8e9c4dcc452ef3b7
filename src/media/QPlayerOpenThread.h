// Turns a file path into an opened engine player. The player widgets call it on their own thread,
// so files open synchronously; making the player is virtual so a subclass can choose its kind.
#pragma once

#include "engine/nxc_player.h"

#include <QThread>

class QPlayerOpenThread : public QThread {
    Q_OBJECT
public:
    explicit QPlayerOpenThread(QObject *parent = nullptr);

    // The opened player (the caller owns it), or null when the file does not open.
    virtual nxc_player *openMedia(const QString &path, quint32 key, int width, int height);
    virtual nxc_player *createPlayer();
    // Opens the file into a player made by createPlayer; safe on any thread.
    static bool openInto(nxc_player *player, const QString &path, quint32 key, int width, int height);
};
