// The main window's online services: the update check, the Home and Help pages with the
// interface language, from the addresses of the online services file. The main window's
// slots of the same names call these.
#pragma once

#include "app/base/OnlineConfig.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QLVUpdateChecker;
class QWidget;

// Tells the user, in a box of its own, that the service behind a menu entry has no address in
// the online services file, and logs it. The box is not modal: the window goes on.
void showServiceNotConfigured(QWidget *boxParent, const QString &entry);

class QLVOnlineService : public QObject {
    Q_OBJECT
public:
    // Reads the online services file; boxParent owns the update check's message boxes.
    explicit QLVOnlineService(QWidget *boxParent = nullptr, QObject *parent = nullptr);

    // Points the update check at the update address with our product id and full version.
    void initUpdateCheck();
    // Takes the interface language of the settings for the web links.
    void applyLanguage();
    void setLanguageCode(const QString &code);
    QString languageCode() const { return m_languageCode; }

    // The address of a product page ("home", "help") with the language; empty when no link
    // address is configured.
    QUrl pageUrl(const QString &pageType) const;
    const OnlineConfig &config() const { return m_config; }
    QLVUpdateChecker *updateChecker() const { return m_updateChecker; }

public slots:
    // Follows the common setting bc_auto_update; stores nothing.
    void setAutoUpdate(bool on);
    void ActOnUpdates();
    void ActOnHome();
    void ActOnHelp();

private:
    void openPage(const QString &pageType, const QString &entry);

    OnlineConfig m_config;
    QLVUpdateChecker *m_updateChecker;
    QPointer<QWidget> m_boxParent;
    QString m_languageCode;
};
