/*
 * Holds the table of configured events and passes a filled-in copy of an entry to the sender
 * thread for each occurrence. readConfig() fills the table and start() creates the sender; they
 * may run in either order, but events are dropped until both have succeeded. The table is used
 * without a lock, while the sender guards its own queue.
 */
#include "app/base/QLVGAManager.h"

#include "app/base/Log.h"
#include "app/base/OnlineConfig.h"
#include "app/base/QLVGAThread.h"
#include "app/base/SafeFile.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace {
QLVGAManager *g_manager = nullptr;
}

QLVGAManager *QLVGAManager::instance()
{
    if (!g_manager)
        g_manager = new QLVGAManager;
    return g_manager;
}

void QLVGAManager::release()
{
    delete g_manager;
    g_manager = nullptr;
}

void QLVGAManager::start(const QString &clientId, const QString &productName)
{
    // A further call keeps the running thread and its queue, and only renews the settings below.
    if (!m_thread)
        m_thread = new QLVGAThread;
    const OnlineConfig config = OnlineConfig::load();
    m_thread->setEndpoint({ config.analyticsUrl, config.measurementId, config.apiSecret });
    m_thread->setParams(clientId, productName);
}

bool QLVGAManager::isValidFile(const QString &path, QDomDocument &document)
{
    bool unparsed = false;
    if (readXmlFile(path, document, &unparsed))
        return true;
    // Also set for a file refused before parsing, such as one over the size limit; a missing file
    // gives false without this warning.
    if (unparsed)
        qWarning("Warning QLVGAManager::isValidFile: %s", path.toLocal8Bit().constData());
    return false;
}

void QLVGAManager::readConfig(const QString &path)
{
    // A file that is missing or cannot be opened leaves the table as it was (what is in the way
    // is logged); one that does not parse switches analytics off for this run.
    const QFileInfo info(path);
    if (!info.exists())
        return;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        writeWarning(QStringLiteral("[UI] Data file %1 is not read: %2")
                         .arg(path, info.isDir() ? QStringLiteral("a folder has its name") : file.errorString())
                         .toUtf8()
                         .constData());
        return;
    }
    // The open was only a test, to tell an unreadable file from one that does not parse;
    // isValidFile() reads it anew.
    file.close();
    QDomDocument document;
    const bool valid = isValidFile(path, document);
    m_items.clear();
    if (!valid)
        return;
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        GAItem item;
        // A missing or non-numeric id reads as 0, and a repeated id replaces the earlier entry.
        item.id = element.attribute(QStringLiteral("id")).toInt();
        // "1" enables, while "true" is not a number and reads as 0. Disabled entries stay in the
        // table and are queued too; the sender thread discards them.
        item.enable = element.attribute(QStringLiteral("enable")).toInt() != 0;
        item.type = element.attribute(QStringLiteral("type"));
        item.name = element.attribute(QStringLiteral("name"));
        item.describe = element.attribute(QStringLiteral("describe"));
        m_items.insert(item.id, item);
    }
}

void QLVGAManager::sendEvent(int id, const QString &value)
{
    const auto found = m_items.constFind(id);
    if (found == m_items.constEnd() || !m_thread)
        return;
    // The value goes into a copy, so the table entry stays unchanged for the next occurrence.
    GAItem item = found.value();
    item.value = value;
    m_thread->addItem(item);
}
