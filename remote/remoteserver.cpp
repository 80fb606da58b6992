#include "remote/remoteserver.h"

#include "remote/remotehttp.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

// The page is a resource of this static library: named here, or the linker leaves it out.
static void initPageResource() {
    Q_INIT_RESOURCE(remote);
}

namespace remote {

namespace {

// Accepted TCP connections still sending their request head; beyond this many, new ones are closed at
// once, so a crowd of idle connections cannot hold the program's descriptors.
constexpr int kMaxHttpConnections = 2 * kMaxConnections;
// A frame or message this big is not read at all: the WebSocket layer closes the connection. Between the
// protocol's limit and this one the page gets the "too-large" answer.
constexpr quint64 kMaxReadBytes = 64 * 1024;
// The shortest time between two pushes of the state: one frame.
constexpr qint64 kPushIntervalMs = 16;
// "Try again later", which the WebSocket layer has no name for.
constexpr auto kCloseTryAgainLater = QWebSocketProtocol::CloseCode(1013);

const QByteArray& pageBytes() {
    static const QByteArray page = [] {
        QFile f(QStringLiteral(":/remote/console.html"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return page;
}

QString listenProblem(const QTcpServer& tcp, const QHostAddress& address, quint16 port) {
    const QString where = QStringLiteral("%1:%2").arg(address.toString()).arg(port);
    switch (tcp.serverError()) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral(
                   "リモート操作盤を始められません。\r\nポート %1 はほかのプログラムが使っています。"
                   "\r\nほかのポート番号を指定してください。")
            .arg(port);
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral(
                   "リモート操作盤を始められません。\r\nアドレス %1 はこのコンピュータにありません。")
            .arg(address.toString());
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("リモート操作盤を始められません。\r\n%1 で待ち受ける権限がありません。"
                              "\r\n1024 以上のポート番号を指定してください。")
            .arg(where);
    default:
        return QStringLiteral("リモート操作盤を始められません。\r\n%1 で待ち受けできません（%2）。")
            .arg(where, tcp.errorString());
    }
}

} // namespace

struct Server::Client {
    QWebSocket* socket = nullptr;
    RateLimit rate{kMaxCommandsPerSecond, 1000};
    bool paired = false;
    int wrongCodes = 0;
    QByteArray lastState;
};

Server::Server(Console& console, QObject* parent)
    : QObject(parent), m_console(console), m_pushLater(new QTimer(this)) {
    initPageResource();
    m_clock.start();
    m_lastPushMs = -kPushIntervalMs;
    m_pushLater->setSingleShot(true);
    m_pushLater->setTimerType(Qt::PreciseTimer);
    connect(m_pushLater, &QTimer::timeout, this, &Server::pushState);
}

Server::~Server() {
    close();
}

QString Server::listen(const QHostAddress& address, quint16 port) {
    close();
    m_tcp = std::make_unique<QTcpServer>();
    if (!m_tcp->listen(address, port)) {
        const QString problem = listenProblem(*m_tcp, address, port);
        m_tcp.reset();
        return problem;
    }
    m_ws = std::make_unique<QWebSocketServer>(QStringLiteral("fareboard"), QWebSocketServer::NonSecureMode);
    m_ws->setMaxPendingConnections(kMaxConnections + 1);
    connect(m_ws.get(), &QWebSocketServer::newConnection, this, &Server::acceptWebSocket);
    connect(m_tcp.get(), &QTcpServer::newConnection, this, &Server::acceptTcp);
    m_code = newPairingCode();
    m_tokens = TokenStore();
    return {};
}

void Server::close() {
    m_presses.clear();
    for (Client* client : std::as_const(m_clients)) {
        client->socket->disconnect(this);
        client->socket->abort();
        client->socket->deleteLater();
        delete client;
    }
    m_clients.clear();
    for (QTcpSocket* socket : std::as_const(m_http)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_http.clear();
    watchTurns();
    m_ws.reset();
    m_tcp.reset();
    m_code.clear();
}

bool Server::isListening() const {
    return m_tcp && m_tcp->isListening();
}

QHostAddress Server::address() const {
    return m_tcp ? m_tcp->serverAddress() : QHostAddress();
}

quint16 Server::port() const {
    return m_tcp ? m_tcp->serverPort() : 0;
}

void Server::acceptTcp() {
    while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
        if (m_http.size() >= kMaxHttpConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_http << socket;
        // Each answer is a small message that the page waits for: sent at once, not held back to be
        // joined with the next one.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropHttp(socket); });
        // A head that never ends is not waited for; the timer lives only as long as the connection.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, socket] { dropHttp(socket); });
        timer->start(m_headTimeoutMs);
    }
}

void Server::dropHttp(QTcpSocket* socket) {
    if (!m_http.removeOne(socket)) return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void Server::readHead(QTcpSocket* socket) {
    // Peeked, not read: an upgrade leaves the head in place for the WebSocket layer to read itself.
    const QByteArray bytes = socket->peek(kMaxRequestHead + 1);
    const RequestHead head = parseRequestHead(bytes);
    auto answer = [&](int status, const QByteArray& body, bool page) {
        m_http.removeOne(socket);
        socket->disconnect(this);
        for (QTimer* t : socket->findChildren<QTimer*>())
            delete t;
        socket->write(httpResponse(status, body, page));
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never reads its answer is not waited for.
        QTimer::singleShot(m_headTimeoutMs, socket, [socket] { socket->abort(); });
    };
    switch (head.status) {
    case RequestHead::Status::Incomplete:
        return;
    case RequestHead::Status::TooLarge:
        return answer(431, {}, false);
    case RequestHead::Status::Bad:
        return answer(400, {}, false);
    case RequestHead::Status::Complete:
        break;
    }
    switch (routeOf(head)) {
    case Route::Page:
        return answer(200, pageBytes(), true);
    case Route::NotFound:
        return answer(404, "Not Found\n", false);
    case Route::MethodNotAllowed:
        return answer(405, {}, false);
    case Route::BadRequest:
        return answer(400, {}, false);
    case Route::WebSocket:
        break;
    }
    m_http.removeOne(socket);
    socket->disconnect(this);
    for (QTimer* t : socket->findChildren<QTimer*>())
        delete t;
    // The WebSocket layer answers each ping with a pong of its own, which send() never sees: a peer that
    // pings without reading would pile them up here without end. Looked at as each read comes in, before
    // the WebSocket layer takes it, a backlog past the bound cuts the connection.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket->bytesToWrite() > m_maxQueued) socket->abort();
    });
    m_ws->handleConnection(socket);
}

bool Server::originAllowed(QWebSocket* socket) const {
    const QByteArray host = socket->request().rawHeader("Host");
    return originMatches(socket->origin().toUtf8(), host);
}

void Server::acceptWebSocket() {
    while (QWebSocket* socket = m_ws->nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(kMaxReadBytes);
        socket->setMaxAllowedIncomingMessageSize(kMaxReadBytes);
        if (!originAllowed(socket)) {
            closeSoon(socket, QWebSocketProtocol::CloseCodePolicyViolated);
            continue;
        }
        auto* client = new Client;
        client->socket = socket;
        m_clients << client;
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
            if (Client* c = clientOf(socket)) onText(c, text);
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) {
            if (Client* c = clientOf(socket)) onBinary(c);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            if (Client* c = clientOf(socket)) drop(c);
        });
        if (m_clients.size() > kMaxConnections) {
            sendError(client, Error::Busy);
            if (clientOf(socket)) drop(client, kCloseTryAgainLater);
            continue;
        }
        emit clientsChanged();
    }
}

Server::Client* Server::clientOf(QWebSocket* socket) const {
    for (Client* c : m_clients)
        if (c->socket == socket) return c;
    return nullptr;
}

void Server::closeSoon(QWebSocket* socket, QWebSocketProtocol::CloseCode code) {
    socket->disconnect(this);
    // What was sent last (the reason) goes out before the close; a peer that does not answer the close
    // within a second is cut off. The socket goes either way: one that has closed by then emits nothing
    // more, and waiting for its "disconnected" would keep it for good.
    socket->close(code);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(1000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void Server::drop(Client* client, std::optional<QWebSocketProtocol::CloseCode> code) {
    if (!m_clients.removeOne(client)) return;
    QWebSocket* socket = client->socket;
    delete client;
    if (code) {
        closeSoon(socket, *code);
    } else {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    watchTurns();
    emit clientsChanged();
}

void Server::send(Client* client, const QByteArray& message) {
    // A page that stops reading is dropped before its backlog grows past the bound.
    if (client->socket->bytesToWrite() + message.size() > m_maxQueued) return drop(client);
    client->socket->sendTextMessage(QString::fromUtf8(message));
}

void Server::sendError(Client* client, Error error) {
    send(client, errorReply(error));
}

void Server::onBinary(Client* client) {
    if (!client->rate.take(m_clock.elapsed())) return sendError(client, Error::Rate);
    sendError(client, Error::Binary);
}

void Server::onText(Client* client, const QString& text) {
    if (!client->rate.take(m_clock.elapsed())) return sendError(client, Error::Rate);
    const Parsed parsed = parseMessage(text.toUtf8());
    if (parsed.error == Error::Pairing) {
        Message none;
        none.type = Message::Type::Pair;
        return pair(client, none);
    }
    if (parsed.error != Error::None) return sendError(client, parsed.error);
    const Message& m = parsed.message;
    switch (m.type) {
    case Message::Type::Pair:
        return pair(client, m);
    case Message::Type::Resume:
        return resume(client, m);
    case Message::Type::Press:
        if (!client->paired) return sendError(client, Error::Unpaired);
        m_presses.push_back({client->socket, m.key, m.id});
        // Run from the event loop, not from inside the WebSocket layer's reading of this page: a press
        // that opens a dialog keeps the handler it runs in from returning, and the page's later messages
        // would sit unread until the dialog had gone.
        QMetaObject::invokeMethod(this, &Server::runPresses, Qt::QueuedConnection);
        return;
    }
}

void Server::pair(Client* client, const Message& message) {
    const bool right = !message.code.isEmpty() && constantTimeEquals(message.code.toUtf8(), m_code.toUtf8());
    // While the budget of wrong codes is spent, no code is even compared: the right one is refused too,
    // so a guess tells nothing.
    const bool budgetLeft = m_wrongCodes.wouldTake(m_clock.elapsed());
    if (!right || !budgetLeft) {
        if (budgetLeft) m_wrongCodes.take(m_clock.elapsed());
        ++client->wrongCodes;
        QWebSocket* socket = client->socket;
        sendError(client, Error::Pairing);
        if (client->wrongCodes >= kMaxWrongCodes && clientOf(socket))
            drop(client, QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    client->paired = true;
    client->wrongCodes = 0;
    QWebSocket* socket = client->socket;
    send(client, pairedMessage(m_tokens.issue()));
    if (clientOf(socket)) sendState(client, stateMessage(m_console.state()));
    watchTurns();
}

void Server::resume(Client* client, const Message& message) {
    if (!m_tokens.isValid(message.token)) return sendError(client, Error::Token);
    client->paired = true;
    QWebSocket* socket = client->socket;
    send(client, pairedMessage(message.token));
    if (clientOf(socket)) sendState(client, stateMessage(m_console.state()));
    watchTurns();
}

void Server::runPresses() {
    // One press at a time, in the order they came, and never inside a blocking pause of the program: a
    // press that comes meanwhile waits for the pause's end, as a click does.
    if (m_running) {
        // Come back to from inside a press that has not returned and holds no pause: it runs a dialog's
        // own loop, and the console takes no click while the dialog is in front. Whatever waits is
        // refused now, as the clicks are; kept, it would all run at once behind the user's back when the
        // dialog goes.
        if (!m_console.inputHeld()) refuseWaiting();
        return;
    }
    if (m_console.inputHeld()) {
        if (!m_waitingForInput) {
            m_waitingForInput = true;
            m_console.whenInputTaken(this, [this] {
                m_waitingForInput = false;
                runPresses();
            });
        }
        return;
    }
    m_running = true;
    // Only the presses already here run now. A handler that lets the screen paint also reads the sockets,
    // so presses keep coming while these run; were they taken in the same go, a crowd of pages faster
    // than the program could keep it inside this loop for ever, away from the desktop's own input. They
    // wait for the next turn of the event loop instead.
    for (size_t batch = m_presses.size(); batch > 0 && !m_presses.empty() && !m_console.inputHeld();
         --batch) {
        const Press press = m_presses.front();
        m_presses.pop_front();
        const bool accepted = m_console.press(press.key);
        if (Client* client = clientOf(press.socket.data()))
            send(client, ackMessage(press.key, press.id, accepted));
    }
    m_running = false;
    if (!m_presses.empty()) QMetaObject::invokeMethod(this, &Server::runPresses, Qt::QueuedConnection);
}

void Server::refuseWaiting() {
    while (!m_presses.empty()) {
        const Press press = m_presses.front();
        m_presses.pop_front();
        if (Client* client = clientOf(press.socket.data()))
            send(client, ackMessage(press.key, press.id, false));
    }
}

void Server::sendState(Client* client, const QByteArray& state) {
    if (client->lastState == state) return;
    client->lastState = state;
    send(client, state);
}

void Server::pushState() {
    const QByteArray state = stateMessage(m_console.state());
    if (state == m_lastPushed) return;
    // However fast the console changes, the pages hear of it at most once a frame: a burst of presses
    // costs one message per page, and the last state of the burst always goes out.
    const qint64 since = m_clock.elapsed() - m_lastPushMs;
    if (since < kPushIntervalMs) {
        if (!m_pushLater->isActive()) m_pushLater->start(int(kPushIntervalMs - since));
        return;
    }
    m_pushLater->stop();
    m_lastPushed = state;
    m_lastPushMs = m_clock.elapsed();
    const QList<Client*> clients = m_clients;
    for (Client* client : clients)
        if (client->paired && m_clients.contains(client)) sendState(client, state);
}

void Server::watchTurns() {
    // The state is looked at as each turn of the event loop ends (before the loop waits, or as it goes
    // on without waiting), and only while a paired page is there to be told: with no page the program
    // does nothing more than without a remote, and the look never wakes the program itself.
    bool wanted = false;
    for (Client* c : std::as_const(m_clients))
        wanted |= c->paired;
    if (wanted == m_watching) return;
    m_watching = wanted;
    if (wanted) {
        QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
        m_turns = connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &Server::pushState);
        m_awake = connect(loop, &QAbstractEventDispatcher::awake, this, &Server::pushState);
    } else {
        disconnect(m_turns);
        disconnect(m_awake);
        m_pushLater->stop();
        m_lastPushed.clear();
    }
}

} // namespace remote
