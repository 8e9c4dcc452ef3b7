// The monitors of the desktop: collected from RandR with their identities, then matched to
// Qt's screens and rebuilt whenever the screen configuration changes.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVector>

class QScreen;
struct X11Monitor;

struct MonitorRecord {
    QRect monitorRect;
    bool primary = false;
    QString deviceName; // the Qt screen of the same name is this monitor's screen
    QString hardwareId; // from the monitor's EDID; empty without one
    QString adapterDescription;
};

class CMultiMonitorEnumerator {
public:
    static constexpr int kMaxMonitors = 64;

    virtual ~CMultiMonitorEnumerator() = default;

    // Collects the display's monitors.
    void enumerate();
    // Takes one monitor of the walk; false stops it (64 already kept, or the primary
    // monitor reported a second time).
    bool addMonitor(const X11Monitor &monitor);
    const QVector<MonitorRecord> &records() const { return m_records; }

private:
    QVector<MonitorRecord> m_records;
    bool m_primarySeen = false;
};

struct MonitorInfo {
    // The RandR output name, which is also the Qt screen's name: unique and never empty, unlike
    // the EDID id, which virtual monitors lack and two monitors of one model share.
    QString name;
    QRect rect;
    bool primary = false;
    double devicePixelRatio = 1.0;
};

class QMultiMonitorEnumerator : public QObject {
    Q_OBJECT
public:
    explicit QMultiMonitorEnumerator(QObject *parent = nullptr);
    ~QMultiMonitorEnumerator() override;

    void refresh();
    // The records stay owned by the enumerator until the next refresh.
    QList<MonitorInfo *> getMonitorList() const { return m_monitors; }

signals:
    void emitMonitorChanged();

public slots:
    void OnDesktopGeometryChanged(int);
    void OnDesktopGeometryChanged();
    void OnScreenChanged(QScreen *);
    void ReleaseInfo();

private:
    void watchScreen(QScreen *screen);

    QList<MonitorInfo *> m_monitors;
};
