// The strip window in the whole program: off until the board's menu asks for it, then at the board's
// scale; closed by the user it clears the menu item and is kept closed; left open at the end it comes
// back at the next start where it was.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "board/Form1.h"
#include "board/boardpresenter.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "options/mdlIniIo.h"
#include "strip/ChimeiCtl_B.h"
#include "strip/stripwindow.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QAction* stripItem(BoardPresenter* presenter) {
    for (QAction* item : presenter->menu()->actions())
        if (item->text() == QStringLiteral("停名表示器を表示")) return item;
    return nullptr;
}

// One run of the program, ended by Yes to the quit question; `use` runs in between.
void runOnce(const QString& in4, const std::function<void(Application&)>& use) {
    Application app;
    app.setExitHandler([] {});
    app.settings()->setFileName(in4);
    setMsgBoxHandler([](const MsgBoxRequest&) { return MsgResult::Yes; });
    app.start();
    use(app);
    app.panel()->close();
    setMsgBoxHandler({});
}

} // namespace

class TestStripWindowRun : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

  private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config"))); }

    void offUntilAskedThenAtTheBoardsScale() {
        runOnce(m_dir.filePath("a.in4"), [](Application& app) {
            QVERIFY(!app.stripWindow()); // nothing built for a run that never shows it
            QAction* item = stripItem(app.presenter());
            QVERIFY(item && !item->isChecked());
            app.presenter()->setScale(ProgramSettings::Scale::x2);
            item->trigger();
            StripWindow* window = app.stripWindow();
            QVERIFY(window && window->isVisible());
            QCOMPARE(window->scale(), 2.0);
            QCOMPARE(window->size(), QSize(70, 384));
            QVERIFY(app.board()->ChimeiCtl()->isShownElsewhere());
            app.presenter()->setScale(ProgramSettings::Scale::x3);
            QCOMPARE(window->scale(), 3.0);
            // Fit: the factor the board itself fits its screen with.
            app.presenter()->setScale(ProgramSettings::Scale::Fit);
            QCOMPARE(window->scale(), app.board()->boardScale());

            // Closed by the user: the item is cleared, the choice kept, the scroll rests again.
            window->move(120, 70);
            QVERIFY(window->close());
            QVERIFY(!item->isChecked());
            QVERIFY(!app.board()->ChimeiCtl()->isShownElsewhere());
            const ProgramSettings::Board kept = ProgramSettings::load(platform::programIniPath()).board;
            QVERIFY(!kept.showStrip);
            QCOMPARE(kept.stripPlace, std::optional(QPoint(120, 70)));
            // Unticking the item hides it the same way.
            item->trigger();
            QVERIFY(window->isVisible());
            item->trigger();
            QVERIFY(!window->isVisible());
        });
    }

    void openAtTheEndComesBackWhereItWas() {
        runOnce(m_dir.filePath("b.in4"), [](Application& app) {
            app.presenter()->setScale(ProgramSettings::Scale::x1);
            stripItem(app.presenter())->trigger();
            app.stripWindow()->move(200, 150);
        });
        QVERIFY(ProgramSettings::load(platform::programIniPath()).board.showStrip); // quitting is not closing
        runOnce(m_dir.filePath("b.in4"), [](Application& app) {
            StripWindow* window = app.stripWindow();
            QVERIFY(window && window->isVisible());
            QCOMPARE(window->pos(), QPoint(200, 150));
            QVERIFY(stripItem(app.presenter())->isChecked());
            // Shown last at start-up, it may well have the focus: the console's keys work there too.
            QVERIFY(!app.panel()->Option4(1)->isChecked());
            QTest::keyClick(window, Qt::Key_F6);
            QVERIFY(app.panel()->Option4(1)->isChecked());
            // The hidden strip's name shows in the window, pixel for pixel at 1 x.
            app.board()->ChimeiCtl()->SetChimei(QStringLiteral("駅前"));
            QCOMPARE(window->grab().toImage().convertToFormat(QImage::Format_RGB32),
                     app.board()->ChimeiCtl()->grab().toImage().convertToFormat(QImage::Format_RGB32));
        });
    }
};

QTEST_MAIN(TestStripWindowRun)
#include "test_stripwindowrun.moc"
