#pragma once
// A headless Chromium driven over its DevTools protocol, for tests that need a real browser: started on
// a profile folder of its own in a process group of its own, one page target attached, and on the way
// out (however the test leaves) the whole group killed and the profile folder removed. Every wait runs
// the event loop, so a server living in the test's own process goes on answering meanwhile.

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QWebSocket>
#include <optional>

class HeadlessBrowser : public QObject {
    Q_OBJECT
  public:
    // Everything the browser does must be done before `deadline`; each call also has its own bound.
    explicit HeadlessBrowser(QDeadlineTimer deadline, QObject* parent = nullptr);
    ~HeadlessBrowser() override;

    // The browser's executable on PATH, "" when it is not installed.
    static QString executable();

    // Starts the browser and attaches to a fresh page; false with error() set when anything fails.
    bool start();
    // Ends the browser and its helpers and removes the profile; safe to call more than once.
    void stop();

    QString error() const { return m_error; }
    // What to print when a test fails: the error, the page's console and exceptions, the browser's output.
    QString diagnostics() const;
    // The page's console lines and uncaught exceptions so far.
    const QStringList& pageLog() const { return m_pageLog; }
    QString profilePath() const { return m_profilePath; }
    // Processes of the browser's group still running (0 once stop() is done).
    int livingProcesses() const;

    // A DevTools command on the page; nullopt (error() set) on a protocol error or time-out.
    std::optional<QJsonObject> call(const QString& method, const QJsonObject& params = {},
                                    int timeoutMs = 10000);

    // The value of a JavaScript expression on the page (promises awaited); nullopt when it threw.
    std::optional<QJsonValue> evaluate(const QString& expression, int timeoutMs = 10000);
    // Polls `expression` until it is true; false (error() set, with its last value) at the time-out.
    bool waitFor(const QString& expression, int timeoutMs = 10000);

    bool navigate(const QString& url);
    // A left click with real mouse events at the middle of the first element `selector` matches;
    // false when there is none or it is disabled.
    bool click(const QString& selector);
    // Text typed into the focused element, as an input method would commit it.
    bool insertText(const QString& text);
    // The viewport as a PNG, at the device scale set by emulate().
    QByteArray screenshot();
    // A phone's screen: CSS pixels and device scale, with touch.
    bool emulate(int width, int height, double deviceScale);

  private:
    bool fail(const QString& message);
    int remainingMs(int bound) const;
    std::optional<QJsonObject> send(const QString& method, const QJsonObject& params, const QString& session,
                                    int timeoutMs);
    void receive(const QString& text);
    void logConsole(const QJsonObject& params);
    void killGroup();

    QDeadlineTimer m_deadline;
    QTemporaryDir m_profile;
    QString m_profilePath;
    QProcess m_process;
    QByteArray m_output;
    QWebSocket m_socket;
    QString m_session;
    int m_nextId = 1;
    QHash<int, QJsonObject> m_replies;
    QStringList m_pageLog;
    QString m_error;
    qint64 m_group = 0;
    bool m_stopped = false;
};
