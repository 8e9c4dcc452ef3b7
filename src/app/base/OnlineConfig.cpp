/*
 * Chooses and reads the JSON file of service addresses, and turns an address template into a URL
 * that may be used. load() passes the bytes of the chosen file to fromJson(), and a failure on the
 * way ends in an empty configuration. serviceUrl() fills a template and puts the result through
 * isAllowedServiceUrl(), so a caller only has to test for an empty URL. No state is kept here:
 * each load() reads the disk again.
 */
#include "app/base/OnlineConfig.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char kFileName[] = "OnlineServices.json";
// A handful of addresses; anything larger is not this file.
constexpr qint64 kMaxOnlineConfigSize = 64 * 1024;

} // namespace

QString userOnlineConfigPath()
{
    return QStringLiteral("%1/%2").arg(appConfigPath(), QLatin1String(kFileName));
}

QString onlineConfigPath()
{
    const QString user = userOnlineConfigPath();
    // Existence alone decides and the two files are not merged: a damaged per-user file, or a
    // folder with its name, still hides the shipped one.
    if (QFile::exists(user))
        return user;
    return resourcePath(QStringLiteral("/config/%1").arg(QLatin1String(kFileName)));
}

OnlineConfig OnlineConfig::fromJson(const QByteArray &json, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (ok)
        *ok = document.isObject();
    OnlineConfig config;
    // Text that does not parse and a top-level array both end here, with every field empty.
    if (!document.isObject())
        return config;
    const QJsonObject root = document.object();
    // A key that is absent or whose value is not a string reads as empty text, so one wrong entry
    // leaves the others usable.
    config.productId = root.value(QLatin1String("productId")).toString();
    config.updateUrl = root.value(QLatin1String("updateUrl")).toString();
    config.linkUrl = root.value(QLatin1String("linkUrl")).toString();
    config.analyticsUrl = root.value(QLatin1String("analyticsUrl")).toString();
    config.measurementId = root.value(QLatin1String("measurementId")).toString();
    config.apiSecret = root.value(QLatin1String("apiSecret")).toString();
    return config;
}

OnlineConfig OnlineConfig::load()
{
    const QString path = onlineConfigPath();
    // A folder or an unreadable file in its place is logged by the read; the services stay off.
    QByteArray json;
    // A missing file comes back without a log line. The limit is inclusive: 65536 bytes are read,
    // 65537 are refused.
    if (readDataFile(path, json, kMaxOnlineConfigSize) != DataFileRead::Read)
        return OnlineConfig();
    bool ok = false;
    OnlineConfig config = fromJson(json, &ok);
    if (ok)
        return config;
    if (path == userOnlineConfigPath())
        writeLog("[UI] Online services stay off: %s is not a JSON object", path.toUtf8().constData());
    else
        warnShippedFileDamaged(
            path, QStringLiteral("it is not a JSON object"), QStringLiteral("online services stay off"));
    return config;
}

bool isAllowedServiceUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    // A host name that is not a numeric address gives a null QHostAddress, which is not loopback.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QUrl serviceUrl(const QString &templateText, const QStringList &values, const char *service)
{
    if (templateText.trimmed().isEmpty())
        return QUrl();
    QString text = templateText.trimmed();
    // One pass over the markers, so a value that itself holds "%2" is never filled again.
    QString filled;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A marker has a single digit: "%12" is the first value followed by "2".
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int index = text.at(i + 1).digitValue() - 1;
            // "%0" gives -1 and, with two values, "%3" gives 2: both are out of range and are
            // copied as they stand.
            if (index >= 0 && index < values.size()) {
                // With the values "a b" and "%1", "p=%1&v=%2" becomes "p=a%20b&v=%251".
                filled += QString::fromLatin1(QUrl::toPercentEncoding(values.at(index)));
                ++i;
                continue;
            }
        }
        filled += c;
    }
    const QUrl url(filled, QUrl::TolerantMode);
    // The check runs on the filled address, so it covers what the values put in as well.
    if (!isAllowedServiceUrl(url)) {
        writeLog("[UI] The %s address is not used: it must be HTTPS (plain HTTP only to this machine)", service);
        return QUrl();
    }
    return url;
}
