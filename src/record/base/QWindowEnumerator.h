// Lists the top-level windows a user may record, finds windows over a rectangle (to leave
// them out of a capture), and keeps the window picker's default thumbnail.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QtGui/qwindowdefs.h>

class QWndInfo;
struct X11WindowInfo;

class QWindowEnumerator : public QObject {
    Q_OBJECT
public:
    // A window is left out when a set flag's condition holds.
    enum FilterFlag {
        SkipDesktop = 0x01,
        SkipOwnProcess = 0x02,
        SkipMinimized = 0x04,
        SkipInvisible = 0x08,
        SkipDisabled = 0x10,
        SkipChild = 0x20,
        SkipClickThrough = 0x40,
        SkipToolWindow = 0x80,
    };
    static constexpr int kDefaultFilter = 0xFB;

    explicit QWindowEnumerator(QObject *parent = nullptr);
    ~QWindowEnumerator() override;

    void setFilterFlags(int flags) { m_filterFlags = flags; }

    // New copies of the recordable top-level windows, topmost first; the caller owns them.
    QList<QWndInfo *> enumerate();
    // Windows passing the filter whose capture rectangle meets the rectangle, topmost first.
    QList<WId> windowsIntersecting(const QRect &rect) const;
    // This process's visible, not minimised windows over the rectangle; empty unless the
    // flags contain SkipOwnProcess.
    QList<WId> ownWindowsIntersecting(const QRect &rect, int flags) const;

    void setThumbnailSize(int width, int height);
    QSize thumbnailSize() const { return m_thumbnailSize; }
    void setDefaultThumbnail(const QString &path);

    // True when a window with these properties passes the filter flags.
    static bool passesFilter(const X11WindowInfo &info, int flags, quint32 ownProcessId);
    // False for windows nobody records: empty, tiny, an untitled desktop or panel window, or a
    // window of another copy of this program.
    static bool isRecordable(const QRect &rect, const QString &title, const QString &processName, bool desktopShell);

private:
    void clearWindows();

    int m_filterFlags = kDefaultFilter;
    QList<QWndInfo *> m_windows;
    QString m_defaultThumbnailPath;
    QImage m_defaultThumbnail;
    QSize m_thumbnailSize { -1, -1 };
};
