// One running instance per user, X display and executable. The first process takes a lock file and
// listens on a local socket; a later one sends its message there and exits. A message is a
// 32-bit big-endian byte count followed by the UTF-8 text; the receiver answers "ack".
// Socket and lock live in the user's private runtime folder (else the temporary folder, with
// the socket restricted to the user), so no other user can reach them.
#pragma once

#include <QApplication>
#include <QPointer>

class QLocalServer;
class QLockFile;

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

    // "qtsingleapp-<prefix>-<checksum>-<session>" for an id (the executable's path when empty).
    static QString socketNameFromId(const QString &id, bool treatAsPath);
    // The session part of the names: the user id in hexadecimal, then "-" and the X display
    // ("1" for ":1.0", "host_10" for "host:10"); without DISPLAY the user id alone.
    static QString desktopSessionId();
    static QString socketNameForPath(const QString &path);
    // The file-system address a socket name is served at.
    static QString socketAddress(const QString &socketName);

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
    QLockFile *m_lock = nullptr;
    QLocalServer *m_server = nullptr;
    bool m_running = false;
    QPointer<QWidget> m_activationWindow;
    bool m_activateOnMessage = false;
};
