/*
 * Posts queued usage events one at a time from a thread of its own. addItem() appends a record
 * under the mutex and wakes run(), which takes the oldest one with a copy of the current settings,
 * releases the mutex and lets send() build the address and body for httpPostJson(). The queue, the
 * busy flag and the settings are shared between threads and are touched only under m_mutex. No
 * network work happens under that lock, so a slow server does not hold up the callers.
 */
#include "app/base/QLVGAThread.h"

#include "app/base/AppVersion.h"
#include "app/base/CAppInfo.h"
#include "app/base/OnlineConfig.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>

#include <curl/curl.h>
#include <mutex>

namespace {

const int kMaxKeyLength = 40;
// Covers the whole transfer, connecting included. Records go out one by one, so this also bounds
// how long one request can hold up those behind it.
const long kTransferTimeoutSeconds = 120;
const long kConnectTimeoutSeconds = 30;

// libcurl's global set-up is not thread-safe, and other threads may use the network; it runs
// once, on the thread that creates the sender, before the sender can make a request.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl may call this several times for one response, with pieces that are not null-terminated,
// hence the explicit length. Returning anything but the full byte count would make it abort the
// transfer.
size_t appendResponseData(char *data, size_t size, size_t count, void *buffer)
{
    static_cast<QByteArray *>(buffer)->append(data, int(size * count));
    return size * count;
}

QByteArray userAgentHeader()
{
    QString product = CAppInfo::instance()->productName();
    if (product.isEmpty())
        product = QStringLiteral("Vidorra");
    // A space would split the product token of the header: "My Tool" is sent as "MyTool".
    product.remove(QRegularExpression(QStringLiteral("\\s")));
    return QStringLiteral("User-Agent: %1/%2 (Linux)").arg(product, applicationFullVersion()).toUtf8();
}

} // namespace

QLVGAThread::QLVGAThread()
{
    // The members are already constructed when this body runs, so the new thread can lock the
    // mutex at once.
    initCurlOnce();
    start();
}

void QLVGAThread::setParams(const QString &clientId, const QString &productName)
{
    // run() copies these when it takes a record, so records still waiting go out with the new
    // values, not those of the time they were queued.
    QMutexLocker lock(&m_mutex);
    m_clientId = clientId;
    m_productName = productName;
}

void QLVGAThread::setEndpoint(const AnalyticsEndpoint &endpoint)
{
    QMutexLocker lock(&m_mutex);
    m_endpoint = endpoint;
}

void QLVGAThread::addItem(const GAItem &item)
{
    QMutexLocker lock(&m_mutex);
    m_queue.append(item);
    m_queued.wakeOne();
}

bool QLVGAThread::isIdle()
{
    QMutexLocker lock(&m_mutex);
    // run() takes a record and sets m_busy under one lock, so a record is seen here either in the
    // queue or as busy, with no gap between.
    return !m_busy && m_queue.isEmpty();
}

QString QLVGAThread::parameterKey(const QString &name)
{
    QString key = name;
    // Whitespace goes before the cut and does not count towards the limit: a name of 45 characters
    // with 6 spaces keeps all its other 39.
    key.remove(QRegularExpression(QStringLiteral("\\s")));
    return key.left(kMaxKeyLength);
}

// The product name becomes the event's name, and the record's name becomes the key of its one
// parameter. Client "c", product "My Tool", record "Take Shot" and no value give
// {"client_id":"c","events":[{"name":"My_Tool","params":{"TakeShot":"-"}}]}.
QByteArray QLVGAThread::eventBody(const QString &clientId, const QString &productName, const GAItem &item)
{
    QJsonObject params;
    params.insert(parameterKey(item.name), item.value.isEmpty() ? QStringLiteral("-") : item.value);
    QJsonObject event;
    event.insert(QStringLiteral("name"), QString(productName).replace(QLatin1Char(' '), QLatin1Char('_')));
    event.insert(QStringLiteral("params"), params);
    QJsonObject body;
    body.insert(QStringLiteral("client_id"), clientId);
    body.insert(QStringLiteral("events"), QJsonArray { event });
    // QJsonObject keeps its keys sorted, so the compact form is the sorted form.
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void QLVGAThread::run()
{
    // The wait sits in a loop because a wake-up does not prove that a record is there. m_busy is
    // cleared only when the next round holds the lock again, so isIdle() stays false until the
    // request has ended. A disabled record is taken and dropped without a request.
    forever
    {
        GAItem item;
        QString clientId;
        QString productName;
        AnalyticsEndpoint endpoint;
        {
            QMutexLocker lock(&m_mutex);
            m_busy = false;
            while (m_queue.isEmpty())
                m_queued.wait(&m_mutex);
            item = m_queue.takeFirst();
            m_busy = true;
            clientId = m_clientId;
            productName = m_productName;
            endpoint = m_endpoint;
        }
        if (item.enable)
            send(item, clientId, productName, endpoint);
    }
}

void QLVGAThread::send(
    const GAItem &item, const QString &clientId, const QString &productName, const AnalyticsEndpoint &endpoint)
{
    // An empty template ends quietly here; an address that is not allowed is logged for each
    // record.
    const QUrl url = serviceUrl(endpoint.urlTemplate, { endpoint.measurementId, endpoint.apiSecret }, "analytics");
    if (url.isEmpty())
        return;
    const QByteArray body = eventBody(clientId, productName, item);
    // The secret stays out of the debug output.
    qDebug() << "--url--"
             << serviceUrl(endpoint.urlTemplate, { endpoint.measurementId, QStringLiteral("*") }, "analytics");
    qDebug() << "-jsonStr---" << body;
    // The default text form of a QUrl decodes some escapes, such as "%20" to a space; the fully
    // encoded form keeps the values as serviceUrl() wrote them.
    httpPostJson(url.toString(QUrl::FullyEncoded), body);
}

QString QLVGAThread::httpPostJson(const QString &url, const QByteArray &body)
{
    CURL *curl = curl_easy_init();
    if (!curl)
        return QString();
    const QByteArray urlBytes = url.toUtf8();
    // A redirect may re-post the body; it must not leave HTTPS for plain HTTP.
    const QByteArray scheme = QUrl(url).scheme().toLower().toLatin1();
    QByteArray response;
    const QByteArray userAgent = userAgentHeader();
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, userAgent.constData());
    headers = curl_slist_append(headers, "Accept: application/json");
    headers = curl_slist_append(headers, "Content-Type: application/json");

    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // For a plain HTTP address to this machine the list is "http" alone, so a redirect to HTTPS is
    // refused as well.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme.constData());
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme.constData());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendResponseData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // With the size given, libcurl does not look for a terminating null to find the end of the
    // body.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    // libcurl keeps this pointer without copying the data, so the body must live until the
    // transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    // The sender thread is never cancelled; without this libcurl may raise SIGALRM for DNS time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

    const CURLcode result = curl_easy_perform(curl);
    // The handle refers to the list during the transfer, so it is freed only afterwards.
    curl_slist_free_all(headers);
    long status = 0;
    // libcurl counts a 404 answer as a completed transfer, so the status is tested separately; it
    // must be read before the handle is cleaned up.
    const bool failed
        = result != CURLE_OK || (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 400);
    curl_easy_cleanup(curl);
    // A successful answer without a body also gives empty text, so the result alone does not tell
    // it from a failure.
    return failed ? QString() : QString::fromUtf8(response);
}
