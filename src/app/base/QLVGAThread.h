// The one thread that posts usage events: records queued by the analytics manager are taken
// in order, each turned into a compact JSON body and posted with libcurl. Requests are fire
// and forget; nothing comes back to the interface.
#pragma once

#include "app/base/GAItem.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

// Where the events go: the collect address template ("%1" measurement id, "%2" API secret) and
// its two values. An empty or disallowed address drops every record.
struct AnalyticsEndpoint {
    QString urlTemplate;
    QString measurementId;
    QString apiSecret;
};

class QLVGAThread : public QThread {
    Q_OBJECT
public:
    // Starts the thread at once. It runs, idle while the queue is empty, until the process ends.
    QLVGAThread();

    void setParams(const QString &clientId, const QString &productName);
    void setEndpoint(const AnalyticsEndpoint &endpoint);
    void addItem(const GAItem &item);

    // True when the queue is empty and no request is under way: every record queued so far
    // has been posted or dropped.
    bool isIdle();

    // The request body of one record: {"client_id":…,"events":[{"name":…,"params":{key:value}}]},
    // compact, keys sorted.
    static QByteArray eventBody(const QString &clientId, const QString &productName, const GAItem &item);
    // The record's name without whitespace, cut to its first 40 characters.
    static QString parameterKey(const QString &name);
    // Posts the body as JSON; the response text, or empty text on any failure or a status of
    // 400 or more. Redirects are followed only within the address's own scheme.
    static QString httpPostJson(const QString &url, const QByteArray &body);

protected:
    void run() override;

private:
    void send(
        const GAItem &item, const QString &clientId, const QString &productName, const AnalyticsEndpoint &endpoint);

    QMutex m_mutex;
    QWaitCondition m_queued;
    QList<GAItem> m_queue;
    bool m_busy = false;
    QString m_clientId;
    QString m_productName;
    AnalyticsEndpoint m_endpoint;
};
