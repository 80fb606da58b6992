/*
 * Connects to the server under test as soon as it is built, then lets a test send JSON and wait
 * for the answers. Messages arrive only while an event loop runs, which the waiting methods
 * provide. Nothing is removed from `received`, so counts cover the whole connection: after seven
 * acks, last("ack", 8) waits for the next one.
 */
#pragma once
// A page as the tests play it: a WebSocket client on loopback that keeps every message it is sent.

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <memory>

struct Peer {
    std::unique_ptr<QWebSocket> socket;
    QList<QJsonObject> received;
    bool closed = false;
    int closeCode = -1;

    // `origin` "" sends none; otherwise as given, or the page's own when left as "self".
    Peer(quint16 port, const QString& origin = QStringLiteral("self")) {
        const QString own = QStringLiteral("http://127.0.0.1:%1").arg(port);
        socket = std::make_unique<QWebSocket>(origin == QLatin1String("self") ? own : origin);
        // The handlers capture this, so a Peer must not be moved once built. Text that is not a
        // JSON object is kept as an empty object.
        QObject::connect(
            socket.get(), &QWebSocket::textMessageReceived, socket.get(),
            [this](const QString& t) { received << QJsonDocument::fromJson(t.toUtf8()).object(); });
        QObject::connect(socket.get(), &QWebSocket::disconnected, socket.get(), [this] {
            closed = true;
            closeCode = int(socket->closeCode());
        });
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    }

    bool waitOpen() {
        // A disconnect also ends the wait, so the state is checked again to tell it from success.
        return QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState || closed; },
                               5000) &&
               socket->state() == QAbstractSocket::ConnectedState;
    }
    void send(const QByteArray& json) { socket->sendTextMessage(QString::fromUtf8(json)); }

    int count(const QString& type) const {
        int n = 0;
        for (const QJsonObject& m : received)
            n += m.value(QLatin1String("type")).toString() == type;
        return n;
    }
    // The last message of `type`, waited for until there are `atLeast` of them.
    QJsonObject last(const QString& type, int atLeast = 1) {
        (void)QTest::qWaitFor([&] { return count(type) >= atLeast || closed; }, 5000);
        // Reached on timeout or disconnect too, so the result may come from fewer than `atLeast`
        // messages.
        for (qsizetype i = received.size() - 1; i >= 0; --i)
            if (received[i].value(QLatin1String("type")).toString() == type) return received[i];
        return {};
    }
    QString lastError(int atLeast = 1) {
        return last(QStringLiteral("error"), atLeast).value(QLatin1String("error")).toString();
    }

    // Empty if no token came; a second call on one Peer would find the first answer at once.
    QString pair(const QString& code) {
        send(QStringLiteral(R"({"type":"pair","code":"%1"})").arg(code).toUtf8());
        return last(QStringLiteral("paired")).value(QLatin1String("token")).toString();
    }
    void press(const QString& key, int id = -1) {
        send(id < 0 ? QStringLiteral(R"({"type":"press","key":"%1"})").arg(key).toUtf8()
                    : QStringLiteral(R"({"type":"press","key":"%1","id":%2})").arg(key).arg(id).toUtf8());
    }
};
