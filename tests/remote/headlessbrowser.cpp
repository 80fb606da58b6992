/*
 * Runs a Chromium process for a test and drives one page in it by exchanging JSON messages over a
 * WebSocket. start() launches the process, reads the endpoint from a file in the profile folder,
 * connects and attaches to a page; page commands need the session id this yields. Commands go
 * through send(), which numbers each message and runs the event loop until receive() has stored
 * the reply with that number. Messages without a number are events, and some of them are written
 * to the page log. The first failure is kept as the error, and stop() ends the process group
 * before it removes the folder.
 */
#include "headlessbrowser.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The end of the output is what is kept: with 16000 bytes held and 1000 more arriving, the oldest
// 616 are dropped.
constexpr qsizetype kOutputKept = 16 * 1024;

// Strings come back without quotes. Objects and arrays are told apart because QJsonDocument has a
// separate constructor for each, and it cannot hold a bare number or boolean, which go through
// QVariant instead.
QString describe(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isObject() || value.isArray())
        return QString::fromUtf8(value.isObject()
                                     ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                     : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// A JSON document cannot be a bare string here, so the text is wrapped in an array and the two
// brackets are cut off: a"b becomes ["a\"b"], then "a\"b". click() relies on this for selectors
// that contain quotes.
QString quoted(const QString& text) {
    // A JavaScript string literal: JSON's quoting is JavaScript's.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Runs the event loop until `done` or the time-out, as the program's own loop runs: it sleeps between
// events, so whatever is done as the loop goes idle (a server telling its pages) is done meanwhile.
template <typename Predicate> bool spinUntil(Predicate done, int timeoutMs) {
    // Tested before any waiting, so a condition that already holds costs no pass through the loop.
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(5);
    // With the loop as its context, the timer is dropped if the loop is destroyed first, as it is
    // when the condition comes true early.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked once more, so a condition that came true just as the time ran out still counts.
    return done();
}

} // namespace

HeadlessBrowser::HeadlessBrowser(QDeadlineTimer deadline, QObject* parent)
    : QObject(parent), m_deadline(deadline), m_profile(QDir::tempPath() + "/fareboard-browser-XXXXXX") {
    m_profilePath = m_profile.path();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Output is drained as it arrives and only its tail is kept for diagnostics().
    connect(&m_process, &QProcess::readyRead, this, [this] {
        m_output += m_process.readAll();
        if (m_output.size() > kOutputKept) m_output = m_output.right(kOutputKept);
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &HeadlessBrowser::receive);
}

// Members still exist while this body runs, and stop() needs the process, the socket and the
// profile. After an explicit stop() it does nothing.
HeadlessBrowser::~HeadlessBrowser() {
    stop();
}

QString HeadlessBrowser::executable() {
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

// Later messages are dropped, as they mostly follow from the first, and nothing clears it. The
// false return lets callers write `return fail(...)`.
bool HeadlessBrowser::fail(const QString& message) {
    if (m_error.isEmpty()) m_error = message;
    return false;
}

// Cuts a call's own bound to what the deadline leaves: a bound of 10000 with 3000 ms left gives
// 3000, and a deadline that has passed gives 0.
int HeadlessBrowser::remainingMs(int bound) const {
    return int(std::max<qint64>(0, std::min<qint64>(bound, m_deadline.remainingTime())));
}

bool HeadlessBrowser::start() {
    const QString program = executable();
    if (program.isEmpty()) return fail("chromium is not on PATH (scripts/install-deps.sh installs it)");
    if (!m_profile.isValid()) return fail("no profile folder: " + m_profile.errorString());

    // Port 0 lets the browser choose a free port, so several can run at once; it writes the choice
    // into the profile folder, where it is read below.
    QStringList arguments{"--headless=new",
                          "--remote-debugging-port=0",
                          "--user-data-dir=" + m_profilePath,
                          "--no-first-run",
                          "--no-default-browser-check",
                          "--disable-gpu",
                          "--no-proxy-server",
                          "--disable-extensions",
                          "--disable-sync",
                          "--disable-background-networking",
                          "--disable-component-update",
                          "--mute-audio",
                          "--hide-scrollbars"};
    // The sandbox cannot start for root (as on CI); anyone else keeps it.
    if (::geteuid() == 0) arguments << "--no-sandbox";
    arguments << "about:blank";

    // A group of its own, so that stop() reaches every helper process; and the browser goes when this
    // process dies, even where no destructor runs.
    m_process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(remainingMs(10000)))
        return fail("chromium did not start: " + m_process.errorString());
    // The child made itself a group leader before the program was executed, so its process id is
    // also the group's id. Until this is set, 0 means there is no group to kill or count.
    m_group = m_process.processId();

    // The browser writes its port and its endpoint's path once it listens.
    const QString portFile = m_profilePath + "/DevToolsActivePort";
    QStringList lines;
    const bool written = spinUntil(
        [&] {
            // A dead browser ends the wait at once by returning true, which is why the process
            // state is checked before `written` is.
            if (m_process.state() != QProcess::Running) return true;
            QFile file(portFile);
            if (!file.open(QIODevice::ReadOnly)) return false;
            lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
            return lines.size() >= 2;
        },
        remainingMs(20000));
    if (m_process.state() != QProcess::Running)
        return fail(QStringLiteral("chromium ended at start (exit %1)").arg(m_process.exitCode()));
    if (!written || lines.size() < 2) return fail("chromium wrote no DevToolsActivePort");

    const QUrl endpoint(QStringLiteral("ws://127.0.0.1:%1%2").arg(lines[0].trimmed(), lines[1].trimmed()));
    m_socket.open(endpoint);
    if (!spinUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, remainingMs(10000)))
        return fail("no DevTools connection to " + endpoint.toString() + ": " + m_socket.errorString());

    // These two commands address the browser itself, with an empty session, so they use send();
    // call() would refuse them because no page is attached yet.
    const auto target = send("Target.createTarget", {{"url", "about:blank"}}, {}, 10000);
    if (!target) return false;
    // "flatten" puts the page's messages on this same socket, marked with a session id, instead of
    // wrapping them in messages of the browser target.
    const auto attached =
        send("Target.attachToTarget", {{"targetId", target->value("targetId").toString()}, {"flatten", true}},
             {}, 10000);
    if (!attached) return false;
    m_session = attached->value("sessionId").toString();
    // Console calls and exceptions are reported only once Runtime is enabled, and log entries once
    // Log is.
    return call("Runtime.enable") && call("Log.enable") && call("Page.enable");
}

void HeadlessBrowser::stop() {
    if (m_stopped) return;
    // Set first, because the wait below runs the event loop and a slot could call stop() again. It
    // is never reset, so one object serves for one browser.
    m_stopped = true;
    if (m_process.state() != QProcess::NotRunning) {
        // Asked first, so that the browser ends as it would; killed when it does not.
        if (m_socket.state() == QAbstractSocket::ConnectedState) {
            // The id lies far above those counted up from 1 by send(), and nobody waits for its
            // reply. The flush matters because waitForFinished() does not run the event loop that
            // would otherwise send the message.
            m_socket.sendTextMessage(R"({"id":999999,"method":"Browser.close"})");
            m_socket.flush();
            m_process.waitForFinished(3000);
        }
        killGroup();
        m_process.waitForFinished(5000);
    }
    killGroup(); // helpers that outlived the browser itself
    m_socket.abort();
    // Gone before the folder is removed, so nothing writes into it afterwards.
    if (!spinUntil([&] { return livingProcesses() == 0; }, 5000))
        fail(QStringLiteral("%1 browser processes outlived SIGKILL").arg(livingProcesses()));
    m_profile.remove();
}

int HeadlessBrowser::livingProcesses() const {
    // Without this a group of 0 would match the kernel's own threads, whose group is 0.
    if (m_group <= 0) return 0;
    // Helpers whose parent is gone may stay zombies of a system's first process for a while; they hold
    // nothing, so only processes still running count.
    int living = 0;
    const QStringList pids = QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs);
    for (const QString& pid : pids) {
        QFile file("/proc/" + pid + "/stat");
        // A process may end between the listing and this open; it is then no longer living.
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = file.readAll();
        // pid (comm) state ppid pgrp ...: the name may hold spaces and parentheses, so split after it.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // After the split, "4321 (chrome) S 4300 4300 ..." gives S, 4300, 4300: index 0 is the
        // state and index 2 the process group.
        if (fields.size() > 2 && fields[2].toLongLong() == m_group && fields[0] != "Z") ++living;
    }
    return living;
}

void HeadlessBrowser::killGroup() {
    // A negative id signals the whole group. The guard is essential: with 0 the call would kill
    // the caller's own group, the test included.
    if (m_group > 0) ::kill(pid_t(-m_group), SIGKILL);
}

std::optional<QJsonObject> HeadlessBrowser::call(const QString& method, const QJsonObject& params,
                                                 int timeoutMs) {
    if (m_session.isEmpty()) {
        fail("no page attached for " + method);
        return std::nullopt;
    }
    return send(method, params, m_session, timeoutMs);
}

std::optional<QJsonObject> HeadlessBrowser::send(const QString& method, const QJsonObject& params,
                                                 const QString& session, int timeoutMs) {
    const int id = m_nextId++;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (!session.isEmpty()) message.insert("sessionId", session);
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // The wait also ends when the browser dies, so its success alone does not mean there is a
    // reply; the table is looked at again.
    if (!spinUntil([&] { return m_replies.contains(id) || m_process.state() != QProcess::Running; },
                   remainingMs(timeoutMs)) ||
        !m_replies.contains(id)) {
        fail(method + (m_process.state() != QProcess::Running ? ": chromium ended" : ": no answer in time"));
        return std::nullopt;
    }
    // Taken out, so the table does not grow with answered commands. A reply that comes after its
    // time-out stays there unread, and ids are not reused.
    const QJsonObject reply = m_replies.take(id);
    if (reply.contains("error")) {
        fail(method + ": " + describe(reply.value("error")));
        return std::nullopt;
    }
    // Commands with nothing to return give an empty object, which is still a success, unlike
    // nullopt.
    return reply.value("result").toObject();
}

void HeadlessBrowser::receive(const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    // An id marks the reply to a command, and send() finds it in the table on its next poll. Text
    // that is not a JSON object parses to an empty one and is ignored.
    if (message.contains("id")) {
        m_replies.insert(message.value("id").toInt(), message);
        return;
    }
    const QString method = message.value("method").toString();
    const QJsonObject params = message.value("params").toObject();
    if (method == "Runtime.consoleAPICalled") {
        logConsole(params);
    } else if (method == "Runtime.exceptionThrown") {
        const QJsonObject details = params.value("exceptionDetails").toObject();
        m_pageLog << "exception: " + details.value("text").toString() + " " +
                         details.value("exception").toObject().value("description").toString();
    } else if (method == "Log.entryAdded") {
        const QJsonObject entry = params.value("entry").toObject();
        m_pageLog << entry.value("level").toString() + ": " + entry.value("text").toString() + " " +
                         entry.value("url").toString();
    } else if (method == "Inspector.targetCrashed") {
        m_pageLog << "the page crashed";
    }
}

void HeadlessBrowser::logConsole(const QJsonObject& params) {
    QStringList parts;
    for (const QJsonValue& argument : params.value("args").toArray()) {
        const QJsonObject object = argument.toObject();
        // Primitive arguments carry their value, while objects have just a description:
        // console.log("n", 3) is logged as "console.log: n 3".
        parts << (object.contains("value") ? describe(object.value("value"))
                                           : object.value("description").toString());
    }
    m_pageLog << "console." + params.value("type").toString() + ": " + parts.join(' ');
}

std::optional<QJsonValue> HeadlessBrowser::evaluate(const QString& expression, int timeoutMs) {
    // returnByValue asks for the result as JSON instead of a handle to an object in the page.
    const auto result =
        call("Runtime.evaluate",
             {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, timeoutMs);
    if (!result) return std::nullopt;
    // A script that throws still gets a normal reply, with the exception inside it, so send() does
    // not report it as an error.
    if (result->contains("exceptionDetails")) {
        const QJsonObject details = result->value("exceptionDetails").toObject();
        fail("evaluating " + expression + ": " + details.value("text").toString() + " " +
             details.value("exception").toObject().value("description").toString());
        return std::nullopt;
    }
    // An expression that yields undefined has no "value" here, so the result is an undefined
    // QJsonValue and not nullopt.
    return result->value("result").toObject().value("value");
}

bool HeadlessBrowser::waitFor(const QString& expression, int timeoutMs) {
    const QDeadlineTimer until(remainingMs(timeoutMs));
    for (;;) {
        const auto value = evaluate(expression, 5000);
        if (!value) return false;
        // toBool() is true for a JSON true alone; 1, a string or an object count as false, so the
        // expression must yield a boolean, for example through !! or a comparison.
        if (value->toBool()) return true;
        // Checked after the evaluation, so the expression is tried at least once, and one slow
        // evaluation can run past the time-out.
        if (until.hasExpired())
            return fail("still not true: " + expression + " (last value: " + describe(*value) + ")");
        // A pause of 20 ms between tries that keeps the event loop running.
        spinUntil([] { return false; }, 20);
    }
}

bool HeadlessBrowser::navigate(const QString& url) {
    // The reply to Page.navigate does not wait for the page to finish loading, so the ready state
    // is polled.
    return call("Page.navigate", {{"url", url}}) && waitFor("document.readyState === 'complete'");
}

bool HeadlessBrowser::click(const QString& selector) {
    // Scrolled into view before it is measured, since mouse events take viewport coordinates: a
    // left edge at 100 and a width of 40 give x = 120.
    const auto where = evaluate(QStringLiteral("(() => { const e = document.querySelector(%1);"
                                               " if (!e) return null; e.scrollIntoView({block: 'center'});"
                                               " const r = e.getBoundingClientRect();"
                                               " return {x: r.left + r.width / 2, y: r.top + r.height / 2,"
                                               " disabled: !!e.disabled}; })()")
                                    .arg(quoted(selector)));
    if (!where) return false;
    const QJsonObject point = where->toObject();
    // The script's null turns into an empty object here, which is how a selector without a match
    // is told apart.
    if (point.isEmpty()) return fail("no element " + selector);
    if (point.value("disabled").toBool()) return fail(selector + " is disabled");
    const double x = point.value("x").toDouble();
    const double y = point.value("y").toDouble();
    // The page sees a click only when a press is followed by a release at the same point.
    for (const char* type : {"mousePressed", "mouseReleased"})
        if (!call(
                "Input.dispatchMouseEvent",
                {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}}))
            return false;
    return true;
}

bool HeadlessBrowser::insertText(const QString& text) {
    return bool(call("Input.insertText", {{"text", text}}));
}

QByteArray HeadlessBrowser::screenshot() {
    const auto shot = call("Page.captureScreenshot", {{"format", "png"}}, 20000);
    // The image arrives as base64 text; an empty array stands for failure.
    return shot ? QByteArray::fromBase64(shot->value("data").toString().toLatin1()) : QByteArray();
}

bool HeadlessBrowser::emulate(int width, int height, double deviceScale) {
    // Touch is switched on only if the screen size was accepted. A width of 390 at scale 3 makes a
    // screenshot 1170 pixels wide.
    return call("Emulation.setDeviceMetricsOverride", {{"width", width},
                                                       {"height", height},
                                                       {"deviceScaleFactor", deviceScale},
                                                       {"mobile", true}}) &&
           call("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 5}});
}

QString HeadlessBrowser::diagnostics() const {
    QString text = "browser: " + (m_error.isEmpty() ? QStringLiteral("no error") : m_error);
    if (!m_pageLog.isEmpty()) text += "\n--- the page's console ---\n" + m_pageLog.join('\n');
    // The browser's complaints about a missing desktop bus say nothing about the test.
    QStringList lines = QString::fromLocal8Bit(m_output).split('\n', Qt::SkipEmptyParts);
    // Whole lines are filtered; the first line may be a fragment, since the kept output is cut by
    // bytes.
    lines.removeIf([](const QString& line) { return line.contains(QLatin1String(":ERROR:dbus/")); });
    const QString output = lines.join('\n').trimmed();
    if (!output.isEmpty()) text += "\n--- chromium's output ---\n" + output;
    return text;
}
