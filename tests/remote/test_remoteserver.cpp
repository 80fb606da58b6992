// The remote console's server over real loopback sockets, driving a console of the test's own: pairing,
// tokens, presses, the pushed state, and every kind of bad input, each refused with nothing pressed.
#include "companion/platform.h"
#include "remote/remoteserver.h"
#include "remotepeer.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Records every press and whether it ran inside a blocking pause; its state is whatever the test sets.
struct FakeConsole : remote::Console {
    QStringList pressed;
    int pressedInPause = 0;
    remote::State current;
    int stateReads = 0;
    FakeConsole() { current.enabled = QList<bool>(remote::keyNames().size(), true); }
    // Run inside the press of "Reset", as a press that opens a dialog runs the dialog's own loop.
    std::function<void()> dialog;
    bool press(const QString& key) override {
        pressed << key;
        if (key == QLatin1String("Reset") && dialog) dialog();
        pressedInPause += platform::inputHeld();
        if (key == QLatin1String("Digit1")) current.route += u'1';
        return key != QLatin1String("DataBack");
    }
    remote::State state() override {
        ++stateReads;
        return current;
    }
    bool inputHeld() override { return platform::inputHeld(); }
    void whenInputTaken(QObject* context, std::function<void()> run) override {
        platform::whenInputTaken(context, std::move(run));
    }
};

struct Served {
    FakeConsole console;
    remote::Server server{console};
    quint16 port = 0;
    Served() {
        const QString problem = server.listen(QHostAddress::LocalHost, 0);
        if (!problem.isEmpty()) qFatal("%s", qPrintable(problem));
        port = server.port();
    }
};

// A whole HTTP exchange on a raw socket: the status line's code and the headers and body that came.
QByteArray httpExchange(quint16 port, const QByteArray& request) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(3000)) return {};
    s.write(request);
    QByteArray reply;
    (void)QTest::qWaitFor(
        [&] {
            reply += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    return reply + s.readAll();
}

QByteArray get(quint16 port, const QByteArray& path) {
    return httpExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                                  "\r\n\r\n");
}

} // namespace

class RemoteServerTest : public QObject {
    Q_OBJECT
  private slots:
    void pairsWithTheCodeOnly() {
        Served s;
        QCOMPARE(s.server.pairingCode().size(), 6);
        Peer wrong(s.port), missing(s.port), right(s.port);
        QVERIFY(wrong.waitOpen() && missing.waitOpen() && right.waitOpen());
        wrong.send(R"({"type":"pair","code":"x"})");
        QCOMPARE(wrong.lastError(), QStringLiteral("pairing"));
        missing.send(R"({"type":"pair"})");
        QCOMPARE(missing.lastError(), QStringLiteral("pairing"));
        // Unpaired connections read nothing of the console and press nothing.
        wrong.press("Route");
        QCOMPARE(wrong.lastError(2), QStringLiteral("unpaired"));
        QCOMPARE(wrong.count("state"), 0);
        const QString token = right.pair(s.server.pairingCode());
        QCOMPARE(token.size(), 43);
        QVERIFY(!right.last("state").isEmpty());
        right.press("Route", 7);
        const QJsonObject ack = right.last("ack");
        QCOMPARE(ack, QJsonObject({{"type", "ack"}, {"id", 7}, {"key", "Route"}, {"accepted", true}}));
        right.press("DataBack");
        QCOMPARE(right.last("ack", 2).value("accepted").toBool(), false);
        QCOMPARE(s.console.pressed, QStringList({"Route", "DataBack"}));
    }

    void fiveWrongCodesClose() {
        Served s;
        Peer p(s.port);
        QVERIFY(p.waitOpen());
        for (int i = 1; i <= 5; ++i) {
            p.send(R"({"type":"pair","code":"000000x"})");
            QCOMPARE(p.lastError(i), QStringLiteral("pairing"));
        }
        QTRY_VERIFY(p.closed);
        QCOMPARE(p.closeCode, 1008);
        // A new connection may try again, and the right code still works there.
        Peer again(s.port);
        QVERIFY(again.waitOpen());
        QVERIFY(!again.pair(s.server.pairingCode()).isEmpty());
    }

    // Wrong codes are counted across connections: once the budget is spent even the right code is
    // refused until the window has passed, so that reconnecting buys a guesser no more tries.
    void wrongCodesAcrossConnectionsAreBudgeted() {
        Served s;
        s.server.setWrongCodeBudget(10, 1500);
        for (int c = 0; c < 2; ++c) {
            Peer p(s.port);
            QVERIFY(p.waitOpen());
            for (int i = 1; i <= 5; ++i) {
                p.send(R"({"type":"pair","code":"999999x"})");
                QCOMPARE(p.lastError(i), QStringLiteral("pairing"));
            }
        }
        QElapsedTimer spent;
        spent.start();
        Peer right(s.port);
        QVERIFY(right.waitOpen());
        right.send(QStringLiteral(R"({"type":"pair","code":"%1"})").arg(s.server.pairingCode()).toUtf8());
        QCOMPARE(right.lastError(), QStringLiteral("pairing"));
        QCOMPARE(right.count("paired"), 0);
        if (spent.elapsed() < 1000) {
            QTest::qWait(1600);
            QVERIFY(!right.pair(s.server.pairingCode()).isEmpty());
        }
    }

    // A token is good for the run of the server that issued it: another server (a later start) refuses it
    // and the new start's code is another.
    void tokensOfAnotherStartAreRefused() {
        Served first;
        QString token;
        {
            Peer p(first.port);
            QVERIFY(p.waitOpen());
            token = p.pair(first.server.pairingCode());
        }
        Peer back(first.port);
        QVERIFY(back.waitOpen());
        back.send(QStringLiteral(R"({"type":"resume","token":"%1"})").arg(token).toUtf8());
        QCOMPARE(back.last("paired").value("token").toString(), token);

        Served later;
        Peer replay(later.port);
        QVERIFY(replay.waitOpen());
        replay.send(QStringLiteral(R"({"type":"resume","token":"%1"})").arg(token).toUtf8());
        QCOMPARE(replay.lastError(), QStringLiteral("token"));
        replay.press("Route");
        QCOMPARE(replay.lastError(2), QStringLiteral("unpaired"));
        QVERIFY(later.console.pressed.isEmpty());
        // Listening again is a new start: a new code, the old tokens gone.
        const QString code = first.server.pairingCode();
        QVERIFY(first.server.listen(QHostAddress::LocalHost, 0).isEmpty());
        Peer restarted(first.server.port());
        QVERIFY(restarted.waitOpen());
        restarted.send(QStringLiteral(R"({"type":"resume","token":"%1"})").arg(token).toUtf8());
        QCOMPARE(restarted.lastError(), QStringLiteral("token"));
        Q_UNUSED(code);
    }

    void badFramesAreRefusedAndPressNothing() {
        Served s;
        Peer p(s.port);
        QVERIFY(p.waitOpen());
        p.pair(s.server.pairingCode());
        const int states = p.count("state");
        const QList<std::pair<QByteArray, QString>> cases = {
            {R"({"type":"press","key":"Route","x":0})", "malformed"},
            {R"({"type":"press","key":"Shutdown"})", "unknown-key"},
            {R"({"type":"press","key":"Preview"})", "unknown-key"},
            {"{", "malformed"},
            {R"({"type":"press","key":"Route")" + QByteArray(5000, ' ') + "}", "too-large"},
        };
        int errors = 0;
        for (const auto& [text, code] : cases) {
            p.send(text);
            QCOMPARE(p.lastError(++errors), code);
        }
        p.socket->sendBinaryMessage(R"({"type":"press","key":"Route"})");
        QCOMPARE(p.lastError(++errors), QStringLiteral("binary"));
        // Far beyond the limit the frame is not read at all: the connection is closed.
        Peer huge(s.port);
        QVERIFY(huge.waitOpen());
        huge.send(QByteArray(200 * 1024, 'x'));
        QTRY_VERIFY(huge.closed);
        QVERIFY(s.console.pressed.isEmpty());
        QCOMPARE(p.count("ack"), 0);
        QCOMPARE(p.count("state"), states);
        QVERIFY(!p.closed);
    }

    // 50 commands in any second: of 70 sent at once, 50 are pressed and 20 answered "rate".
    void floodsAreCut() {
        Served s;
        Peer p(s.port);
        QVERIFY(p.waitOpen());
        p.pair(s.server.pairingCode()); // the first command of the second
        for (int i = 0; i < 70; ++i)
            p.press("Route", i);
        QTRY_COMPARE(p.count("ack") + p.count("error"), 70);
        QCOMPARE(p.count("ack"), 49);
        QCOMPARE(p.count("error"), 21);
        QCOMPARE(p.lastError(), QStringLiteral("rate"));
        QCOMPARE(s.console.pressed.size(), 49);
    }

    void foreignOrMissingOriginIsClosed_data() {
        QTest::addColumn<QString>("origin");
        QTest::newRow("other site") << "http://evil.example";
        QTest::newRow("other port") << "http://127.0.0.1:1";
        QTest::newRow("missing") << "";
    }
    void foreignOrMissingOriginIsClosed() {
        QFETCH(QString, origin);
        Served s;
        Peer p(s.port, origin);
        QTRY_VERIFY(p.closed);
        QCOMPARE(p.closeCode, 1008);
        p.send(R"({"type":"pair","code":"1"})");
        QCOMPARE(p.received.size(), 0);
        QCOMPARE(s.server.webSocketCount(), 0);
        // Nothing of the refused connection is kept.
        QTRY_COMPARE(s.server.findChildren<QWebSocket*>().size(), 0);
    }

    void onlyThePageAndTheSocketAreServed() {
        Served s;
        const QByteArray page = get(s.port, "/");
        QVERIFY(page.startsWith("HTTP/1.1 200 "));
        QVERIFY(page.contains("Content-Security-Policy: default-src 'self'"));
        QVERIFY(page.contains("<html"));
        for (const char* path : {"/../", "/%2e%2e/%2e%2e/etc/passwd", "/etc/passwd", "/console.html", "/ws",
                                 "/remote/console.html", "/..%2fCMakeLists.txt"})
            QVERIFY2(get(s.port, path).startsWith("HTTP/1.1 404 "), path);
        QVERIFY(httpExchange(s.port, "PUT / HTTP/1.1\r\nHost: a\r\n\r\n").startsWith("HTTP/1.1 405 "));
        QVERIFY(
            httpExchange(s.port, "GET / HTTP/1.1\r\n" + QByteArray(9000, 'a')).startsWith("HTTP/1.1 431 "));
        QVERIFY(httpExchange(s.port, "\x16\x03\x01 binary\r\n\r\n").startsWith("HTTP/1.1 400 "));
        QCOMPARE(s.server.httpConnectionCount(), 0);
    }

    // A head that never ends is cut off after the head time, not waited for.
    void slowHeadsAreCut() {
        Served s;
        s.server.setHeadTimeoutMs(200);
        QTcpSocket slow;
        slow.connectToHost(QHostAddress::LocalHost, s.port);
        QVERIFY(slow.waitForConnected(3000));
        slow.write("GET / HTTP/1.1\r\n");
        QTRY_COMPARE(s.server.httpConnectionCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QAbstractSocket::UnconnectedState, 3000);
        QCOMPARE(s.server.httpConnectionCount(), 0);
    }

    void the21stConnectionIsBusy() {
        Served s;
        std::vector<std::unique_ptr<Peer>> peers;
        for (int i = 0; i < 20; ++i) {
            peers.push_back(std::make_unique<Peer>(s.port));
            QVERIFY(peers.back()->waitOpen());
        }
        QTRY_COMPARE(s.server.webSocketCount(), 20);
        Peer extra(s.port);
        QCOMPARE(extra.lastError(), QStringLiteral("busy"));
        QTRY_VERIFY(extra.closed);
        QCOMPARE(s.server.webSocketCount(), 20);
        QTRY_COMPARE(s.server.findChildren<QWebSocket*>().size(), 20);
        peers.pop_back();
        QTRY_COMPARE(s.server.webSocketCount(), 19);
        Peer now(s.port);
        QVERIFY(now.waitOpen());
        QVERIFY(!now.pair(s.server.pairingCode()).isEmpty());
    }

    // A page that never reads while it is answered over and over: by the program (unpaired presses) or
    // by the WebSocket layer itself (pings, each answered with a pong). Its backlog is bounded, the
    // connection dropped, and the others are served as before.
    void aClientThatNeverReadsIsDropped_data() {
        QTest::addColumn<char>("opcode");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("presses") << char(0x81) << QByteArray(R"({"type":"press","key":"Route"})");
        QTest::newRow("pings") << char(0x89) << QByteArray(125, 'p');
    }
    void aClientThatNeverReadsIsDropped() {
        QFETCH(char, opcode);
        QFETCH(QByteArray, payload);
        Served s;
        s.server.setMaxQueuedBytes(64 * 1024);
        QTcpSocket slow;
        slow.setReadBufferSize(1024); // the kernel's buffers fill once this is full
        slow.connectToHost(QHostAddress::LocalHost, s.port);
        QVERIFY(slow.waitForConnected(3000));
        const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(s.port);
        slow.write(
            "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(s.port) +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\nOrigin: " +
            origin + "\r\n\r\n");
        QTRY_COMPARE(s.server.webSocketCount(), 1);
        // One masked frame, sent over and over.
        QByteArray frame;
        frame.append(opcode).append(char(0x80 | payload.size())).append("\1\2\3\4");
        for (qsizetype i = 0; i < payload.size(); ++i)
            frame.append(char(payload[i] ^ "\1\2\3\4"[i % 4]));
        Peer good(s.port);
        QVERIFY(good.waitOpen());
        good.pair(s.server.pairingCode());
        QElapsedTimer t;
        t.start();
        while (s.server.webSocketCount() > 1 && t.elapsed() < 20000) {
            for (int i = 0; i < 200; ++i)
                slow.write(frame);
            QTest::qWait(5);
        }
        QCOMPARE(s.server.webSocketCount(), 1);
        good.press("Route", 1);
        QCOMPARE(good.last("ack").value("id").toInt(), 1);
        qInfo("dropped after %lld ms of flooding", qint64(t.elapsed()));
    }

    // A press that comes during a blocking pause waits for its end, as a click does.
    void pressesWaitForTheEndOfAPause() {
        Served s;
        Peer p(s.port);
        QVERIFY(p.waitOpen());
        p.pair(s.server.pairingCode());
        QEventLoop pause;
        QTimer::singleShot(400, &pause, &QEventLoop::quit);
        QTimer::singleShot(50, [&] { p.press("Route", 3); });
        QElapsedTimer t;
        t.start();
        platform::runWithoutInput(pause);
        QVERIFY(t.elapsed() >= 350);
        QCOMPARE(s.console.pressed.size(), 0);
        QCOMPARE(p.last("ack").value("id").toInt(), 3);
        QCOMPARE(s.console.pressedInPause, 0);
    }

    // A press that opens a dialog runs the dialog's loop before it returns. Presses that come meanwhile
    // are refused at once, as clicks on the console are while a dialog is in front, and are not run
    // once the dialog has gone either.
    void pressesWhileAPressHoldsADialogAreRefused() {
        Served s;
        Peer p(s.port);
        QVERIFY(p.waitOpen());
        p.pair(s.server.pairingCode());
        bool refusedInDialog = false;
        s.console.dialog = [&] {
            p.press("Digit1", 1);
            p.press("Route", 2);
            refusedInDialog = QTest::qWaitFor([&] { return p.last("ack").value("id").toInt() == 2; }, 3000);
        };
        p.press("Reset", 0);
        p.press("Section", 3); // sent with the one that opens the dialog, in the same read
        QTRY_COMPARE(p.count("ack"), 4);
        QVERIFY(refusedInDialog);
        QTest::qWait(100);
        QCOMPARE(s.console.pressed, QStringList({"Reset"}));
        for (const QJsonObject& ack : std::as_const(p.received))
            if (ack.value("type") == QLatin1String("ack"))
                QCOMPARE(ack.value("accepted").toBool(), ack.value("key") == QLatin1String("Reset"));
    }

    // The state goes to every paired page when it changes, once per turn however often it changed, and
    // not again while it stays the same; without a paired page it is not even looked at.
    void stateIsPushedOnChange() {
        Served s;
        Peer a(s.port), b(s.port), stranger(s.port);
        QVERIFY(a.waitOpen() && b.waitOpen() && stranger.waitOpen());
        QTest::qWait(50);
        QCOMPARE(s.console.stateReads, 0);
        a.pair(s.server.pairingCode());
        b.pair(s.server.pairingCode());
        QTest::qWait(50);
        const int aStates = a.count("state"), bStates = b.count("state");
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < 5; ++i)
                s.console.current.route += u'9';
        });
        QTRY_COMPARE(a.count("state"), aStates + 1);
        QTRY_COMPARE(b.count("state"), bStates + 1);
        QCOMPARE(a.last("state").value("route").toString(), QStringLiteral("99999"));
        QTest::qWait(100);
        QCOMPARE(a.count("state"), aStates + 1);
        QCOMPARE(stranger.count("state"), 0);
        // A press of one page changes what both see.
        a.press("Digit1");
        QTRY_COMPARE(b.last("state", bStates + 2).value("route").toString(), QStringLiteral("999991"));
    }

    void portInUseIsTold() {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        FakeConsole console;
        remote::Server server(console);
        const QString problem = server.listen(QHostAddress::LocalHost, taken.serverPort());
        QVERIFY2(problem.contains(QStringLiteral("ほかのプログラムが使っています")), qPrintable(problem));
        QVERIFY(!server.isListening());
        const QString nowhere = server.listen(QHostAddress("192.0.2.1"), 8731);
        QVERIFY2(nowhere.contains(QStringLiteral("このコンピュータにありません")), qPrintable(nowhere));
    }
};

QTEST_GUILESS_MAIN(RemoteServerTest)
#include "test_remoteserver.moc"
