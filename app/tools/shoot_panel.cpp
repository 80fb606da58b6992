// Pictures for the documentation: the program started on the sample route 123 and stepped to a stop,
// then the whole screen, the control panel and the board saved as PNG files. Run under a display
// (xvfb-run -a -s "-screen 0 1920x1080x24" shoot_panel OUT_DIR SAMPLE_FOLDER). On the way it also takes
// the steps of the README's first try: the panel before any route is set, the board at the first stop
// (no fares yet) and after one データ送り.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "board/Form1.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

namespace {
// Lets the windows reach the screen before a picture of the whole screen is taken.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    if (argc < 3) {
        qWarning("usage: shoot_panel OUT_DIR SAMPLE_FOLDER");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    Application program;
    // Pictures of a first start: settings neither read from nor left beside this tool.
    QTemporaryDir settings;
    program.settings()->setFileName(settings.filePath("731.in4"));
    program.panel()->setLampTestMs(200);
    program.start();
    for (int folder : {0, 1})
        program.options()->setFolder(folder, QString::fromLocal8Bit(argv[2]));

    frmCtl* panel = program.panel();
    settle(300);
    bool firstTry = panel->grab().save(out.filePath("control-panel-first-start.png"));
    for (int key : {10, 1, 2, 3, 11, 1})
        panel->CommandButton1(key)->click();
    panel->Command1(1)->click();
    settle(300);
    firstTry = program.board()->grab().save(out.filePath("board-first-stop.png")) && firstTry;
    panel->Command2(1)->click();
    settle(300);
    firstTry = program.board()->grab().save(out.filePath("board-second-stop.png")) &&
               QGuiApplication::primaryScreen()->grabWindow(0).save(out.filePath("screen-second-stop.png")) &&
               firstTry;
    for (int n = 1; n < 11; ++n)
        panel->Command2(1)->click();

    int status = 0;
    QTimer::singleShot(500, [&] {
        QScreen* screen = QGuiApplication::primaryScreen();
        const bool ok = screen->grabWindow(0).save(out.filePath("console-screen.png")) &&
                        panel->grab().save(out.filePath("control-panel.png")) &&
                        program.board()->grab().save(out.filePath("board-route123.png"));
        // The keypad frame in front, as after a double-click on the list frame.
        panel->Frame1_DblClick(0);
        const bool keypad = panel->grab().save(out.filePath("control-panel-keypad.png"));
        panel->Frame1_DblClick(1);
        status = ok && keypad && firstTry ? 0 : 1;
        program.setExitHandler([] {});
        program.quit();
        QCoreApplication::exit(status);
    });
    return QApplication::exec();
}
