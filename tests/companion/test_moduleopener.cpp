// The opener of the program's modules, on a small fixture module: opened from the first of its folders
// that holds it and kept open, and anything but this build's module told and closed again.
#include "companion/moduleopener.h"
#include "procmaps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kFixtures = QStringLiteral(FB_FIXTURE_MODULES);

moduleopener::Module fixture() {
    return {QStringLiteral("fixture.so"),
            QStringLiteral("試しの部品"),
            QStringLiteral("試しを始められません。\r\n"),
            "fixture_tag",
            QStringLiteral("fixture interface 1"),
            {"fixture_answer"}};
}

QString fixtureFile(const QString& kind) {
    return kFixtures + u'/' + kind + QStringLiteral("/fixture.so");
}

bool mapped(const QString& file) {
    return mapsOf(QCoreApplication::applicationPid()).contains(file);
}

// The folders of a row: a fixture's kind stands for its folder; "garbage" for a folder whose module is
// not a library, "folder" for one where a folder has the module's name.
QStringList foldersOf(const QStringList& row, const QTemporaryDir& scratch) {
    QStringList folders;
    for (const QString& name : row) {
        if (name == "garbage" || name == "folder")
            folders << scratch.filePath(name);
        else
            folders << (name.startsWith(u'/') ? name : kFixtures + u'/' + name);
    }
    return folders;
}

bool makeScratch(const QTemporaryDir& scratch) {
    QFile junk(scratch.filePath("garbage/fixture.so"));
    return QDir(scratch.path()).mkpath("garbage") && QDir(scratch.path()).mkpath("folder/fixture.so") &&
           junk.open(QIODevice::WriteOnly) && junk.write("not an ELF file\n") > 0;
}

} // namespace

class ModuleOpenerTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY(m_scratch.isValid());
        QVERIFY(makeScratch(m_scratch));
    }

    // The first folder that holds the module is the one opened; it stays open and is not opened again.
    void opensTheFirstFolderThatHoldsIt_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<int>("answer"); // the opened fixture's
        QTest::newRow("beside the program") << QStringList{"own"} << 1;
        QTest::newRow("in the module folder") << QStringList{"/nonexistent", "own"} << 1;
        QTest::newRow("in both") << QStringList{"second", "own"} << 2;
        QTest::newRow("a folder of its name") << QStringList{"folder", "own"} << 1;
    }
    void opensTheFirstFolderThatHoldsIt() {
        QFETCH(QStringList, folders);
        QFETCH(int, answer);
        folders = foldersOf(folders, m_scratch);
        const moduleopener::Opened opened = moduleopener::open(fixture(), folders);
        QVERIFY2(opened.problem.isEmpty(), qPrintable(opened.problem));
        QCOMPARE(opened.functions.size(), size_t(1));
        QCOMPARE(reinterpret_cast<int (*)()>(opened.functions[0])(), answer);
        const QString file = moduleopener::find(fixture().file, folders);
        QCOMPARE(file, fixtureFile(answer == 2 ? "second" : "own"));
        QVERIFY(mapped(file));
        QCOMPARE(moduleopener::open(fixture(), folders).functions, opened.functions);
    }

    // Anything but this build's module is told; what was loaded is closed again.
    void refusesAnyOtherModule_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("told");   // the message, up to the loader's own words
        QTest::addColumn<QString>("reason"); // a piece of the loader's words, "" when it has none
        const QString cannot = QStringLiteral("試しを始められません。\r\n試しの部品 ");
        QTest::newRow("nowhere")
            << QStringList{"/nonexistent/a", "/nonexistent/b/"}
            << cannot + "fixture.so が次のフォルダにありません。\r\n"
                        "/nonexistent/a\r\n/nonexistent/b/\r\nプログラムを入れ直してください。"
            << "";
        QTest::newRow("another build")
            << QStringList{"othertag", "own"}
            << cannot + fixtureFile("othertag") +
                   " はこのプログラムの版のものではありません。\r\n"
                   "部品: fixture interface 0\r\nプログラム: fixture interface 1\r\n"
                   "プログラムを入れ直してください。"
            << "";
        QTest::newRow("no tag") << QStringList{"notag"}
                                << cannot + fixtureFile("notag") +
                                       " はこのプログラムの版のものではありません。\r\n"
                                       "部品: （版の印なし）\r\nプログラム: fixture interface 1\r\n"
                                       "プログラムを入れ直してください。"
                                << "";
        QTest::newRow("not a library")
            << QStringList{"garbage", "own"}
            << cannot + m_scratch.filePath("garbage/fixture.so") + " を読み込めません。\r\n"
            << m_scratch.filePath("garbage/fixture.so");
        QTest::newRow("without its function")
            << QStringList{"nofunction"} << cannot + fixtureFile("nofunction") + " を読み込めません。\r\n"
            << "fixture_answer";
    }
    void refusesAnyOtherModule() {
        QFETCH(QStringList, folders);
        QFETCH(QString, told);
        QFETCH(QString, reason);
        folders = foldersOf(folders, m_scratch);
        const moduleopener::Opened opened = moduleopener::open(fixture(), folders);
        QVERIFY(opened.functions.empty());
        if (reason.isEmpty()) {
            QCOMPARE(opened.problem, told);
        } else {
            QVERIFY2(opened.problem.startsWith(told), qPrintable(opened.problem));
            QVERIFY2(opened.problem.mid(told.size()).contains(reason), qPrintable(opened.problem));
        }
        const QString file = moduleopener::find(fixture().file, folders);
        if (!file.isEmpty()) QVERIFY2(!mapped(file), qPrintable(file));
    }

  private:
    QTemporaryDir m_scratch;
};

QTEST_GUILESS_MAIN(ModuleOpenerTest)
#include "test_moduleopener.moc"
