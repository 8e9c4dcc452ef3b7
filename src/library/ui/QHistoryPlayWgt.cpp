/*
 * Opens a file in the base player and sets its progress to 0 once that has worked.
 */
#include "library/ui/QHistoryPlayWgt.h"

QHistoryPlayWgt::QHistoryPlayWgt(QWidget *parent)
    : QBasePlayWidget(parent, true)
{
    setVideoMargins(8, 8, 8, 8);
}

bool QHistoryPlayWgt::openMedia(const QString &path, int width, int height)
{
    if (!openFile(path, width, height, nullptr))
        return false;
    setCtrlProgress(0);
    return true;
}

void QHistoryPlayWgt::OnSetPlayFile(const QString &strFilePath)
{
    // Goes through the virtual openMedia, so a derived class's override is used here too.
    openMedia(strFilePath, 0, 0);
}

void QHistoryPlayWgt::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit emitFullScreen();
    QBasePlayWidget::mouseDoubleClickEvent(event);
}
