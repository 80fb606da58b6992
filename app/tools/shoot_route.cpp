// A picture of the board on a route made by hy3tool (an imported GTFS route, for one): the program
// started with both data folders set to FOLDER, the route keyed with 区間 1 and "リセット", then the
// announcement tape's "送り" pressed through to its last entry, each data flag stepping the board one
// stop; the board saved at the last stop. Fails unless the tape took the board to the route's last stop.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" shoot_route OUT.png FOLDER ROUTE
#include "app/Application.h"
#include "app/faretable.h"
#include "app/frmCtl.h"
#include "board/Form1.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"
#include "sound/tapefile.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    if (argc < 4) {
        qWarning("usage: shoot_route OUT.png FOLDER ROUTE");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString route = QString::fromLocal8Bit(argv[3]);
    Application program;
    QTemporaryDir settings; // a first start: no settings read or left behind
    program.settings()->setFileName(settings.filePath("731.in4"));
    program.panel()->setLampTestMs(200);
    program.start();
    for (int f : {0, 1})
        program.options()->Text2(f)->setText(folder);

    frmCtl* panel = program.panel();
    panel->CommandButton1(10)->click();
    for (QChar c : route)
        panel->CommandButton1(c.digitValue())->click();
    panel->CommandButton1(11)->click();
    panel->CommandButton1(1)->click();
    panel->Command1(1)->click();

    const int entries = int(tapefile::readTape(tapefile::tapePath(folder, route)).entries.size());
    const bool tape = panel->cmdTapeNext()->isEnabled();
    std::printf("route %s: %d stops, tape %s with %d entries\n", qPrintable(route), program.fares().StopCount,
                tape ? "enabled" : "disabled", entries);
    for (int e = 0; e < entries; ++e) {
        if (tape)
            panel->cmdTapeNext()->click();
        else if (e > 0)
            panel->Command2(1)->click(); // データ送り, where the machine has no speech
        std::printf("  entry %d: stop %d\n", e + 1, program.fares().CurrentStop);
    }
    int status = program.fares().CurrentStop == program.fares().StopCount ? 0 : 1;
    QTimer::singleShot(500, [&] {
        if (!program.board()->grab().save(out)) status = 1;
        program.setExitHandler([] {});
        program.quit();
        QCoreApplication::exit(status);
    });
    return QApplication::exec();
}
