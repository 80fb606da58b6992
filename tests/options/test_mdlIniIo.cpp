// The settings file as the program writes and reads it: the live values of a real board and options
// dialog to the file and back, the failure messages, and a save that is never left half-written.
#include "board/Form1.h"
#include "companion/messagebox.h"
#include "companion/pipewatch.h"
#include "companion/runtimeerror.h"
#include "companion/safefile.h"
#include "digit/M_Degit.h"
#include "messages.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The windows a settings file reaches, with a stand-in for the control panel's record.
struct Program : ControlPanelSettings {
    // Members are built in the order they are declared and destroyed in reverse: the dialog takes
    // the board's address and the settings object takes both, so these two must stay ahead of ini.
    Form1 board;
    frmOption options{&board};
    ControlPanelRecord panel; // what the control panel holds
    int panelRefuses = 0;     // error number the control panel gives for the restored record
    // Turned on only by an accepted record, so a test can tell a restored panel from one that was
    // never offered or was refused.
    bool panelSet = false;
    mdlIniIo ini;

    void GetCtrlDataInfo(ControlPanelRecord& r) const override { r = panel; }
    // A refusal returns its number before anything is stored, leaving panel and panelSet as they
    // were.
    int SetCtrlDataInfo(const ControlPanelRecord& r) override {
        if (panelRefuses) return panelRefuses;
        panel = r;
        panelSet = true;
        return 0;
    }

    explicit Program(const QString& file) : ini(board, options, this, nullptr) {
        ini.setFileName(file);
        board.InitDegit();
        options.Check1()->setChecked(true); // the start-up default of the labels
        board.SetFormInfo({0, 0});
    }
    // Collects the values from the dialog's controls rather than from the settings object, so a
    // check on the result shows that a load really reached the dialog.
    SettingsRecord live() {
        SettingsRecord r;
        options.GetOptionInfo(r);
        return r;
    }
};

// A file that cannot be opened gives the same empty array as an empty file; comparing with
// non-empty expected bytes therefore also fails when the file is missing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// A failed QVERIFY here marks the test as failed but returns only from this helper, so the calling
// test still runs on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus _data supplies its
// rows. The tests share no files: each works in a temporary folder of its own.
class TestMdlIniIo : public QObject {
    Q_OBJECT
  private slots:
    void firstShutDownWritesTheFirstRunValues() {
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        Program p(file);
        p.ini.LoadIni(); // no file yet: silent, nothing changes
        Messages m;
        p.ini.SaveIni();
        QVERIFY(m.seen.isEmpty());
        const QByteArray bytes = readAll(file);
        QCOMPARE(bytes.size(), 608);

        SettingsRecord expected;
        // Today's date is the one value that differs from a default SettingsRecord, so it has to
        // be worked out at run time; all the other bytes must match the defaults.
        expected.preview.fixedDateText = QDate::currentDate().toString("yyyy/MM/dd");
        QCOMPARE(bytes, encodeSettings(expected));
    }

    // One program sets values away from their start-up state and saves. A second one, sharing
    // nothing with it but the file, loads them and saves again, and the bytes of both saves must
    // agree.
    void roundTripRestoresEverything() {
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        QByteArray saved;
        {
            Program p(file);
            // Text outside ASCII, here and in the picture path below, makes the trip test the text
            // encoding as well.
            p.options.Text2(0)->setText("/data/運賃");
            p.options.Combo2()->setCurrentIndex(5);
            p.options.Check2()->setChecked(true);
            p.options.Option3(1)->setChecked(true);
            p.options.Option3(6)->setChecked(true);
            p.options.txtSelectPanel(0)->setText("/pics/夜.png");
            p.options.Command8(2)->setBackColor(0x00FF00);
            p.options.Check3(3)->setChecked(true);
            p.options.Combo4(4)->setCurrentIndex(149);
            p.options.Combo4(3)->setCurrentIndex(59);
            p.options.Combo3()->setCurrentIndex(2);
            p.options.txtSelectSound(10)->setText("/snd/3.mid");
            p.options.Option6(0)->setChecked(true);
            p.options.Option4(2)->setChecked(true);
            p.options.Label10()->setText("2009/04/01");
            p.options.CustomColors()[16] = 0x123456;
            p.panel = {1, 300, 2000, 1, 1, 99999, -4000};
            p.board.SetFormInfo({-500, 20000});
            p.board.Degit(7)->setShift(2);
            p.board.Degit(60)->setFillZero(3);
            p.board.Degit(1)->setZeroMode(3);
            p.ini.SaveIni();
            saved = encodeSettings(p.ini.record());
        }
        Program q(file);
        // Gives the cell a value before the load, so that the blank expected afterwards must come
        // from the load itself.
        q.board.Degit(5)->setValue(120);
        q.ini.LoadIni();
        SettingsRecord back = q.live();
        // Index 5 chosen in Combo2 comes back as label style 5, and index 149 in Combo4(4) as
        // digit column 149: list positions are stored as they are, counted from 0.
        QCOMPARE(back.panel.labelStyle, int16_t(5));
        QCOMPARE(back.panel.offUser, int16_t(-1));
        QCOMPARE(back.digits.column, int16_t(149));
        QCOMPARE(back.preview.fixedDateText, QStringLiteral("2009/04/01"));
        QVERIFY(q.panelSet);
        QCOMPARE(q.panel.left, 99999);
        Form1::FormInfo pos;
        q.board.GetFormInfo(pos);
        QCOMPARE(pos.Left, -500); // off the screen, restored unchanged
        QCOMPARE(pos.Top, 20000);
        QCOMPARE(q.board.Degit(7)->Shift(), int16_t(2));
        QCOMPARE(q.board.Degit(60)->FillZero(), int16_t(3));
        QCOMPARE(q.board.Degit(1)->ZeroMode(), int16_t(3));
        QCOMPARE(q.board.Degit(5)->Value().toString(), QStringLiteral(" ")); // every cell blank after a load
        // The same value that the first program gave to Command8(2), now read from a cell on the
        // board: the load has to pass colours on to the board as well as to the dialog.
        QCOMPARE(q.board.Degit(1)->DegitForeColor(), 0x00FF00);
        QCOMPARE(q.options.CustomColors()[16], 0x123456);
        // And written again, the file is the same.
        q.ini.SaveIni();
        // The second save is built from the second program's live values, so a setting lost or
        // altered on the way in or out would show up here as a difference, even one without a
        // check of its own above.
        QCOMPARE(readAll(file), saved);
    }

    void refusedValueStopsTheLoad_data() {
        QTest::addColumn<int>("labelStyle");
        QTest::addColumn<int>("panelRefuses");
        QTest::addColumn<bool>("panelRestored");
        QTest::newRow("label style 12") << 12 << 0 << false;
        QTest::newRow("scroll value refused") << 0 << 380 << false;
    }
    // The two rows pin down the order of a load: label style, then sounds, then the control
    // panel's record, then the board position. A refusal ends the load at that step; what was
    // applied earlier stays, and nothing later is touched.
    void refusedValueStopsTheLoad() {
        QFETCH(int, labelStyle);
        QFETCH(int, panelRefuses);
        QFETCH(bool, panelRestored);
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        SettingsRecord r;
        r.panel.labelStyle = int16_t(labelStyle);
        r.sound.routeSound = "/snd/after.wav"; // restored after the label style
        r.board = {300, 300};
        writeAll(file, encodeSettings(r));

        Program p(file);
        p.panelRefuses = panelRefuses;
        Messages m;
        p.ini.LoadIni();
        QCOMPARE(m.seen.size(), 1);
        const QString code = QString::number(labelStyle >= 12 ? 380 : panelRefuses);
        QCOMPARE(m.seen[0].prompt,
                 QStringLiteral("エラー Code:") + code +
                     QStringLiteral("\r\n内容:プロパティの値が不正です。\r\nモジュール:mdlIniIo.LoadIni()"));
        QCOMPARE(m.seen[0].title, kAppTitle);
        QCOMPARE(m.seen[0].icon, MsgIcon::None);
        // In the first row the panel would have accepted the record, so false here means that the
        // load stopped before offering it.
        QCOMPARE(p.panelSet, panelRestored);
        Form1::FormInfo pos;
        p.board.GetFormInfo(pos);
        // The file says 300 and the board started at 0, so 0 shows that the position was not
        // reached.
        QCOMPARE(pos.Left, 0); // the board position is not applied
        // Empty for label style 12, since the load ended before the sounds; filled when the panel
        // refuses, since the sounds had been restored by then.
        QCOMPARE(p.options.txtSelectSound(0)->text().isEmpty(), labelStyle >= 12);
    }

    void shortFileKeepsStartUpValues() {
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        SettingsRecord r;
        r.folders.fareFolder = "/data";
        r.sound.resetSound = "/snd/reset.wav";
        const QByteArray full = encodeSettings(r);
        // The last 200 bytes are dropped, so the folder and sound settings lie before the cut and
        // can still be read, while cell 60 lies beyond it.
        writeAll(file, full.left(full.size() - 200)); // cut inside the cell settings
        Program p(file);
        // Set before the load, so the check at the end can see whether a value absent from the
        // file was left alone.
        p.board.Degit(60)->setShift(1);
        Messages m;
        p.ini.LoadIni();
        // A file that ends early is not reported as an error; the load uses what is there.
        QVERIFY(m.seen.isEmpty());
        QCOMPARE(p.options.Text2(0)->text(), QStringLiteral("/data"));
        QCOMPARE(p.options.txtSelectSound(1)->text(), QStringLiteral("/snd/reset.wav"));
        QCOMPARE(p.board.Degit(60)->Shift(), int16_t(1)); // not in the file: the start-up value stays
    }

    void saveRefusedKeepsTheOldFile_data() {
        QTest::addColumn<bool>("lockFolder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only file in a read-only folder") << true;
    }
    // On POSIX systems, renaming a new file over an old one needs write permission on the folder,
    // not on the file. In the row with a writable folder the refusal must therefore come from
    // respecting the file's own permission.
    void saveRefusedKeepsTheOldFile() {
        QFETCH(bool, lockFolder);
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        writeAll(file, "old settings");
        const auto before = QFile::permissions(dir.path());
        // The execute bits matter for the folder: without them the files inside could not be
        // reached at all, and the final read would fail.
        const auto readOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ExeOwner | QFile::ExeUser;
        QFile::setPermissions(file, readOnly);
        if (lockFolder) QFile::setPermissions(dir.path(), readOnly);
        Program p(file);
        Messages m;
        p.ini.SaveIni();
        // Put back before the checks, because a failing check leaves the function at once and
        // QTemporaryDir could not then delete the contents of a locked folder.
        QFile::setPermissions(dir.path(), before);
        QCOMPARE(m.seen.size(), 1);
        // Save messages consist of the code and its description; the module line seen in load
        // messages is absent.
        QCOMPARE(m.seen[0].prompt, QStringLiteral("エラー Code:70\r\n内容:書き込みできません。"));
        QCOMPARE(readAll(file), QByteArray("old settings"));
    }

    // A folder that takes no new files, with a file that may be written: written over in place.
    void readOnlyFolderWritableFileIsWrittenInPlace() {
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        writeAll(file, "old settings");
        const auto before = QFile::permissions(dir.path());
        // Without the write bit on the folder no temporary file can be created beside the old one,
        // so replacing by rename is impossible and the existing file has to be opened and
        // overwritten.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        Program p(file);
        Messages m;
        p.ini.SaveIni();
        QFile::setPermissions(dir.path(), before);
        QVERIFY(m.seen.isEmpty());
        // After a save, record() holds the values just written, so encoding it gives the bytes
        // expected on disk.
        QCOMPARE(readAll(file), encodeSettings(p.ini.record()));
        QCOMPARE(readAll(file).size(), 608);
    }

    // A save that fails says why, with its own code, and the old file stays byte for byte.
    void failedSaveShowsItsCodeAndKeepsTheOldFile_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("disk full (injected)") << "injected" << 61;
        QTest::newRow("disk full (small file system)") << "full" << 61;
        QTest::newRow("read-only file system") << "read-only" << 70;
        QTest::newRow("link to a device") << "device" << 75;
        QTest::newRow("a pipe") << "pipe" << 75;
    }
    // Sets up one kind of obstacle per row, tries to save a changed setting over it, then checks
    // the message and that whatever stood at the path is still there. The order matters: mount
    // first, then the old file, then fill or lock the file system.
    void failedSaveShowsItsCodeAndKeepsTheOldFile() {
        QFETCH(QString, how);
        QFETCH(int, code);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        bool mounted = false;
        if (how == "full" || how == "read-only") {
            if (::geteuid() != 0) QSKIP("a small file system needs the superuser");
            // Mounted over the temporary folder, so each file created there from now on lands in a
            // file system of only 16 KB that can be filled quickly.
            mounted = ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=16k") == 0;
            if (!mounted) QSKIP("mounting a tmpfs is not allowed here");
        }
        // Declared after dir and so run before dir's destructor: the mount is gone by the time the
        // folder is deleted. MNT_DETACH lets this work even while something in it is still open.
        const auto unmount = qScopeGuard([&] {
            if (mounted) ::umount2(folder.constData(), MNT_DETACH);
        });
        const QString file = dir.filePath("731.in4");
        const QByteArray old = encodeSettings(SettingsRecord());
        // The path whose state must survive the save: normally the settings file, but for the link
        // row the node that the link points to.
        QString kept = file;
        if (how == "device" || how == "pipe") {
            kept = dir.filePath("node");
            const QByteArray node = QFile::encodeName(kept);
            // The pipe row skips mknod through the short circuit. The device row tries it and
            // falls back to a pipe if it fails, which is why the last check of that row accepts
            // either type.
            if (how == "pipe" || ::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QCOMPARE(::mkfifo(node.constData(), 0666), 0); // no device without the superuser
            if (how == "device") {
                QVERIFY(QFile::link(kept, file));
            } else {
                QCOMPARE(::rename(node.constData(), QFile::encodeName(file).constData()), 0);
                kept = file;
            }
        } else {
            writeAll(file, old);
        }
        if (how == "full") {
            QFile filler(dir.filePath("filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // The loop condition does all the work. The flush is needed because QFile buffers: a
            // write can report 512 bytes accepted before the full disk has been noticed.
            while (filler.write(QByteArray(512, 'f')) == 512 && filler.flush()) {
            }
        }
        if (how == "read-only")
            QCOMPARE(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        // Has the shape of the system's write call and fails as a full disk would, so this row
        // runs without special rights. It captures nothing, which lets it convert to a plain
        // function pointer.
        const auto failingWrite = [](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        if (how == "injected") safefile::setWriteCallForTest(failingWrite);
        // The replaced call outlives this function, so it is reset on every way out, including a
        // failed check; otherwise saves in later tests would fail too.
        const auto restore = qScopeGuard([] { safefile::setWriteCallForTest(nullptr); });

        Program p(file);
        p.options.Text2(0)->setText("/changed"); // the new file would differ
        Messages m;
        p.ini.SaveIni();
        QCOMPARE(m.seen.size(), 1);
        QCOMPARE(m.seen[0].prompt,
                 QStringLiteral("エラー Code:%1\r\n内容:%2").arg(code).arg(rterr::description(code)));
        QCOMPARE(m.seen[0].title, kAppTitle);
        struct stat st {};
        // lstat does not follow links, so this looks at the entry itself and would notice a node
        // that had been replaced by an ordinary file.
        QCOMPARE(::lstat(QFile::encodeName(kept).constData(), &st), 0);
        if (how == "device")
            QVERIFY(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
        else if (how == "pipe")
            QVERIFY(S_ISFIFO(st.st_mode));
        else
            QCOMPARE(readAll(file), old);
    }

    // A pipe where the settings file should be: the load says it cannot open it, and nothing waits.
    void pipeInPlaceOfTheFileIsNotWaitedOn() {
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        // Opening a pipe for reading normally blocks until a writer appears, so a load that opened
        // it blindly would hang at start-up. The watch is in place before the load to notice such
        // a wait.
        PipeWatch watch(file);
        QVERIFY(watch.made());
        Program p(file);
        Messages m;
        p.ini.LoadIni();
        QVERIFY(!watch.waited());
        QCOMPARE(m.seen.size(), 1);
        QCOMPARE(m.seen[0].prompt, QStringLiteral("エラー Code:75\r\n内容:パス名が無効です。\r\n"
                                                  "モジュール:mdlIniIo.LoadIni()"));
    }

    // Beside the program while its folder may be written; otherwise the user's configuration folder,
    // with the same bytes, read back at the next start.
    void settingsGoWhereTheyCanBeWritten() {
        QTemporaryDir programDir, home;
        const QString beside = programDir.filePath("731.in4");
        const QString configured = home.filePath("config/731/731.in4");
        QByteArray besideBytes;
        {
            Program p(beside);
            p.ini.setLocations(beside, configured);
            Messages m;
            p.ini.SaveIni();
            QVERIFY(m.seen.isEmpty());
            // Kept for two later uses: to compare with the file in the configuration folder, and
            // to put an unchanged file back beside the program.
            besideBytes = readAll(beside);
            QCOMPARE(besideBytes.size(), 608);
            QVERIFY(!QFile::exists(configured));
        }
        QVERIFY(QFile::remove(beside));
        const auto before = QFile::permissions(programDir.path());
        // Locked before the next program calls setLocations, which chooses the place: its file
        // name is checked straight after that call, ahead of any load or save.
        QFile::setPermissions(programDir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const auto unlock = qScopeGuard([&] { QFile::setPermissions(programDir.path(), before); });
        {
            Program p(beside);
            p.ini.setLocations(beside, configured);
            QCOMPARE(p.ini.fileName(), configured);
            Messages m;
            p.ini.LoadIni(); // the first start there: no file, no configuration folder yet, nothing said
            QVERIFY(m.seen.isEmpty());
            p.ini.SaveIni();
            QVERIFY(m.seen.isEmpty());
            QCOMPARE(readAll(configured), besideBytes); // same name, same bytes
            QVERIFY(!QFile::exists(beside));
        }
        {
            Program p(beside);
            p.ini.setLocations(beside, configured);
            p.options.Text2(0)->setText("/changed");
            p.ini.SaveIni();
        }
        Program q(beside);
        q.ini.setLocations(beside, configured);
        Messages m;
        q.ini.LoadIni();
        QVERIFY(m.seen.isEmpty());
        QCOMPARE(q.options.Text2(0)->text(), QStringLiteral("/changed"));
        // A file beside the program comes first once its folder may be written again.
        QFile::setPermissions(programDir.path(), before);
        // These bytes predate the change to "/changed", which is still in the configured file. The
        // empty text expected below can therefore come only from the file beside the program.
        writeAll(beside, besideBytes);
        Program r(beside);
        r.ini.setLocations(beside, configured);
        r.ini.LoadIni();
        QCOMPARE(r.options.Text2(0)->text(), QString());

        // By default the other place is the user's configuration folder, under the program's name.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("xdg")));
        const QString name = QCoreApplication::applicationName();
        // The name is used twice, for the folder and for the file: xdg/NAME/NAME.in4.
        QCOMPARE(mdlIniIo::configuredFileName(), home.filePath("xdg/") + name + u'/' + name + ".in4");
        if (saved.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved);
    }

    // A child process saves over and over; killed at any moment, it leaves the old or the new file whole.
    void killedDuringSavesLeavesAWholeFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        // Different letters and lengths make the two contents easy to tell apart: a cut-off file
        // or a mixture of both equals neither.
        const QByteArray a(600, 'a'), b(5000, 'b');
        // A whole file is there before the first child starts, so a kill that comes before any
        // save still finds valid contents.
        QVERIFY(writeFileWhole(file, a) == 0);
        for (int round = 0; round < 12; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--save-loop", file});
            QVERIFY(child.waitForStarted());
            // Waits 20 to 99 ms, as bounded(80) gives 0 to 79, so that the kills fall at different
            // points of a save.
            QTest::qWait(20 + QRandomGenerator::global()->bounded(80));
            // On Unix this sends SIGKILL, which the child cannot catch, so no clean-up code of its
            // own can finish the file.
            child.kill();
            // The child must be gone before the file is read, or it could still be saving during
            // the check.
            child.waitForFinished();
            const QByteArray now = readAll(file);
            QVERIFY2(now == a || now == b, qPrintable(QString::number(now.size())));
        }
    }
};

// `--save-loop FILE`: the child of the kill test.
int main(int argc, char** argv) {
    // Handled before any QApplication exists, so the child starts saving without setting up a user
    // interface.
    if (argc == 3 && QByteArray(argv[1]) == "--save-loop") {
        const QString file = QString::fromLocal8Bit(argv[2]);
        const QByteArray a(600, 'a'), b(5000, 'b');
        // Never ends by itself; the parent's kill stops it. Pass 0 writes b and pass 1 writes a,
        // so each save changes the contents.
        for (unsigned i = 0;; ++i)
            writeFileWhole(file, i % 2 ? a : b);
    }
    // Qt requires the application object before any widget, and the tests build the board and
    // dialog from it onwards.
    QApplication app(argc, argv);
    TestMdlIniIo t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_mdlIniIo.moc"
