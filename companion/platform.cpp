#include "companion/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <utility>

namespace platform {

QString withSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    // A folder typed the Windows way ends in "\"; it names the same folder here.
    if (folder.endsWith(u'\\')) return folder.chopped(1) + u'/';
    return folder + u'/';
}

namespace {
int g_held = 0;
struct Waiting {
    QPointer<QObject> context;
    std::function<void()> run;
};
QList<Waiting> g_waiting;

void runWaiting() {
    if (g_held > 0) return;
    const QList<Waiting> waiting = std::exchange(g_waiting, {});
    for (const Waiting& w : waiting)
        if (w.context) w.run();
}

// The event loop that called the handler would otherwise go on waiting with user input still excluded,
// until some other event woke it; a zero timer wakes it for the input held meanwhile. It fires in the
// next loop that runs: in a later pause of the same handler it leaves the waiting input waiting.
void wakeForHeldInput() {
    QTimer::singleShot(0, QCoreApplication::instance(), [] { runWaiting(); });
}

struct Hold {
    Hold() { ++g_held; }
    ~Hold() { --g_held; }
};
} // namespace

void runWithoutInput(QEventLoop& loop) {
    {
        const Hold hold;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    wakeForHeldInput();
}

void processPaintEvents() {
    {
        const Hold hold;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    wakeForHeldInput();
}

bool inputHeld() {
    return g_held > 0;
}

void whenInputTaken(QObject* context, std::function<void()> run) {
    if (g_held == 0) {
        run();
        return;
    }
    g_waiting.append({context, std::move(run)});
}

QString exeBaseName() {
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? QStringLiteral("731") : QFileInfo(path).completeBaseName();
}

QString exeFolder() {
    return withSeparator(QCoreApplication::applicationDirPath());
}

QString findCaseInsensitive(const QString& folder, const QString& name) {
    // Folders written with "\" (as older settings files have them) are read as "/" folders here.
    QString dir = folder;
    dir.replace(u'\\', u'/');
    const QString exact = withSeparator(dir) + name;
    if (QFileInfo::exists(exact)) return exact;
    const QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
    const QStringList entries = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return withSeparator(dir) + entry;
    return exact;
}

QString programIniPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/fareboard.ini");
}

} // namespace platform
