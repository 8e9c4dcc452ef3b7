// Checking for a newer version. The update address answers with an appcast, an RSS feed with
// one item per release (its version and the page that offers it); the newest version above
// ours is offered by opening its page. Nothing is downloaded or run.
// Checks asked by the user always run and end in a message box; automatic checks run at start
// and then once a day while switched on, and speak only when there is a newer version.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

struct AppcastItem {
    QString version;
    QUrl page; // http or https only; empty otherwise
};

// The items of an appcast. A release's version is its <sparkle:version> element or its
// enclosure's sparkle:version attribute, its page the item's <link>. Items without a version
// are left out; false when the text is not XML.
bool parseAppcast(const QByteArray &xml, QList<AppcastItem> *items);
// The newest item whose version is above current; an item with an empty version when none is.
AppcastItem newestRelease(const QList<AppcastItem> &items, const QString &current);

class QLVUpdateChecker : public QObject {
    Q_OBJECT
public:
    enum Outcome { UpToDate, UpdateAvailable, CheckFailed };
    Q_ENUM(Outcome)

    // One day between automatic checks.
    static constexpr int kAutomaticInterval = 24 * 60 * 60 * 1000;

    explicit QLVUpdateChecker(QObject *parent = nullptr);

    void setAppcastUrl(const QUrl &url);
    void setCurrentVersion(const QString &version);
    // The window the message boxes belong to.
    void setBoxParent(QWidget *parent);
    void setAutomaticInterval(int msecs);

    // Switching on checks now and then at every interval; switching off stops the checks.
    void setAutomaticCheck(bool on);
    bool automaticCheck() const { return m_timer.isActive(); }
    // A check the user asked for: its outcome always ends in a message box.
    void checkWithUi();

signals:
    // Every finished check; release is empty unless an update is available.
    void checkFinished(QLVUpdateChecker::Outcome outcome, const QString &version, bool userAsked);

private:
    void startCheck(bool userAsked);
    void onReply(QNetworkReply *reply, bool userAsked);
    void showOutcome(Outcome outcome, const AppcastItem &release);

    QNetworkAccessManager *m_network;
    QTimer m_timer;
    QUrl m_url;
    QString m_currentVersion;
    QPointer<QWidget> m_boxParent;
};
