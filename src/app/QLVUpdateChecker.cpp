/*
 * Fetches an appcast, picks the highest version above the current one and reports the result. Menu
 * checks and timer checks share one path: startCheck() sends the request, onReply() parses and
 * judges the answer, and showOutcome() builds the box. The userAsked flag travels along that path
 * and decides whether a failure or an up-to-date result is shown or stays silent. checkFinished is
 * emitted in either case, also when no address is set.
 */
#include "app/QLVUpdateChecker.h"

#include "app/QLVOnlineService.h"
#include "app/base/AppVersion.h"
#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "ui/frame/QLVMessageBox.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

namespace {

const char kSparkleNamespace[] = "http://www.andymatuschak.org/xml-namespaces/sparkle";
// An appcast is a few kilobytes; a check gives up after this long.
const int kTransferTimeoutMs = 30000;

// Compares the namespace address rather than the prefix, so a feed may bind it to a prefix other
// than "sparkle".
bool isSparkle(const QXmlStreamReader &xml, const char *name)
{
    return xml.name() == QLatin1String(name) && xml.namespaceUri() == QLatin1String(kSparkleNamespace);
}

QUrl webPage(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) ? url : QUrl();
}

// Expects the reader on the item's start tag and leaves it on the end tag. Each branch must
// consume its child element whole, by reading its text or skipping it, or the loop would lose its
// level and stop early.
AppcastItem readItem(QXmlStreamReader &xml)
{
    AppcastItem item;
    while (xml.readNextStartElement()) {
        if (isSparkle(xml, "version")) {
            item.version = xml.readElementText().trimmed();
        } else if (xml.name() == QLatin1String("link") && xml.namespaceUri().isEmpty()) {
            item.page = webPage(xml.readElementText());
        } else if (xml.name() == QLatin1String("enclosure")) {
            const QStringRef version
                = xml.attributes().value(QLatin1String(kSparkleNamespace), QLatin1String("version"));
            // The attribute only fills a gap, so a version element with text wins whether it
            // stands before or after the enclosure.
            if (item.version.isEmpty())
                item.version = version.toString().trimmed();
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    return item;
}

} // namespace

// Items without a version are dropped. On malformed XML the result is false, though items read
// before the error stay in the list; callers must look at the result first.
bool parseAppcast(const QByteArray &text, QList<AppcastItem> *items)
{
    items->clear();
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("item")) {
            const AppcastItem item = readItem(xml);
            if (!item.version.isEmpty())
                items->append(item);
        }
    }
    return !xml.hasError();
}

// The bar rises with each hit, so feed order does not matter: with 1.2 current and items 1.1, 1.4,
// 1.3, only 1.4 passes. An equal version does not pass, and an empty version in the result means
// nothing newer.
AppcastItem newestRelease(const QList<AppcastItem> &items, const QString &current)
{
    AppcastItem newest;
    for (const AppcastItem &item : items) {
        const QString floor = newest.version.isEmpty() ? current : newest.version;
        if (compareVersions(item.version, floor) > 0)
            newest = item;
    }
    return newest;
}

QLVUpdateChecker::QLVUpdateChecker(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_currentVersion(applicationFullVersion())
{
    // Lets Outcome travel as a signal argument through queued connections.
    qRegisterMetaType<QLVUpdateChecker::Outcome>();
    m_timer.setInterval(kAutomaticInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { startCheck(false); });
}

void QLVUpdateChecker::setAppcastUrl(const QUrl &url)
{
    m_url = url;
}

void QLVUpdateChecker::setCurrentVersion(const QString &version)
{
    m_currentVersion = version;
}

void QLVUpdateChecker::setBoxParent(QWidget *parent)
{
    m_boxParent = parent;
}

void QLVUpdateChecker::setAutomaticInterval(int msecs)
{
    m_timer.setInterval(msecs);
}

void QLVUpdateChecker::setAutomaticCheck(bool on)
{
    if (!on) {
        m_timer.stop();
        return;
    }
    // Switching on twice neither restarts the wait nor sends another request. The first switch-on
    // checks at once instead of after a full interval; switching off leaves a request already
    // under way to finish.
    if (m_timer.isActive())
        return;
    m_timer.start();
    startCheck(false);
}

void QLVUpdateChecker::checkWithUi()
{
    startCheck(true);
}

void QLVUpdateChecker::startCheck(bool userAsked)
{
    if (m_url.isEmpty()) {
        // No update service is configured: nothing to ask, and nothing the network is to blame for.
        if (userAsked)
            showServiceNotConfigured(m_boxParent, tr("Check for Updates"));
        // Emitted before startCheck() returns, unlike the network path, so listeners must be
        // connected before the check is asked for.
        emit checkFinished(CheckFailed, QString(), userAsked);
        return;
    }
    QNetworkRequest request(m_url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Running out of time aborts the reply, which still finishes, with an error, and so ends as
    // CheckFailed.
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
        QStringLiteral("%1/%2").arg(CAppInfo::instance()->productName(), applicationFullVersion()));
    QNetworkReply *reply = m_network->get(request);
    // The flag is captured per request, so overlapping menu and timer checks keep their own.
    connect(reply, &QNetworkReply::finished, this, [this, reply, userAsked] { onReply(reply, userAsked); });
}

void QLVUpdateChecker::onReply(QNetworkReply *reply, bool userAsked)
{
    // Deferred because this runs inside the reply's own signal; the reply stays readable until
    // control is back in the event loop.
    reply->deleteLater();
    QList<AppcastItem> items;
    Outcome outcome = CheckFailed;
    AppcastItem release;
    if (reply->error() != QNetworkReply::NoError) {
        writeLog("[UI] Update check failed: %s", reply->errorString().toUtf8().constData());
    } else if (!parseAppcast(reply->readAll(), &items)) {
        writeLog("[UI] Update check failed: the answer is not an appcast");
    } else {
        release = newestRelease(items, m_currentVersion);
        outcome = release.version.isEmpty() ? UpToDate : UpdateAvailable;
    }
    // A timer check interrupts the user only for a new version; its failures go to the log alone.
    if (userAsked || outcome == UpdateAvailable)
        showOutcome(outcome, release);
    emit checkFinished(outcome, release.version, userAsked);
}

void QLVUpdateChecker::showOutcome(Outcome outcome, const AppcastItem &release)
{
    const QString product = CAppInfo::instance()->fullProductName();
    auto *box = new QLVMessageBox(m_boxParent);
    // Nobody waits for the box, so it frees itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QString title;
    if (outcome == UpdateAvailable) {
        title = tr("Update Available");
        box->setIconType(QLVMessageBox::HelpIcon);
        box->setText(
            tr("Version %1 of %2 is available. You have version %3.").arg(release.version, product, m_currentVersion));
        if (!release.page.isEmpty()) {
            box->addButton(tr("Open Page"), QLVMessageBox::ResultOk, true);
            box->addButton(tr("Later"), QLVMessageBox::ResultCancel, false);
            // Copied because the box outlives this call, while release refers to a local of
            // onReply().
            const QUrl page = release.page;
            connect(box, &QDialog::finished, this, [page](int result) {
                if (result == QLVMessageBox::ResultOk)
                    QDesktopServices::openUrl(page);
            });
        } else {
            box->setButtonKind(QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
            box->createButtons();
        }
    } else {
        if (outcome == UpToDate) {
            title = tr("Up to Date");
            box->setIconType(QLVMessageBox::SuccessIcon);
            box->setText(tr("%1 %2 is up to date.").arg(product, m_currentVersion));
        } else {
            title = tr("Update Check Failed");
            box->setIconType(QLVMessageBox::ErrorIcon);
            box->setText(tr("Could not check for updates. Please check the network connection and try again."));
        }
        box->setButtonKind(QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
        box->createButtons();
    }
    box->setTitle(title);
    box->setWindowTitle(title);
    // Not modal to the application: the check ends whenever the answer comes, and the user
    // may be busy elsewhere.
    box->show();
}
