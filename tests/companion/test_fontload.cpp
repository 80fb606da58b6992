// The start-up's font loading: who needs a font waits for the one thread that fills the font database,
// and never waits where no loading is under way or where it was given up.
#include "companion/fontload.h"

#include <QFontDatabase>
#include <QTest>
#include <chrono>
#include <future>

using namespace std::chrono_literals;

class TestFontLoad : public QObject {
    Q_OBJECT

    static std::future<void> waiter() {
        return std::async(std::launch::async, [] { FontLoad::waitUntilLoaded(); });
    }

  private slots:
    // Tests and tools build windows without a loading thread: nothing holds them.
    void noWaitWhereNoneBegun() { QCOMPARE(waiter().wait_for(10s), std::future_status::ready); }

    // The database can only be filled once the application object exists; until then a waiter is held,
    // and once it is filled the waiter goes on with the families there.
    void waitersHeldUntilTheDatabaseIsFilled() {
        FontLoad load;
        std::future<void> waiting = waiter();
        QCOMPARE(waiting.wait_for(200ms), std::future_status::timeout);
        load.toolkitStarted();
        QCOMPARE(waiting.wait_for(30s), std::future_status::ready);
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("IPAPGothic")));
        QCOMPARE(waiter().wait_for(10s), std::future_status::ready);
    }

    // A program that ends before its application object exists leaves nobody waiting, itself included.
    void givenUpLoadingReleasesWaiters() {
        std::future<void> waiting;
        {
            FontLoad load;
            waiting = waiter();
            QCOMPARE(waiting.wait_for(100ms), std::future_status::timeout);
        }
        QCOMPARE(waiting.wait_for(10s), std::future_status::ready);
    }
};

QTEST_MAIN(TestFontLoad)
#include "test_fontload.moc"
