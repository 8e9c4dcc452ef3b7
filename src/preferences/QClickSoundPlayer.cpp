/*
 * Decides whether a file may serve as a click sound by asking the media engine about its streams
 * and container, and passes the end of an audition on as a signal.
 */
#include "preferences/QClickSoundPlayer.h"

#include "app/base/Log.h"
#include "engine/nxc_info.h"

#include <QFileInfo>

bool isClickSoundFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // From here on each path but the null one runs to the close and release at the end, a failed
    // open included.
    nxc_info *info = nxc_info_create(-1);
    if (!info) {
        writeLog("[Preferences] sound check: no media information handle for \"%s\"", path.toUtf8().constData());
        return false;
    }
    bool accepted = false;
    // The engine's video test leaves attached covers out: a song with a cover is still a sound.
    if (nxc_info_open(info, path.toUtf8().constData()) && nxc_info_has_video(info) == 0
        && nxc_info_sound_query(info) != 0) {
        // The container's major brand counts first and the format tag stands in only when there is
        // none. Lower-casing makes "AAX " match "aax ", whose trailing blank is part of the
        // comparison.
        QString brand = QString::fromUtf8(static_cast<const char *>(nxc_info_get_metadata(info, "major_brand")));
        if (brand.isEmpty())
            brand = QString::fromUtf8(nxc_info_get_format_tag(info));
        brand = brand.toLower();
        // Audio book containers are refused.
        accepted = brand != QLatin1String("aa") && brand != QLatin1String("aax ");
    }
    if (!accepted)
        writeLog("[Preferences] \"%s\" is not taken as a click sound", path.toUtf8().constData());
    nxc_info_close(info);
    nxc_info_release(info);
    return accepted;
}

QClickSoundPlayer::QClickSoundPlayer(QWidget *parent)
    : QBasePlayWidget(parent, true)
{
    setObjectName(QStringLiteral("QClickSoundPlayer"));
    hide();
}

void QClickSoundPlayer::playFinished()
{
    // The base class handles the end first, so listeners are told afterwards.
    QBasePlayWidget::playFinished();
    emit emitPlayFinished();
}
