// The usage-analytics manager: the table of configured events read from "GAConfigure.dat" and
// the hand-over of each occurrence to the sender thread. GUI thread only. Without the file, or
// before start, every event is dropped.
#pragma once

#include "app/base/GAItem.h"

#include <QMap>
#include <QObject>
#include <QString>

class QDomDocument;
class QLVGAThread;

class QLVGAManager : public QObject {
    Q_OBJECT
public:
    static QLVGAManager *instance();
    // Deletes the manager. The sender thread is left running idle until the process ends.
    static void release();

    // Creates the sender on the first call, and hands it the client id, the product name and
    // the collect address of the online services file on every call.
    void start(const QString &clientId, const QString &productName);
    void readConfig(const QString &path);
    // Parses the file into the document. A file that does not parse is logged and left as it
    // is, and false is returned, so analytics stays off for this run.
    bool isValidFile(const QString &path, QDomDocument &document);
    // Queues a copy of the configured event with this value; dropped when the id is not
    // configured or the sender has not started.
    void sendEvent(int id, const QString &value);

    QLVGAThread *sender() const { return m_thread; }
    const QMap<int, GAItem> &events() const { return m_items; }

private:
    QLVGAManager() = default;
    ~QLVGAManager() override = default;

    QLVGAThread *m_thread = nullptr;
    QMap<int, GAItem> m_items;
};
