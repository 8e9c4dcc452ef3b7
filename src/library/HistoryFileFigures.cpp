#include "library/HistoryFileFigures.h"

#include "engine/nxc_info.h"

#include <QImageReader>

namespace {

// A probe's handle: header and stream parameters, no tags of its own.
constexpr int kProbeMode = -1;

void readMedia(const QString &path, HistoryFileFigures &figures)
{
    nxc_info *info = nxc_info_create(kProbeMode);
    if (!info)
        return;
    if (nxc_info_open(info, path.toUtf8().constData())) {
        figures.length = qMax<qint64>(0, nxc_info_get_duration(info));
        if (nxc_info_has_video(info))
            figures.picture = QSize(nxc_info_op_672(info), nxc_info_op_1109(info));
        nxc_info_close(info);
    }
    nxc_info_release(info);
}

} // namespace

HistoryFileFigures HistoryFileFigures::of(const QString &path, const QString &mediaType)
{
    HistoryFileFigures figures;
    // Stamped before it is read: a file that changes meanwhile is newer than what its entry
    // keeps, and is read again the next time it is checked.
    figures.stamp = HistoryFileStamp::of(path);
    if (!figures.stamp.exists)
        return figures;
    if (mediaType == QLatin1String("Image")) {
        const QSize size = QImageReader(path).size();
        if (size.isValid())
            figures.picture = size;
    } else {
        readMedia(path, figures);
    }
    return figures;
}
