// One running instance per user and X display. The first process holds a lock on a lock file and
// listens on a local socket; a later one sends its message there and exits. A message is a
// 32-bit big-endian byte count followed by the UTF-8 text; the receiver answers "ack".
// Socket and lock live in the user's private runtime folder, else in a folder of the user's own
// under the cache folder (mode 0700, checked for owner and mode), so no other user can reach
// them or take their names first.
#pragma once

#include <QApplication>
#include <QPointer>

class QLocalServer;

class QtSingleApplication : public QApplication {
    Q_OBJECT
public:
    QtSingleApplication(int &argc, char **argv, bool guiEnabled = true);
    QtSingleApplication(const QString &appId, int &argc, char **argv);
    ~QtSingleApplication() override;

    // True when another process of this program already holds the instance.
    bool isRunning() const;
    QString id() const;
    bool sendMessage(const QString &message, int timeout = 5000);
    void setActivationWindow(QWidget *window, bool activateOnMessage = true);

    // Why the last message did not reach the running instance, in words for the user: which
    // process holds the instance, whether it is stopped, and what the channel did. Empty after a
    // delivered message.
    QString sendFailure() const;
    // The process that holds the instance (read from the lock file), 0 when unknown.
    qint64 holderProcessId() const;

    // "qtsingleapp-<prefix>-<checksum>-<session>" for an id (the executable's path when empty).
    static QString socketNameFromId(const QString &id, bool treatAsPath);
    // The session part of the names: the user id in hexadecimal, then "-" and the X display
    // ("1" for ":1.0", "host_10" for "host:10"); without DISPLAY the user id alone.
    static QString desktopSessionId();
    static QString socketNameForPath(const QString &path);
    // The file-system address a socket name is served at; empty when the user has no private
    // folder for it (the reason goes to standard error).
    static QString socketAddress(const QString &socketName);
    // The folder socketAddress serves in: XDG_RUNTIME_DIR when it is a folder of the user's own
    // that no one else may enter, else "<cache>/qtsingleapp-<host>", made and checked the same
    // way. Empty when neither is private.
    static QString privateFolder();

public slots:
    bool sendMessageToSocket(const QString &socketName, const QString &message, int timeout);
    bool sendMessageToSocket(const QString &socketName, const QString &message);
    void activateWindow();

signals:
    void messageReceived(const QString &message);

private:
    void startInstance();
    void onNewConnection();

    QString m_id;
    QString m_socketName;
    QString m_lockPath;
    // The open lock file while this process holds the instance; the kernel lets go of it when
    // the process ends, however it ends.
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
    bool m_running = false;
    QString m_sendFailure;
    QPointer<QWidget> m_activationWindow;
    bool m_activateOnMessage = false;
};
