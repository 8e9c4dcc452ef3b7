// One top-level window a recording can follow: handle, process, title, class, capture
// rectangle, icon and a live thumbnail of it shown over a widget.
#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QtGui/qwindowdefs.h>

class QLabel;
class QWidget;
struct X11WindowInfo;

class QWndInfo : public QObject {
    Q_OBJECT
public:
    enum ShowState { ShowNormal = 1, ShowMinimized = 2 };

    explicit QWndInfo(QObject *parent = nullptr);
    // Copies the window's identity, texts, rectangle, icon and image; the copy has no thumbnail.
    QWndInfo(const QWndInfo &other);
    ~QWndInfo() override;

    void assign(const QWndInfo &other);

    // Reads everything from the live window; false when it no longer exists.
    bool fillFromWindow(WId window);
    // Fills from an already-read window description (process name and icon included).
    void fillFrom(const X11WindowInfo &info);
    // Re-reads the capture rectangle and show state; false when the window is gone.
    bool readRect();

    WId window() const { return m_window; }
    void setWindow(WId window) { m_window = window; }
    quint32 processId() const { return m_processId; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString className() const { return m_className; }
    QString processName() const { return m_processName; }
    // The capture rectangle in logical pixels: title bar kept, side and bottom frame dropped.
    QRect rect() const { return m_rect; }
    void setRect(const QRect &rect) { m_rect = rect; }
    int showState() const { return m_showState; }
    QPixmap icon() const { return m_icon; }
    void setIcon(const QPixmap &icon) { m_icon = icon; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }

    // Shows the window's picture over the widget; false when already registered or the
    // window has no size.
    bool registerThumbnail(QWidget *widget);
    // Grabs the window now and places its picture, aspect kept, centred in the rectangle
    // (widget coordinates, right and bottom exclusive). False without a registration or when
    // the window cannot be grabbed (gone or minimised).
    bool updateThumbnail(int left, int top, int right, int bottom);
    void unregisterThumbnail();
    bool isThumbnailRegistered() const { return m_thumbnailRegistered; }
    QSize thumbnailSourceSize() const { return m_thumbnailSourceSize; }
    // The label that shows the picture over the registered widget (null when none).
    QLabel *thumbnailView() const;

    // The capture rectangle of a window in logical pixels (device pixels divided by the ratio).
    static QRect captureRect(const X11WindowInfo &info, qreal devicePixelRatio);

private:
    WId m_window = 0;
    quint32 m_processId = 0;
    int m_showState = 0;
    QString m_className;
    QString m_title;
    QRect m_rect;
    QPixmap m_icon;
    QImage m_image;
    QString m_processName;
    QPointer<QLabel> m_thumbnailView;
    QSize m_thumbnailSourceSize { -1, -1 };
    bool m_thumbnailRegistered = false;
};

// The capture rectangle of a window in global logical pixels (title bar kept, side and bottom
// frame dropped); QRect() for no window or one that is gone. An iconic window keeps its normal
// geometry on X, so a minimised window gives its restored rectangle.
QRect getWindowCaptureRect(WId window);
