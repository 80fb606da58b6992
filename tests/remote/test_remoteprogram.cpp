// The remote console on the whole program, offscreen, on the sample routes: pages key a route and step
// through the console's own buttons, a press during the lamp test waits for its end, bad input leaves
// the board as it was, and twenty pages pressing at full rate for ten seconds keep the board, every
// page and the program in step without stalling the program or leaking.
#include "app/Application.h"
#include "app/faretable.h"
#include "app/frmCtl.h"
#include "app/remoteconsole.h"
#include "board/Form1.h"
#include "board/boardpresenter.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "companion/programsettings.h"
#include "digit/M_Degit.h"
#include "messages.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"
#include "remote/remotemodule.h"
#include "remote/remoteserver.h"
#include "remote/remotewindow.h"
#include "remotepeer.h"
#include "sound/SpeechEngine.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

const QString kSamples = QStringLiteral(FB_SOURCE_DIR "/samples/routes");

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Program {
    QTemporaryDir dir;
    // No speech engine: its start on a thread of its own would open and close descriptors meanwhile.
    Application app{
        Application::Outputs{{}, [] { return std::unique_ptr<SpeechEngine>(); }, &remote::createModule}};
    Messages messages;
    QStringList sounds;
    quint16 port = 0;

    explicit Program(int lampTestMs = 0) {
        app.settings()->setFileName(dir.filePath("731.in4"));
        app.panel()->setLampTestMs(lampTestMs);
        app.panel()->setSoundPlayer([this](const QString& p, const QString& c, bool) { sounds << c + p; });
        app.start();
        app.options()->Text2(0)->setText(kSamples);
        app.options()->Text2(1)->setText(kSamples);
        app.options()->txtSelectSound(7)->setText("/step.wav");
    }

    bool startRemote() {
        if (!app.startRemote(QStringLiteral("127.0.0.1"), 0, false).isEmpty()) return false;
        port = app.remoteServer()->port();
        return true;
    }
    QString code() const { return app.remoteServer()->pairingCode(); }
    int16_t stop() { return app.fares().CurrentStop; }
    bool lateNight() const { return app.panel()->Check2()->isChecked(); }

    // Every fare cell and the stop: what a board shows, to compare before and after.
    QStringList board() {
        QStringList cells{QString::number(stop())};
        for (int i = 1; i <= 60; ++i)
            cells << app.board()->Degit(i)->Value().toString();
        return cells;
    }
    bool showsStop(int16_t n) {
        const StopRow& row = app.fares().row(n);
        for (int i = n; i <= 60; ++i) {
            const int fare = row.Data[size_t(i - 1)] * (lateNight() && row.Data[size_t(i - 1)] != -1 ? 2 : 1);
            if (app.board()->Degit(i)->Value().toInt() != fare) return false;
        }
        return true;
    }
};

void keyRoute(Peer& p, const QStringList& keys) {
    const int before = p.count("ack");
    for (const QString& k : keys)
        p.press(k);
    (void)p.last("ack", before + int(keys.size()));
}

const QStringList kRoute123Section10 = {"Route",   "Digit1", "Digit2", "Digit3",
                                        "Section", "Digit1", "Digit0", "Reset"};

// One page of the load: paired, then pressing every 20 ms with at most one press unanswered, stepping in
// its own direction and back so that its net is 0 or its direction, never more; direction 0 presses
// 深夜料金 instead.
class LoadPage : public QObject {
    Q_OBJECT
  public:
    LoadPage(quint16 port, QString code, int direction)
        : m_port(port), m_code(std::move(code)), m_direction(direction) {}

    QJsonObject lastState;
    int net = 0, lateToggles = 0, sent = 0, accepted = 0, refused = 0, rateErrors = 0, otherErrors = 0;
    int skipped = 0;
    bool paired = false;
    bool inFlight = false;

  public slots:
    void begin() {
        m_socket = new QWebSocket(QStringLiteral("http://127.0.0.1:%1").arg(m_port),
                                  QWebSocketProtocol::VersionLatest, this);
        connect(m_socket, &QWebSocket::connected, this, [this] {
            m_socket->sendTextMessage(QStringLiteral(R"({"type":"pair","code":"%1"})").arg(m_code));
        });
        connect(m_socket, &QWebSocket::textMessageReceived, this, &LoadPage::take);
        m_tick = new QTimer(this);
        m_tick->setTimerType(Qt::PreciseTimer);
        m_tick->setInterval(20);
        connect(m_tick, &QTimer::timeout, this, &LoadPage::tick);
        m_tick->start();
        m_socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_port)));
    }
    // Called from the test's thread: the ticks see it at once, behind no queue of messages.
    void go() { m_going = true; }
    void halt() { m_going = false; }
    void leave() {
        m_socket->close();
        m_socket->deleteLater();
    }

  private:
    void take(const QString& text) {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = m.value("type").toString();
        if (type == QLatin1String("paired"))
            paired = true;
        else if (type == QLatin1String("state"))
            lastState = m;
        else if (type == QLatin1String("ack")) {
            inFlight = false;
            if (!m.value("accepted").toBool()) {
                ++refused;
                return;
            }
            ++accepted;
            const QString key = m.value("key").toString();
            if (key == QLatin1String("DataForward"))
                ++net;
            else if (key == QLatin1String("DataBack"))
                --net;
            else
                ++lateToggles;
        } else if (type == QLatin1String("error")) {
            inFlight = false;
            ++(m.value("error").toString() == QLatin1String("rate") ? rateErrors : otherErrors);
        }
    }
    void tick() {
        if (!m_going) return;
        if (!paired || inFlight) {
            ++skipped;
            return;
        }
        QString key = QStringLiteral("LateNight");
        if (m_direction != 0) {
            const bool forward = (net == 0) == (m_direction > 0);
            key = forward ? QStringLiteral("DataForward") : QStringLiteral("DataBack");
        }
        m_socket->sendTextMessage(QStringLiteral(R"({"type":"press","key":"%1"})").arg(key));
        inFlight = true;
        ++sent;
    }

    quint16 m_port;
    QString m_code;
    int m_direction;
    QWebSocket* m_socket = nullptr;
    QTimer* m_tick = nullptr;
    std::atomic<bool> m_going = false;
};

int openDescriptors() {
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

void runLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

qint64 residentKiB() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLongLong() * 4;
}

// Twenty pages on their own thread, so that the program's thread carries only the program and its server.
struct Crowd {
    QThread thread;
    std::vector<LoadPage*> pages;
    Crowd(quint16 port, const QString& code) {
        for (int i = 0; i < 20; ++i) {
            // Page 0 presses 深夜料金; ten step forwards first, nine back first, so from stop 10 of 20 the
            // route's ends are never reached and every accepted step moves one stop.
            const int direction = i == 0 ? 0 : (i <= 10 ? 1 : -1);
            auto* page = new LoadPage(port, code, direction);
            page->moveToThread(&thread);
            pages.push_back(page);
        }
        thread.start();
        for (LoadPage* p : pages)
            QMetaObject::invokeMethod(p, &LoadPage::begin);
    }
    ~Crowd() {
        thread.quit();
        thread.wait();
        for (LoadPage* p : pages)
            delete p;
    }
    void go(bool on) {
        for (LoadPage* p : pages)
            on ? p->go() : p->halt();
    }
    void leave() {
        for (LoadPage* p : pages)
            QMetaObject::invokeMethod(p, &LoadPage::leave, Qt::BlockingQueuedConnection);
    }
    bool all(const std::function<bool(LoadPage*)>& f) {
        bool ok = true;
        for (LoadPage* p : pages)
            QMetaObject::invokeMethod(
                p, [&] { ok &= f(p); }, Qt::BlockingQueuedConnection);
        return ok;
    }
};

} // namespace

class RemoteProgramTest : public QObject {
    Q_OBJECT
  private slots:
    void pagesDriveTheConsole() {
        Program p;
        QVERIFY(p.startRemote());
        Peer a(p.port), b(p.port);
        QVERIFY(a.waitOpen() && b.waitOpen());
        a.pair(p.code());
        b.pair(p.code());
        QVERIFY(!b.last("state").value("enabled").toObject().value("DataForward").toBool());
        keyRoute(a, {"Route", "Digit1", "Digit2", "Digit3", "Section", "Digit5", "Reset"});
        QCOMPARE(p.app.panel()->RouteNo(), QStringLiteral("123"));
        QCOMPARE(p.stop(), int16_t(5));
        QVERIFY(p.showsStop(5));
        a.press("DataForward", 1);
        QCOMPARE(a.last("ack", 8).value("id").toInt(), 1);
        QCOMPARE(p.stop(), int16_t(6));
        QVERIFY(p.showsStop(6));
        QVERIFY(p.sounds.contains("S2/step.wav"));
        // The other page sees what the first one did.
        QTRY_COMPARE(b.last("state").value("stop").toString(), p.app.fares().row(6).Chimei);
        const QJsonObject state = b.last("state");
        QCOMPARE(state.value("route").toString(), QStringLiteral("123"));
        QCOMPARE(state.value("section").toString(), QStringLiteral("5"));
        QCOMPARE(state.value("next").toString(), p.app.fares().row(7).Chimei);
        QVERIFY(state.value("enabled").toObject().value("DataForward").toBool());
        // A click on the console itself reaches the pages too.
        p.app.panel()->Option4(2)->click();
        QTRY_COMPARE(b.last("state").value("backlight").toString(), QStringLiteral("on2"));
        b.press("LateNight");
        QTRY_VERIFY(a.last("state").value("lateNight").toBool());
        QVERIFY(p.showsStop(6));
    }

    // "リセット" holds the lit board for the lamp test; a step pressed meanwhile waits for its end and then
    // steps from the start stop, as a click made during the lamp test does.
    void aPressDuringTheLampTestWaits() {
        Program p(600);
        QVERIFY(p.startRemote());
        Peer a(p.port);
        QVERIFY(a.waitOpen());
        a.pair(p.code());
        QList<bool> clickedInLampTest;
        connect(p.app.panel()->Command2(1), &QPushButton::clicked, p.app.panel(),
                [&] { clickedInLampTest << p.app.panel()->inLampTest(); });
        QElapsedTimer t;
        t.start();
        for (const QString& k : kRoute123Section10)
            a.press(k);
        a.press("DataForward", 99);
        QCOMPARE(a.last("ack", 9).value("id").toInt(), 99);
        QVERIFY(t.elapsed() >= 600);
        QCOMPARE(clickedInLampTest, QList<bool>{false});
        QCOMPARE(p.stop(), int16_t(11));
        QVERIFY(p.showsStop(11));
    }

    void badInputChangesNothing() {
        Program p;
        QVERIFY(p.startRemote());
        Peer good(p.port), bad(p.port), stranger(p.port);
        QVERIFY(good.waitOpen() && bad.waitOpen() && stranger.waitOpen());
        good.pair(p.code());
        keyRoute(good, kRoute123Section10);
        const QStringList before = p.board();
        const int sounds = p.sounds.size();
        stranger.press("DataForward");
        stranger.send(R"({"type":"resume","token":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})");
        bad.pair(p.code());
        for (const QByteArray& text :
             {QByteArray(R"({"type":"press","key":"DataForward","x":1})"),
              QByteArray(R"({"type":"press","key":"Quit"})"),
              QByteArray(R"({"type":"press","key":"DataForward")" + QByteArray(4096, ' ') + "}"),
              QByteArray(R"({"type":"press","key":["DataForward"]})"), QByteArray("\"DataForward\"")})
            bad.send(text);
        bad.socket->sendBinaryMessage(R"({"type":"press","key":"DataForward"})");
        QCOMPARE(bad.lastError(6), QStringLiteral("binary"));
        QCOMPARE(stranger.lastError(2), QStringLiteral("token"));
        Peer foreign(p.port, QStringLiteral("http://evil.example"));
        QTRY_VERIFY(foreign.closed);
        QTest::qWait(100);
        QCOMPARE(p.board(), before);
        QCOMPARE(p.sounds.size(), sounds);
        QVERIFY(p.messages.seen.isEmpty());
        // And the program still answers.
        good.press("DataForward", 5);
        QCOMPARE(good.last("ack", 9).value("id").toInt(), 5);
        QCOMPARE(p.stop(), int16_t(11));
    }

    // A port in use is told in a message and the program goes on without the remote.
    void aPortInUseIsToldAndTheProgramGoesOn() {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        Program p;
        const QString problem = p.app.startRemote(QStringLiteral("127.0.0.1"), taken.serverPort());
        QCOMPARE(p.messages.prompts(), QStringList{problem});
        QVERIFY(problem.contains(QString::number(taken.serverPort())));
        QVERIFY(!p.app.remoteServer());
        QVERIFY(!p.app.remoteWindow());
        p.app.panel()->CommandButton1(10)->click();
        QVERIFY(p.sounds.size() >= 1);
    }

    // The window: the address the server is bound to, the code it pairs with, and a QR code of the
    // address with whole, sharp modules inside a white quiet zone.
    void theWindowShowsAddressCodeAndQr() {
        Program p;
        QVERIFY(p.startRemote());
        remote::Window* w = p.app.remoteWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("リモート操作盤"));
        QCOMPARE(w->urlText(), QStringLiteral("http://127.0.0.1:%1/").arg(p.port));
        QCOMPARE(w->codeText(), p.code());
        const QImage qr = w->qr();
        QVERIFY(!qr.isNull());
        QCOMPARE(qr.width(), qr.height());
        QCOMPARE(qr.width() % 5, 0);
        const int modules = qr.width() / 5;
        QVERIFY((modules - 8 - 21) % 4 == 0); // a QR version's size, with 4 modules of quiet zone each side
        for (int y = 0; y < qr.height(); ++y)
            for (int x = 0; x < qr.width(); ++x) {
                const QRgb c = qr.pixel(x, y);
                QVERIFY(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255));
                if (x < 20 || y < 20 || x >= qr.width() - 20 || y >= qr.height() - 20)
                    QCOMPARE(c, qRgb(255, 255, 255));
                // Every module is one colour throughout.
                QCOMPARE(c, qr.pixel(x / 5 * 5, y / 5 * 5));
            }
        // The finder pattern's dark corner sits just inside the quiet zone.
        QCOMPARE(qr.pixel(20, 20), qRgb(0, 0, 0));
        const QByteArray shot = qgetenv("FB_REMOTE_WINDOW_SHOT");
        if (!shot.isEmpty()) QVERIFY(w->grab().save(QString::fromLocal8Bit(shot)));
        p.app.stopRemote();
        QVERIFY(!p.app.remoteWindow());
        // Bound to every address, the window lists the addresses a phone can reach, never a loopback one
        // unless the machine has no other.
        const QStringList urls = remote::pageUrls(QHostAddress::AnyIPv4, 8731);
        QVERIFY(!urls.isEmpty());
        for (const QString& url : urls) {
            QVERIFY2(url.startsWith("http://") && url.endsWith(":8731/"), qPrintable(url));
            if (urls.size() > 1) QVERIFY2(!url.startsWith("http://127."), qPrintable(url));
        }
    }

    // The board's right-click menu turns the remote on and off on the INI's address and port, and keeps
    // the choice for the next start; a port in use leaves it off with the message.
    void theBoardMenuSwitchesTheRemote() {
        QStandardPaths::setTestModeEnabled(true);
        const QString ini = platform::programIniPath();
        QFile::remove(ini);
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        ProgramSettings settings;
        settings.remote.port = port;
        QVERIFY(settings.save(ini));
        Program p;
        auto* item = p.app.presenter()->menu()->findChild<QAction*>(QStringLiteral("remoteMenuItem"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("リモート操作盤"));
        item->trigger();
        QVERIFY(p.app.remoteServer());
        QCOMPARE(p.app.remoteServer()->port(), port);
        QVERIFY(p.app.remoteWindow()->isVisible());
        QVERIFY(ProgramSettings::load(ini).remote.enabled);
        item->trigger();
        QVERIFY(!p.app.remoteServer());
        QVERIFY(!ProgramSettings::load(ini).remote.enabled);
        QVERIFY(probe.listen(QHostAddress::LocalHost, port));
        item->trigger();
        QVERIFY(!p.app.remoteServer());
        QVERIFY(!item->isChecked());
        QCOMPARE(p.messages.seen.size(), 1);
        QVERIFY(!ProgramSettings::load(ini).remote.enabled);
        QFile::remove(ini);
    }

    void twentyPagesAtFullRate() {
        Program p;
        QVERIFY(p.startRemote());
        {
            Peer keyer(p.port);
            QVERIFY(keyer.waitOpen());
            keyer.pair(p.code());
            keyRoute(keyer, kRoute123Section10);
        }
        QCOMPARE(p.stop(), int16_t(10));
        // Once the pages have come and gone, what the program holds is its settled figure.
        {
            Crowd warmUp(p.port, p.code());
            QVERIFY(
                QTest::qWaitFor([&] { return warmUp.all([](LoadPage* pg) { return pg->paired; }); }, 10000));
            warmUp.leave();
        }
        QTRY_COMPARE(p.app.remoteServer()->webSocketCount(), 0);
        runLoop(500);
        const int fdsBefore = openDescriptors();
        const qint64 memBefore = residentKiB();

        qint64 longestGap = 0;
        QElapsedTimer sinceFrame;
        QTimer frame;
        frame.setTimerType(Qt::PreciseTimer);
        connect(&frame, &QTimer::timeout, &frame,
                [&] { longestGap = std::max(longestGap, sinceFrame.restart()); });
        const bool lateBefore = p.lateNight();
        int accepted = 0, sent = 0, rate = 0, skipped = 0;
        int net = 0, toggles = 0;
        qint64 ms = 0;
        {
            Crowd crowd(p.port, p.code());
            QVERIFY(
                QTest::qWaitFor([&] { return crowd.all([](LoadPage* pg) { return pg->paired; }); }, 10000));
            QTRY_COMPARE(p.app.remoteServer()->webSocketCount(), 20);
            sinceFrame.start();
            frame.start(16);
            QElapsedTimer run;
            run.start();
            crowd.go(true);
            // The program's own event loop, as it runs for a user. Under a sanitizer every step costs many
            // times more: a shorter run there checks the same things.
            runLoop(kSanitized ? 3000 : 10000);
            crowd.go(false);
            ms = run.elapsed();
            frame.stop();
            QVERIFY(QTest::qWaitFor([&] { return crowd.all([](LoadPage* pg) { return !pg->inFlight; }); },
                                    10000));
            QTest::qWait(200); // the last state of every page
            // What the program's console shows now, read as the server reads it.
            RemoteConsole console(*p.app.keys(), *p.app.panel(), p.app.fares(), *p.app.tape());
            const QJsonObject program =
                QJsonDocument::fromJson(remote::stateMessage(console.state())).object();
            QCOMPARE(program.value("stop").toString(), p.app.fares().row(p.stop()).Chimei);
            QCOMPARE(program.value("lateNight").toBool(), p.lateNight());
            for (LoadPage* pg : crowd.pages) {
                QCOMPARE(pg->otherErrors, 0);
                QCOMPARE(pg->refused, 0);
                QCOMPARE(pg->lastState, program);
                accepted += pg->accepted;
                sent += pg->sent;
                rate += pg->rateErrors;
                skipped += pg->skipped;
                net += pg->net;
                toggles += pg->lateToggles;
            }
            crowd.leave();
        }
        QCOMPARE(p.stop(), int16_t(10 + net));
        QVERIFY(p.showsStop(p.stop()));
        QCOMPARE(p.lateNight(), lateBefore != (toggles % 2 == 1));
        QTRY_COMPARE(p.app.remoteServer()->webSocketCount(), 0);
        runLoop(500);
        const int fdsAfter = openDescriptors();
        const qint64 memAfter = residentKiB();
        qInfo("%d pages: %d presses sent, %d accepted (%.0f a second), %d refused for the rate, %d ticks "
              "waiting for an answer; longest gap of a 16 ms timer %lld ms; descriptors %d -> %d; "
              "resident memory %lld -> %lld KiB",
              20, sent, accepted, accepted * 1000.0 / double(ms), rate, skipped, longestGap, fdsBefore,
              fdsAfter, memBefore, memAfter);
        // A second crowd at full rate: what the first left behind was a settled figure, not a leak.
        {
            Crowd again(p.port, p.code());
            QVERIFY(
                QTest::qWaitFor([&] { return again.all([](LoadPage* pg) { return pg->paired; }); }, 10000));
            again.go(true);
            runLoop(kSanitized ? 1000 : 3000);
            again.go(false);
            QVERIFY(QTest::qWaitFor([&] { return again.all([](LoadPage* pg) { return !pg->inFlight; }); },
                                    10000));
            again.leave();
        }
        QTRY_COMPARE(p.app.remoteServer()->webSocketCount(), 0);
        runLoop(500);
        const qint64 memAgain = residentKiB();
        qInfo("after a second crowd: descriptors %d, resident memory %lld KiB", openDescriptors(), memAgain);
        // Descriptors that the program's other parts close late may make the figure lower, never higher.
        QVERIFY(fdsAfter <= fdsBefore);
        QVERIFY(openDescriptors() <= fdsBefore);
        // A sanitizer's quarantine keeps freed memory resident on purpose: there the figures are reported
        // and the leak checker at exit speaks for memory.
        if (!kSanitized) {
            QVERIFY2(memAfter - memBefore < 16 * 1024, "resident memory grew by more than 16 MiB");
            QVERIFY2(memAgain - memAfter < 4 * 1024, "a second crowd left more than 4 MiB behind");
        }
        // One frame is 16 ms; a shared machine under load gets a generous margin, the figure is above.
        QVERIFY2(longestGap < 250,
                 qPrintable(QStringLiteral("the program's thread stalled %1 ms").arg(longestGap)));
        if (!kSanitized) QVERIFY(accepted > 20 * 50 * 10 / 4);
    }
};

QTEST_MAIN(RemoteProgramTest)
#include "test_remoteprogram.moc"
