#include "platform/QtSingleApplication.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QWidget>
#include <QtEndian>
#include <unistd.h>

namespace {

const QByteArray kAck("ack");
// A larger message than this is not a command line; the connection is dropped.
const quint32 kMaxMessageBytes = 1 << 20;

QString privateRuntimeFolder()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (runtime.isEmpty())
        return QString();
    const QFileInfo info(runtime);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    if (!info.isDir() || info.ownerId() != getuid() || (info.permissions() & others))
        return QString();
    return runtime;
}

// Reads one framed message as it arrives and answers it.
class MessageReader : public QObject {
public:
    MessageReader(QLocalSocket *socket, QtSingleApplication *app)
        : QObject(socket)
        , m_socket(socket)
        , m_app(app)
    {
        connect(socket, &QLocalSocket::readyRead, this, &MessageReader::onReadyRead);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void onReadyRead()
    {
        m_buffer += m_socket->readAll();
        if (m_buffer.size() < 4)
            return;
        quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        if (length == 0xffffffffu) // a null byte array written by QDataStream
            length = 0;
        if (length > kMaxMessageBytes) {
            m_socket->abort();
            return;
        }
        if (quint32(m_buffer.size()) < 4 + length || m_done)
            return;
        m_done = true;
        const QString message = QString::fromUtf8(m_buffer.constData() + 4, int(length));
        m_socket->write(kAck);
        m_socket->flush();
        m_socket->disconnectFromServer();
        emit m_app->messageReceived(message);
    }

    QLocalSocket *m_socket;
    QtSingleApplication *m_app;
    QByteArray m_buffer;
    bool m_done = false;
};

} // namespace

QtSingleApplication::QtSingleApplication(int &argc, char **argv, bool guiEnabled)
    : QApplication(argc, argv, guiEnabled)
{
    startInstance();
}

QtSingleApplication::QtSingleApplication(const QString &appId, int &argc, char **argv)
    : QApplication(argc, argv)
    , m_id(appId)
{
    startInstance();
}

QtSingleApplication::~QtSingleApplication()
{
    if (m_server)
        m_server->close();
    delete m_lock;
}

QString QtSingleApplication::socketNameFromId(const QString &id, bool treatAsPath)
{
    QString key = id;
    bool asPath = treatAsPath;
    if (key.isEmpty()) {
        key = QCoreApplication::applicationFilePath();
        asPath = true;
    }
    QString prefix = key;
    if (asPath) {
        key.replace(QLatin1Char('\\'), QLatin1Char('/'));
        key = key.toLower();
        prefix = key.section(QLatin1Char('/'), -1);
    }
    QString letters;
    for (QChar c : prefix)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            letters += c;
    letters.truncate(6);
    const QByteArray bytes = key.toUtf8();
    const quint16 checksum = qChecksum(bytes.constData(), uint(bytes.size()));
    return QStringLiteral("qtsingleapp-%1-%2-%3").arg(letters).arg(checksum, 0, 16).arg(desktopSessionId());
}

// A desktop session is a user on one X display: two displays of one user (a second seat, a
// remote desktop) each run their own copy, while ":0" and ":0.0" are the same session.
QString QtSingleApplication::desktopSessionId()
{
    const QString user = QString::number(qulonglong(getuid()), 16);
    QString display = QString::fromLocal8Bit(qgetenv("DISPLAY")).trimmed();
    const int colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return user;
    QString host = display.left(colon);
    if (host == QLatin1String("unix"))
        host.clear();
    const QString number = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
    // Only letters and digits reach the file name: a host may carry "/", "[" or ":".
    QString id = host.isEmpty() ? number : host + QLatin1Char('_') + number;
    for (QChar &c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            c = QLatin1Char('_');
    return user + QLatin1Char('-') + id;
}

QString QtSingleApplication::socketNameForPath(const QString &path)
{
    return socketNameFromId(path, true);
}

QString QtSingleApplication::socketAddress(const QString &socketName)
{
    if (socketName.startsWith(QLatin1Char('/')))
        return socketName;
    QString folder = privateRuntimeFolder();
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + socketName;
}

void QtSingleApplication::startInstance()
{
    m_socketName = socketNameFromId(m_id, false);
    const QString address = socketAddress(m_socketName);
    m_lock = new QLockFile(address + QStringLiteral("-lockfile"));
    // Age never makes the lock stale; a holder that died does (QLockFile checks the process).
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_running = true;
        return;
    }
    // We hold the lock, so a socket file left by a killed instance is stale.
    QLocalServer::removeServer(address);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(address))
        qWarning("single instance: cannot listen on %s: %s", qPrintable(address), qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &QtSingleApplication::onNewConnection);
}

void QtSingleApplication::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection())
        new MessageReader(socket, this);
}

bool QtSingleApplication::isRunning() const
{
    return m_running;
}

QString QtSingleApplication::id() const
{
    return m_id;
}

bool QtSingleApplication::sendMessage(const QString &message, int timeout)
{
    if (!isRunning())
        return false;
    return sendMessageToSocket(m_socketName, message, timeout);
}

bool QtSingleApplication::sendMessageToSocket(const QString &socketName, const QString &message, int timeout)
{
    if (socketName.isEmpty())
        return false;
    QLocalSocket socket;
    bool connected = false;
    for (int attempt = 0; attempt < 2 && !connected; ++attempt) {
        socket.connectToServer(socketAddress(socketName), QIODevice::ReadWrite);
        connected = socket.waitForConnected(timeout / 2);
        if (!connected && attempt == 0)
            QThread::msleep(250);
    }
    if (!connected)
        return false;

    const QByteArray bytes = message.toUtf8();
    QDataStream stream(&socket);
    stream.writeBytes(bytes.constData(), uint(bytes.size()));
    bool ok = socket.waitForBytesWritten(timeout);
    if (ok)
        ok = socket.bytesAvailable() >= kAck.size() || socket.waitForReadyRead(timeout);
    if (ok) {
        // The answer may come in pieces.
        while (socket.bytesAvailable() < kAck.size() && socket.waitForReadyRead(timeout)) { }
        ok = socket.read(kAck.size()) == kAck;
    }
    socket.disconnectFromServer();
    return ok;
}

bool QtSingleApplication::sendMessageToSocket(const QString &socketName, const QString &message)
{
    return sendMessageToSocket(socketName, message, 5000);
}

void QtSingleApplication::setActivationWindow(QWidget *window, bool activateOnMessage)
{
    m_activationWindow = window;
    if (activateOnMessage == m_activateOnMessage)
        return;
    m_activateOnMessage = activateOnMessage;
    if (activateOnMessage)
        connect(this, &QtSingleApplication::messageReceived, this, &QtSingleApplication::activateWindow);
    else
        disconnect(this, &QtSingleApplication::messageReceived, this, &QtSingleApplication::activateWindow);
}

void QtSingleApplication::activateWindow()
{
    if (!m_activationWindow)
        return;
    // A window hidden in the tray stays hidden; only its state changes.
    m_activationWindow->setWindowState(m_activationWindow->windowState() & ~Qt::WindowMinimized);
    m_activationWindow->raise();
    m_activationWindow->activateWindow();
}
