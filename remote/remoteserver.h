#pragma once
// The remote console's server: one port on one address, the page at "/" and the WebSocket at "/ws",
// over an HTTP front of its own (a QTcpServer that reads each request head within fixed bounds and hands
// only a checked upgrade to the WebSocket layer). Every press runs through the console it is given,
// exactly as a click on the console would run; the console's state goes to every paired page whenever it
// changes. The server exists only while the remote is on: without it nothing of it runs.

#include "remote/remotemodule.h"
#include "remote/remoteprotocol.h"
#include "remote/remotesecurity.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocketProtocol>
#include <deque>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace remote {

class Server : public QObject {
    Q_OBJECT
  public:
    explicit Server(Console& console, QObject* parent = nullptr);
    ~Server() override;

    // Starts listening with a new pairing code. Returns "" when listening, or the message the user is
    // to read (the port in use, an address this machine does not have). Port 0 takes a free port.
    QString listen(const QHostAddress& address, quint16 port);
    void close();
    bool isListening() const;
    QHostAddress address() const;
    quint16 port() const;
    QString pairingCode() const { return m_code; }

    // The most a page may leave unread before it is dropped; 256 KiB by default, tests set less.
    void setMaxQueuedBytes(qint64 bytes) { m_maxQueued = bytes; }
    // Wrong codes taken from all connections together in a window: beyond them every pairing is refused
    // until the window has passed, so that reconnecting does not buy a guesser more tries. 10 a minute.
    void setWrongCodeBudget(int codes, qint64 windowMs) { m_wrongCodes = RateLimit(codes, windowMs); }
    // How long a connection may take to send its request head (10 s).
    void setHeadTimeoutMs(int ms) { m_headTimeoutMs = ms; }

    int webSocketCount() const { return int(m_clients.size()); }
    int httpConnectionCount() const { return int(m_http.size()); }

  signals:
    void clientsChanged();

  private:
    struct Client;
    struct Press {
        QPointer<QWebSocket> socket;
        QString key;
        std::optional<int32_t> id;
    };

    void acceptTcp();
    void readHead(QTcpSocket* socket);
    void dropHttp(QTcpSocket* socket);
    void acceptWebSocket();
    void onText(Client* client, const QString& text);
    void onBinary(Client* client);
    void pair(Client* client, const Message& message);
    void resume(Client* client, const Message& message);
    void runPresses();
    void refuseWaiting();
    void send(Client* client, const QByteArray& message);
    void sendError(Client* client, Error error);
    void sendState(Client* client, const QByteArray& state);
    void pushState();
    void watchTurns();
    // Without a code the connection is cut at once (a page that reads nothing); with one it is told.
    void drop(Client* client, std::optional<QWebSocketProtocol::CloseCode> code = std::nullopt);
    void closeSoon(QWebSocket* socket, QWebSocketProtocol::CloseCode code);
    Client* clientOf(QWebSocket* socket) const;
    bool originAllowed(QWebSocket* socket) const;

    Console& m_console;
    std::unique_ptr<QTcpServer> m_tcp;
    std::unique_ptr<QWebSocketServer> m_ws;
    QString m_code;
    TokenStore m_tokens;
    RateLimit m_wrongCodes{10, 60000};
    QList<QTcpSocket*> m_http;
    QList<Client*> m_clients;
    std::deque<Press> m_presses;
    bool m_running = false;
    bool m_waitingForInput = false;
    bool m_watching = false;
    QMetaObject::Connection m_turns, m_awake;
    QTimer* m_pushLater;
    QByteArray m_lastPushed;
    qint64 m_lastPushMs = 0;
    QElapsedTimer m_clock;
    qint64 m_maxQueued = 256 * 1024;
    int m_headTimeoutMs = 10000;
};

} // namespace remote
