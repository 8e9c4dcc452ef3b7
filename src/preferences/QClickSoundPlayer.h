// The click sounds of the Mouse page: which files may serve as one, and the hidden player that
// auditions them.
#pragma once

#include "media/ui/QBasePlayWidget.h"

// Whether a file may serve as a click sound: it exists, opens as media, carries no video and is
// not an audio book container.
bool isClickSoundFile(const QString &path);

// The hidden player of the sound audition: the media player widget with no control bar, which
// tells the page when a sound has played to its end.
class QClickSoundPlayer : public QBasePlayWidget {
    Q_OBJECT
public:
    explicit QClickSoundPlayer(QWidget *parent = nullptr);
    // False when the engine cannot open the file.
    bool openFile(const QString &path) { return QBasePlayWidget::openFile(path, 0, 0, nullptr); }
    void play() { OnPlay(); }
    void pause() { OnPause(); }
    void stop() { OnStop(); }

signals:
    void emitPlayFinished();

public slots:
    void playFinished() override;
};
