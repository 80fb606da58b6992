// The remote console in a real browser: the program serves its page on loopback, a headless Chromium
// opens it at a phone's size, pairs with the code the program shows, keys a route and steps on the page's
// buttons; the board's cells, read by their pixels, show the fares, and the page shows the stop names.
// With FB_REMOTE_SHOT set to a file name, the phone-sized picture of the page is also saved there.
#include "app/Application.h"
#include "app/faretable.h"
#include "app/frmCtl.h"
#include "board/Form1.h"
#include "companion/messagebox.h"
#include "digit/M_Degit.h"
#include "digit/segmentglyphs.h"
#include "headlessbrowser.h"
#include "messages.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"
#include "remote/remotemodule.h"
#include "remote/remoteserver.h"
#include "sound/SpeechEngine.h"

#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString kSamples = QStringLiteral(FB_SOURCE_DIR "/samples/routes");
constexpr int kTimeBoxMs = 60000;

// Speaks nothing, and is "speaking" until stopped, as a long announcement would be. Like the real
// engines it begins only after the handler that asked returns.
class QuietEngine : public SpeechEngine {
  public:
    void Speak(const QString&) override {
        const int asked = ++m_asked;
        QTimer::singleShot(0, &m_context, [this, asked] { m_speaking = asked == m_asked; });
    }
    void Stop() override {
        ++m_asked;
        m_speaking = false;
    }
    int32_t IsSpeaking() override { return m_speaking ? -1 : 0; }
    void ShowAdjustment(QWidget*, const QString&) override {}

  private:
    QObject m_context;
    int m_asked = 0;
    bool m_speaking = false;
};

Application::Outputs quietOutputs() {
    Application::Outputs outputs;
    outputs.speech = [] { return std::unique_ptr<SpeechEngine>(new QuietEngine); };
    outputs.remote = &remote::createModule;
    return outputs;
}

// The program on the sample routes, its remote listening on a free loopback port.
struct Program {
    QTemporaryDir dir;
    Application app{quietOutputs()};
    Messages messages;

    Program() {
        app.settings()->setFileName(dir.filePath("731.in4"));
        app.panel()->setLampTestMs(0);
        app.panel()->setSoundPlayer([](const QString&, const QString&, bool) {});
        app.start();
        app.options()->Text2(0)->setText(kSamples);
        app.options()->Text2(1)->setText(kSamples);
    }
};

// Lit segments are the warm lit colour; the unlit pattern and the ground are greys.
bool isLit(QRgb c) {
    return qRed(c) - qBlue(c) > 60;
}

// What a fare cell shows, read from its pixels: digit positions from the right edge one advance each,
// and in each the seven segments, a segment lit when most of its pixels are.
QString readCell(M_Degit* cell) {
    const QImage face = cell->grab().toImage();
    const qreal dpr = face.devicePixelRatio();
    const auto style = segment::styleOf(cell->DegitStyle());
    const int size = segment::normalisedSize(cell->DegitSize());
    const int step = segment::sizeClass(size).advance();
    const int top = int(std::lround(-dpr));
    QString text;
    for (int right = cell->width(); right - step >= 0; right -= step) {
        const int left = int(std::lround((right - step) * dpr));
        uint8_t segments = 0;
        for (uint8_t bit = segment::A; bit <= segment::G; bit <<= 1) {
            const QImage mask = segment::glyphMask(style, size, true, dpr, bit);
            int inside = 0;
            int lit = 0;
            for (int y = 0; y < mask.height(); ++y)
                for (int x = 0; x < mask.width(); ++x) {
                    const QPoint p(left + x, top + y);
                    if (mask.constScanLine(y)[x] < 128 || !face.rect().contains(p)) continue;
                    ++inside;
                    lit += isLit(face.pixel(p));
                }
            if (inside > 0 && 2 * lit > inside) segments |= bit;
        }
        if (segments == 0) continue;
        QChar digit = u'?';
        for (char16_t c = u'0'; c <= u'9'; ++c)
            if (segment::segmentsOf(c) == segments) digit = c;
        text.prepend(digit);
    }
    return text;
}

// The page's view as text, for failure messages.
QString pageView(HeadlessBrowser& browser) {
    const auto view = browser.evaluate(
        "JSON.stringify(Object.assign(Object.fromEntries(['route', 'section', 'stop', 'next', 'tape', "
        "'pairMessage']"
        ".map((id) => [id, document.getElementById(id)?.textContent])), {enabled: Array.from("
        "document.querySelectorAll('button[data-key]:not(:disabled)'), (b) => b.dataset.key).join(' ')}))",
        3000);
    return view ? "\n--- the page shows ---\n" + view->toString() : QString();
}

QString js(const QString& text) {
    return "'" + text + "'"; // for the page's own texts, which hold no quote
}

} // namespace

// Starts the browser at a phone's size on the program's page, which first asks for the code.
bool openPage(HeadlessBrowser& browser, quint16 port) {
    return browser.start() && browser.emulate(390, 844, 3) &&
           browser.navigate(QStringLiteral("http://127.0.0.1:%1/").arg(port)) &&
           browser.waitFor("!document.getElementById('pair').hidden");
}

// Types `code` into the pairing field as a phone's keyboard would and sends it; with `paired`, waits for
// the console to open.
bool pair(HeadlessBrowser& browser, const QString& code, bool paired = true) {
    return browser
               .evaluate("(() => { const c = document.getElementById('code'); c.focus(); c.select();"
                         " return true; })()")
               .has_value() &&
           browser.insertText(code) && browser.click("#pairButton") &&
           (!paired || browser.waitFor("!document.getElementById('console').hidden"));
}

// Checks that print what the browser and the page said, so a failure shows its cause. The message is
// made only on a failure: reading the page in between would disturb what is checked.
#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            const QString view = pageView(browser);                                                          \
            QFAIL(qPrintable(QStringLiteral(#condition "\n") + browser.diagnostics() + view));               \
        }                                                                                                    \
    } while (false)

class BrowserTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }

    void drivesTheBoardFromAPhone() {
        // The test and build dependencies install the browser: a machine without it fails here.
        QVERIFY2(!HeadlessBrowser::executable().isEmpty(),
                 "chromium is not installed; scripts/install-deps.sh installs it");

        Program program;
        const QString listening = program.app.startRemote(QStringLiteral("127.0.0.1"), 0, false);
        QVERIFY2(listening.isEmpty(), qPrintable(listening));
        remote::Server* server = program.app.remoteServer();
        QVERIFY(server && server->port() != 0);
        const QString code = server->pairingCode();
        QCOMPARE(code.size(), 6);

        QString profile;
        {
            HeadlessBrowser browser{QDeadlineTimer(kTimeBoxMs)};
            profile = browser.profilePath();
            CHECK(openPage(browser, server->port()));

            // A wrong code is answered on the page, and the right one opens the console.
            const QString wrong = QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QChar(u'0'));
            CHECK(pair(browser, wrong, false));
            CHECK(browser.waitFor(
                "document.getElementById('pairMessage').textContent.includes('接続番号が違います')"));
            CHECK(pair(browser, code));
            CHECK(browser.waitFor("!document.querySelector('[data-key=Route]').disabled"));

            // 系統 1 2 3 区間 5 on the page's keypad, with the console's own keypad in front (its digit
            // lists take digits one list at a time): the console shows them, and so does the page.
            program.app.panel()->Frame1_DblClick(0);
            for (const char* key : {"Route", "Digit1", "Digit2", "Digit3"})
                CHECK(browser.click(QStringLiteral("[data-key=%1]").arg(key)));
            CHECK(browser.waitFor("document.getElementById('route').textContent === '123' &&"
                                  " document.getElementById('routeField').classList.contains('active')"));
            for (const char* key : {"Section", "Digit5"})
                CHECK(browser.click(QStringLiteral("[data-key=%1]").arg(key)));
            CHECK(browser.waitFor("document.getElementById('section').textContent === '5' &&"
                                  " document.getElementById('sectionField').classList.contains('active')"));

            // リセット sets the route at stop 5; データ送り steps to stop 6.
            const DataIo& fares = program.app.fares();
            CHECK(browser.click("[data-key=Reset]"));
            CHECK(browser.waitFor("!document.querySelector('[data-key=DataForward]').disabled"));
            QCOMPARE(program.app.panel()->RouteNo(), QStringLiteral("123"));
            QCOMPARE(fares.CurrentStop, int16_t(5));
            const auto showsStops = [&](const QString& stop, const QString& next) {
                return browser.waitFor("document.getElementById('stop').textContent === " + js(stop) +
                                       " && document.getElementById('next').textContent === " + js(next));
            };
            CHECK(showsStops("県立図書館前", "桜ヶ丘"));
            CHECK(browser.click("[data-key=DataForward]"));
            CHECK(showsStops("桜ヶ丘", "市民病院前"));
            QCOMPARE(fares.CurrentStop, int16_t(6));
            QVERIFY(program.messages.seen.isEmpty());

            // The board, by its pixels: tickets 1 to 4 were taken before the trip began and show no fare;
            // from ticket 5 on, every cell shows stop 6's fare (170 yen for ticket 5).
            Form1* board = program.app.board();
            QCOMPARE(readCell(board->Degit(5)), QStringLiteral("170"));
            const StopRow& row = fares.row(6);
            for (int i = 1; i <= 60; ++i) {
                const int fare = i < 5 ? 0 : row.Data[size_t(i - 1)];
                const QString shown = readCell(board->Degit(i));
                if (fare > 0)
                    QVERIFY2(
                        shown == QString::number(fare),
                        qPrintable(QStringLiteral("cell %1 reads %2, fare %3").arg(i).arg(shown).arg(fare)));
                else
                    QVERIFY2(shown.isEmpty() || shown == u"0",
                             qPrintable(QStringLiteral("cell %1 reads %2 without a fare").arg(i).arg(shown)));
            }

            // The tape's 送り: the page shows the announcement being spoken, ■ stops it.
            CHECK(browser.click("[data-key=TapeNext]"));
            CHECK(browser.waitFor("document.getElementById('tape').textContent.startsWith('毎度ご乗車') &&"
                                  " document.getElementById('tapeCap').textContent === '放送中'"));

            const QByteArray png = browser.screenshot();
            const QImage shot = QImage::fromData(png, "PNG");
            CHECK(shot.size() == QSize(390 * 3, 844 * 3));
            if (const QString path = qEnvironmentVariable("FB_REMOTE_SHOT"); !path.isEmpty()) {
                QFile file(path);
                QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(png) == png.size(), qPrintable(path));
            }

            CHECK(browser.click("[data-key=TapeStop]"));
            CHECK(browser.waitFor("document.getElementById('tapeCap').textContent === '放送'"));

            // A reload resumes with the token the page kept for this tab: no code asked again.
            CHECK(browser.call("Page.reload").has_value());
            CHECK(browser.waitFor("document.readyState === 'complete' &&"
                                  " document.getElementById('pair').hidden &&"
                                  " document.getElementById('stop').textContent === '桜ヶ丘' &&"
                                  " !document.querySelector('[data-key=DataBack]').disabled"));
            CHECK(browser.click("[data-key=DataBack]"));
            CHECK(showsStops("県立図書館前", "桜ヶ丘"));
            QCOMPARE(fares.CurrentStop, int16_t(5));

            const QStringList errors = browser.pageLog().filter(QStringLiteral("exception"));
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            browser.stop();
            QCOMPARE(browser.livingProcesses(), 0);
        }
        QVERIFY2(!QFile::exists(profile), qPrintable(profile));
    }

    // What the page tells the user: a short code before anything is sent, a flood of presses, and a
    // program whose remote went away and came back with a new code, which voids the page's token.
    void tellsWhatWentWrong() {
        QVERIFY2(!HeadlessBrowser::executable().isEmpty(),
                 "chromium is not installed; scripts/install-deps.sh installs it");
        Program program;
        QCOMPARE(program.app.startRemote(QStringLiteral("127.0.0.1"), 0, false), QString());
        const quint16 port = program.app.remoteServer()->port();
        HeadlessBrowser browser{QDeadlineTimer(kTimeBoxMs)};
        CHECK(openPage(browser, port));

        CHECK(pair(browser, QStringLiteral("12 3"), false));
        CHECK(browser.waitFor("document.getElementById('pairMessage').textContent.includes('6桁')"));
        // The code as the window shows it, in two groups of three, pairs all the same.
        const QString code = program.app.remoteServer()->pairingCode();
        CHECK(pair(browser, code.left(3) + ' ' + code.mid(3)));

        CHECK(browser
                  .evaluate("(() => { const b = document.querySelector('[data-key=BacklightOn2]');"
                            " for (let i = 0; i < 60; ++i) b.click(); return true; })()")
                  .has_value());
        CHECK(browser.waitFor("!document.getElementById('notice').hidden &&"
                              " document.getElementById('notice').textContent.includes('速すぎます')"));
        CHECK(browser.waitFor("document.querySelector('[data-key=BacklightOn2]').ariaPressed === 'true'"));
        QCOMPARE(program.app.panel()->backlightMode(), int16_t(2));

        program.app.stopRemote();
        CHECK(browser.waitFor("!document.getElementById('offline').hidden &&"
                              " document.getElementById('link').textContent === '切断' &&"
                              " document.querySelector('[data-key=BacklightOff]').disabled"));
        QCOMPARE(program.app.startRemote(QStringLiteral("127.0.0.1"), port, false), QString());
        CHECK(
            browser.waitFor("!document.getElementById('pair').hidden &&"
                            " document.getElementById('pairMessage').textContent.includes('新しい接続番号')",
                            20000));
        CHECK(pair(browser, program.app.remoteServer()->pairingCode()));
        CHECK(browser.waitFor("document.querySelector('[data-key=BacklightOn2]').ariaPressed === 'true' &&"
                              " document.getElementById('offline').hidden"));
    }

  private:
    QTemporaryDir m_config;
};

QTEST_MAIN(BrowserTest)
#include "test_browser.moc"
