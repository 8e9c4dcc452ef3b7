#include "platform/QtSingleApplication.h"

#include "platform/LockFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QWidget>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kAck("ack");
// A larger message than this is not a command line; the connection is dropped.
const quint32 kMaxMessageBytes = 1 << 20;
// A host name is cut to this in the fallback folder's name: the whole socket address must stay
// within the 108 bytes a local socket's address may have.
const int kMaxHostLetters = 32;

// Only ASCII letters and digits reach a file name: a host may carry "/", "[" or ":".
QString fileNamePart(QString text)
{
    for (QChar &c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            c = QLatin1Char('_');
    return text;
}

// A folder that only this user may enter: a real folder (a link is not followed), owned by the
// user, closed to group and others. With tighten, a folder of the user's own that is open wider
// is closed first; a folder the user did not make private himself (the runtime folder) is only
// checked.
bool isPrivateFolder(const QString &path, bool tighten, QString *why)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::lstat(native.constData(), &info) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("it is not a folder");
        return false;
    }
    if (info.st_uid != ::getuid()) {
        *why = QStringLiteral("it belongs to user %1").arg(qulonglong(info.st_uid));
        return false;
    }
    if ((info.st_mode & 077) == 0)
        return true;
    if (tighten && ::chmod(native.constData(), 0700) == 0)
        return true;
    *why = QStringLiteral("others may enter it (mode %1)").arg(info.st_mode & 0777, 3, 8, QLatin1Char('0'));
    return false;
}

QString runtimeFolder()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    QString why;
    if (runtime.isEmpty() || !isPrivateFolder(runtime, false, &why))
        return QString();
    return runtime;
}

// "<cache>/qtsingleapp-<host>": the cache folder lies in the user's home, where no other user
// can make the name first; the host keeps apart the machines that share one home.
QString cacheFolder(QString *why)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty() || !QDir().mkpath(base)) {
        *why = QStringLiteral("there is no cache folder");
        return QString();
    }
    const QString host = fileNamePart(QSysInfo::machineHostName()).left(kMaxHostLetters);
    const QString folder = base + QStringLiteral("/qtsingleapp-") + host;
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        *why = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    if (isPrivateFolder(folder, true, why))
        return folder;
    *why = folder + QStringLiteral(": ") + *why;
    return QString();
}

// True when the process is stopped (a signal or a debugger holds it).
bool processIsStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "<pid> (<name>) <state> ...": the name may hold spaces and parentheses.
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && (line.at(close + 2) == 'T' || line.at(close + 2) == 't');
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
    if (m_lockFd >= 0)
        ::close(m_lockFd);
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
    return user + QLatin1Char('-') + fileNamePart(host.isEmpty() ? number : host + QLatin1Char('_') + number);
}

QString QtSingleApplication::socketNameForPath(const QString &path)
{
    return socketNameFromId(path, true);
}

QString QtSingleApplication::privateFolder()
{
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty())
        return runtime;
    QString why;
    const QString folder = cacheFolder(&why);
    if (folder.isEmpty()) {
        // Said once: every start and every message asks again.
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "single instance: no private folder for the socket (%s); this copy runs alone\n",
                qPrintable(why));
        told = true;
    }
    return folder;
}

QString QtSingleApplication::socketAddress(const QString &socketName)
{
    if (socketName.startsWith(QLatin1Char('/')))
        return socketName;
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + socketName;
}

void QtSingleApplication::startInstance()
{
    m_socketName = socketNameFromId(m_id, false);
    const QString address = socketAddress(m_socketName);
    // With nowhere private to meet, this copy runs on its own rather than where another user
    // could reach or block it.
    if (address.isEmpty())
        return;
    m_lockPath = address + QStringLiteral("-lockfile");
    // A lock file left by a killed copy, naming a process id that is now another process, never
    // stands in the way: the lock went with the copy.
    const QByteArray lockName = QFile::encodeName(m_lockPath);
    const LockFile lock = takeLockFile(m_lockPath);
    if (lock.fd < 0) {
        if (lock.error == EWOULDBLOCK)
            m_running = true;
        else
            std::fprintf(
                stderr, "single instance: cannot lock %s: %s\n", lockName.constData(), std::strerror(lock.error));
        return;
    }
    m_lockFd = lock.fd;
    // The holder's process id, for the words a later start gives when this one does not answer.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(m_lockFd, 0) != 0 || ::pwrite(m_lockFd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        std::fprintf(stderr, "single instance: cannot write %s: %s\n", lockName.constData(), std::strerror(errno));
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

qint64 QtSingleApplication::holderProcessId() const
{
    QFile lock(m_lockPath);
    if (m_lockPath.isEmpty() || !lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine(32).trimmed().toLongLong();
}

QString QtSingleApplication::sendFailure() const
{
    if (m_sendFailure.isEmpty())
        return QString();
    const qint64 pid = holderProcessId();
    if (pid <= 0)
        return QStringLiteral("the running copy %1").arg(m_sendFailure);
    if (processIsStopped(pid))
        return QStringLiteral("the running copy (process %1) is stopped and %2").arg(pid).arg(m_sendFailure);
    return QStringLiteral("the running copy (process %1) %2").arg(pid).arg(m_sendFailure);
}

bool QtSingleApplication::sendMessageToSocket(const QString &socketName, const QString &message, int timeout)
{
    m_sendFailure.clear();
    if (socketName.isEmpty()) {
        m_sendFailure = QStringLiteral("has no channel");
        return false;
    }
    const QString address = socketAddress(socketName);
    QLocalSocket socket;
    bool connected = false;
    for (int attempt = 0; attempt < 2 && !connected; ++attempt) {
        socket.connectToServer(address, QIODevice::ReadWrite);
        connected = socket.waitForConnected(timeout / 2);
        if (!connected && attempt == 0)
            QThread::msleep(250);
    }
    if (!connected) {
        m_sendFailure = QStringLiteral("takes no connection on %1 (%2)").arg(address, socket.errorString());
        return false;
    }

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
    if (!ok)
        m_sendFailure = QStringLiteral("did not answer within %1 seconds").arg(double(timeout) / 1000.0);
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

// A second start brings the window to the front wherever it is: minimised, or hidden to the tray
// (as the tray's own Show does).
void QtSingleApplication::activateWindow()
{
    if (!m_activationWindow)
        return;
    if (m_activationWindow->isHidden())
        m_activationWindow->show();
    m_activationWindow->setWindowState(m_activationWindow->windowState() & ~Qt::WindowMinimized);
    m_activationWindow->raise();
    m_activationWindow->activateWindow();
}
