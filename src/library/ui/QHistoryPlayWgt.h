// The library player: the media player widget with the library's margins, opening a recording
// with the bar's progress back at the start, and full screen on a double click.
#pragma once

#include "media/ui/QBasePlayWidget.h"

class QHistoryPlayWgt : public QBasePlayWidget {
    Q_OBJECT
public:
    explicit QHistoryPlayWgt(QWidget *parent = nullptr);

    virtual bool openMedia(const QString &path, int width, int height);
    using QBasePlayWidget::openMedia;

signals:
    void emitFullScreen();

public slots:
    void OnSetPlayFile(const QString &strFilePath);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
