// The board's menu in the whole program: whatever is chosen there is kept in the program's own
// settings file, and the board's settings file is written byte for byte as by a run without it.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "board/Form1.h"
#include "board/boardpresenter.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "options/mdlIniIo.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One run of the program on the settings file `file`, ended by Yes to the quit question; `use` runs
// in between.
QByteArray runOnce(const QString& file, const std::function<void(Application&)>& use) {
    Application app;
    app.setExitHandler([] {});
    app.settings()->setFileName(file);
    setMsgBoxHandler([](const MsgBoxRequest&) { return MsgResult::Yes; });
    app.start();
    use(app);
    app.panel()->close();
    setMsgBoxHandler({});
    return readAll(file);
}

} // namespace

class TestBoardMenu : public QObject {
    Q_OBJECT
  private slots:
    void menuLeavesTheSettingsFileAlone() {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        QVERIFY(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
        // Away from the screen's corner, where a full-screen board's own place would look the same.
        const QByteArray plain =
            runOnce(dir.filePath("a/731.in4"), [](Application& app) { app.board()->move(150, 90); });
        QCOMPARE(plain.size(), 608);

        const QByteArray used = runOnce(dir.filePath("b/731.in4"), [&](Application& app) {
            app.board()->move(150, 90);
            BoardPresenter* presenter = app.presenter();
            presenter->setFileChooser([&](const QString&) { return dir.filePath("board.png"); });
            QList<QAction*> items = presenter->menu()->actions();
            for (int i = 0; i < items.size(); ++i)
                if (items[i]->menu()) items += items[i]->menu()->actions();
            // Every item once, then the board left at 3x, full screen, on green, as it quits.
            for (QAction* item : items)
                if (!item->menu() && !item->isSeparator()) item->trigger();
            for (const QString& text : {QStringLiteral("3倍"), QStringLiteral("クロマキー緑 (#00FF00)")})
                for (QAction* item : items)
                    if (item->text() == text) item->trigger();
            if (!app.board()->boardFullScreen()) presenter->setFullScreen(true);
            QVERIFY(app.board()->boardFullScreen());
        });
        QCOMPARE(used, plain);
        QVERIFY(QFile::exists(dir.filePath("board.png")));

        const ProgramSettings::Board kept = ProgramSettings::load(platform::programIniPath()).board;
        QCOMPARE(kept.scale, ProgramSettings::Scale::x3);
        QCOMPARE(kept.background, ProgramSettings::Background::Green);
        QVERIFY(kept.fullScreen);
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_MAIN(TestBoardMenu)
#include "test_boardmenu.moc"
