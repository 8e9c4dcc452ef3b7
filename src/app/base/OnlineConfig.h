// Where the program's online services live. Nothing of a web service is compiled in: one data
// file gives the product id and the address templates, and an empty address means that service
// stays silent. The file is read from the per-user config folder when present, else from
// config/ beside the program, whose shipped copy leaves every address empty.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

struct OnlineConfig {
    QString productId;
    // "%1" product id, "%2" full version: answers with an appcast.
    QString updateUrl;
    // "%1" product id, "%2" page type ("home", "help"); the language follows as "&lang=".
    QString linkUrl;
    // "%1" measurement id, "%2" API secret: takes the usage events.
    QString analyticsUrl;
    QString measurementId;
    QString apiSecret;

    // Reads the data file (see onlineConfigPath); a missing or damaged file gives an empty
    // configuration and, when damaged, a log line.
    static OnlineConfig load();
    static OnlineConfig fromJson(const QByteArray &json, bool *ok = nullptr);
};

// The file load() reads: "<per-user config>/OnlineServices.json" when it exists, else
// "<program folder>/config/OnlineServices.json".
QString onlineConfigPath();
QString userOnlineConfigPath();

// Addresses must be HTTPS; plain HTTP only to this machine (127.0.0.0/8, ::1, localhost).
bool isAllowedServiceUrl(const QUrl &url);

// Fills the template's "%1", "%2"... with the values, each percent-encoded for a query, and
// returns the address; an empty URL when the template is empty or the address not allowed
// (the latter with a log line naming the service).
QUrl serviceUrl(const QString &templateText, const QStringList &values, const char *service);
