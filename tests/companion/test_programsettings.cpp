// The program's own settings file: defaults when it is missing, every key read back as written, and a
// hand-edited value that cannot be used falling back to its default with the key named.
#include "companion/programsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks that the settings survive a save and a load, and that bad input does no more than bring
// back defaults. The tests write a file, either through save or as raw text, load it and compare
// the whole settings object, so a change in an unrelated field fails too. The list of problems is
// checked beside it: it stays empty for a missing or well-formed file and names the key of an
// unusable value. Each test has its own temporary folder, so no file is carried over.
class TestProgramSettings : public QObject {
    Q_OBJECT

    static QString writeFile(const QTemporaryDir& dir, const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("fareboard.ini"));
        QFile file(path);
        // Ends the whole run, as QVERIFY cannot be used in a function that returns a value. The
        // bytes reach the disk when the QFile is destroyed on return, before the caller loads the
        // path.
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the fixture");
        file.write(text);
        return path;
    }

  private slots:
    void missingFileGivesDefaults() {
        QTemporaryDir dir;
        QStringList problems;
        QCOMPARE(ProgramSettings::load(dir.filePath(QStringLiteral("none.ini")), &problems),
                 ProgramSettings{});
        QVERIFY(problems.isEmpty());
    }

    void savedSettingsReadBack() {
        QTemporaryDir dir;
        ProgramSettings s;
        s.board = {ProgramSettings::Scale::x1_5,
                   1,
                   true,
                   ProgramSettings::Background::Magenta,
                   true,
                   true,
                   QPoint(-1200, 40)};
        s.remote = {true, QStringLiteral("0.0.0.0"), 9000};
        // The folder sub does not exist yet, so save has to create it.
        const QString path = dir.filePath(QStringLiteral("sub/fareboard.ini"));
        QVERIFY(s.save(path));
        QStringList problems;
        QCOMPARE(ProgramSettings::load(path, &problems), s);
        QVERIFY(problems.isEmpty());
        // A place forgotten is gone from the file too.
        s.board.stripPlace.reset();
        QVERIFY(s.save(path));
        // Saved over the first file: had the old strip keys stayed in it, load would bring the
        // point back.
        QCOMPARE(ProgramSettings::load(path, &problems), s);
    }

    void otherGroupsOfTheFileStay() {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "[Other]\nKey=kept\n");
        // Default settings are enough here, since what matters is that save merges into the file
        // instead of replacing it.
        QVERIFY(ProgramSettings{}.save(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Key=kept"));
    }

    void unusableValuesFallBack_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("scale") << QByteArray("[Board]\nScale=2.5\n") << QStringLiteral("Board/Scale");
        // The usable scale beside the bad screen must be kept; only the screen falls back.
        QTest::newRow("screen") << QByteArray("[Board]\nScale=3\nScreen=-7\n")
                                << QStringLiteral("Board/Screen");
        QTest::newRow("background") << QByteArray("[Board]\nBackground=pink\n")
                                    << QStringLiteral("Board/Background");
        QTest::newRow("flag") << QByteArray("[Board]\nFullScreen=maybe\n")
                              << QStringLiteral("Board/FullScreen");
        // The place needs both coordinates. With the top empty, the good left value is dropped as
        // well.
        QTest::newRow("strip place, one key")
            << QByteArray("[Board]\nStripLeft=10\nStripTop=\n") << QStringLiteral("Board/StripTop");
        QTest::newRow("strip place, far off")
            << QByteArray("[Board]\nStripLeft=9999999\nStripTop=5\n") << QStringLiteral("Board/StripLeft");
        QTest::newRow("port zero") << QByteArray("[Remote]\nPort=0\n") << QStringLiteral("Remote/Port");
        // Ports end at 65535.
        QTest::newRow("port too big")
            << QByteArray("[Remote]\nPort=70000\n") << QStringLiteral("Remote/Port");
        QTest::newRow("empty address")
            << QByteArray("[Remote]\nAddress=\n") << QStringLiteral("Remote/Address");
    }
    void unusableValuesFallBack() {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QTemporaryDir dir;
        QStringList problems;
        const ProgramSettings s = ProgramSettings::load(writeFile(dir, text), &problems);
        // Exactly one message, even where a strip place loses both of its keys.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(key), qPrintable(problems.first()));
        ProgramSettings expected;
        if (text.contains("Scale=3")) expected.board.scale = ProgramSettings::Scale::x3;
        QCOMPARE(s, expected);
    }

    void namesAsUsersTypeThem() {
        ProgramSettings::Scale scale{};
        QVERIFY(ProgramSettings::scaleFromName(QStringLiteral(" FIT "), &scale));
        QCOMPARE(scale, ProgramSettings::Scale::Fit);
        // Names are matched as spelled, apart from case and outer spaces, so another way to write
        // the number 1.5 is refused.
        QVERIFY(!ProgramSettings::scaleFromName(QStringLiteral("1.50"), &scale));
        ProgramSettings::Background background{};
        QVERIFY(ProgramSettings::backgroundFromName(QStringLiteral("Green"), &background));
        QCOMPARE(ProgramSettings::backgroundRgb(background), 0x00FF00u);
        QCOMPARE(ProgramSettings::backgroundRgb(ProgramSettings::Background::Transparent), 0u);
    }
};

QTEST_GUILESS_MAIN(TestProgramSettings)
#include "test_programsettings.moc"
