// A small HTTP/1.1 server on 127.0.0.1 for the tests of the online services: it records every
// request (method, target, headers in their order, body) and answers each path as the test
// scripts it. It serves on the test's own event loop, so tests wait with QTRY_* or a signal.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>

// One request as it came in. Header names are matched without regard to case, and the first of
// several equal names wins.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The target up to its query: "/a?b=1" gives "/a". Answers are looked up by this, so a query
    // never selects a different one.
    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    int headerIndex(const QByteArray &name) const
    {
        for (int i = 0; i < headers.size(); ++i)
            if (headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Empty both for a missing header and for one without a value; headerIndex tells the two
    // apart.
    QByteArray header(const QByteArray &name) const
    {
        const int i = headerIndex(name);
        return i < 0 ? QByteArray() : headers.at(i).second;
    }
};

// Left as built, this is a 200 with an empty body. Content-Length and Connection are added when
// the answer is written, so they do not belong in headers.
struct ScriptedResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    LocalHttpServer() { connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept); }

    // Port 0 lets the system pick a free port, so port() and base() are of use only after this has
    // returned true.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    void close() { m_server.close(); }
    quint16 port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // A second call for the same path replaces the first. The lookup happens when a request is
    // complete, so a test can change an answer between requests.
    void respond(const QByteArray &path, const ScriptedResponse &response) { m_responses.insert(path, response); }

    QList<RecordedRequest> requests;
    // Connections that never formed an HTTP request (a TLS hello, say).
    int malformed = 0;

signals:
    void requestReceived();

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void readFrom(QTcpSocket *socket)
    {
        // TCP may deliver a request in pieces, so the bytes gather here per socket until it is
        // whole. The reference dies with the map entry: nothing may use it after the remove.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            // Three bytes or fewer could still be the beginning of a method, so they are not
            // judged yet.
            if (buffer.size() > 3 && !buffer.startsWith("GET ") && !buffer.startsWith("POST ")) {
                ++malformed;
                m_buffers.remove(socket);
                socket->abort();
            }
            return;
        }
        RecordedRequest request;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.append({ lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed() });
        }
        // Without the header this is 0, and the request counts as complete at the blank line.
        const int length = request.header("Content-Length").toInt();
        // The 4 is the blank line's "\r\n\r\n": with end at 100 and a length of 20, 124 bytes are
        // needed. Until then the buffer stays, and the next call parses the headers afresh.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        m_buffers.remove(socket);
        requests.append(request);

        // A path without a script gets a 404, and its request is recorded all the same.
        const ScriptedResponse response = m_responses.value(request.path(), ScriptedResponse { 404, "not here", {} });
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
        for (const auto &header : response.headers)
            answer += header.first + ": " + header.second + "\r\n";
        answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        answer += response.body;
        socket->write(answer);
        // Closes only after the pending answer has been written; abort() would drop it.
        socket->disconnectFromHost();
        // By now the request is in the list, so a slot can read requests.last(); the client may
        // not have its answer yet.
        emit requestReceived();
    }

    QTcpServer m_server;
    QMap<QByteArray, ScriptedResponse> m_responses;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};
