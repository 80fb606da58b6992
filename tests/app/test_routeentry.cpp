// Route entry rules: keypad limits, the start section, the held date.
#include "app/routeentry.h"

#include <QTest>

// Drives the free functions of routeentry through fixed cases, with no state kept between slots. A
// slot ending in _data fills a table, and QtTest runs the slot of the same name once per row,
// fetching the columns by name. Typed text is checked digit by digit, then turned into a start
// section held within 1 to 300.
class RouteEntryTest : public QObject {
    Q_OBJECT
  private slots:
    void keypadLimits_data() {
        QTest::addColumn<QString>("keys"); // digits keyed one after another
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("shown");
        QTest::newRow("route takes five") << "001234" << int(routeentry::kTargetRoute) << "00123";
        QTest::newRow("section takes three") << "1234" << int(routeentry::kTargetSection) << "123";
        QTest::newRow("any other target is the section") << "98765" << 7 << "987";
        QTest::newRow("leading zeros kept") << "000" << int(routeentry::kTargetSection) << "000";
    }
    void keypadLimits() {
        QFETCH(QString, keys);
        QFETCH(int, target);
        QFETCH(QString, shown);
        QString text;
        // The result is fed back in, so each key meets the text typed so far: with five digits
        // allowed, 001234 stands at 00123 when the 4 arrives and stays there.
        for (QChar k : keys)
            text = routeentry::appendDigit(text, k.digitValue(), routeentry::digitLimit(int16_t(target)));
        QCOMPARE(text, shown);
    }

    void startSection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("section");
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("000") << "000" << 1;
        QTest::newRow("plain") << "5" << 5;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("last row") << "300" << 300;
        QTest::newRow("just above") << "301" << 300;
        QTest::newRow("999") << "999" << 300;
        // Twenty nines exceed even an unsigned 64-bit number, so a conversion that failed to 0
        // would give section 1 instead of 300.
        QTest::newRow("very long text saturates") << "99999999999999999999" << 300;
    }
    void startSection() {
        QFETCH(QString, text);
        QFETCH(int, section);
        QCOMPARE(int(routeentry::startSectionFromText(text)), section);
    }

    void listsJoinOnlySelected() {
        // Only the last route list set to 7: the route is "7".
        QCOMPARE(routeentry::joinSelected({"", "", "", "", "7"}), QStringLiteral("7"));
        // An empty entry adds nothing, but "0" is a real digit and keeps its place.
        QCOMPARE(routeentry::joinSelected({"0", "", "1", "2", ""}), QStringLiteral("012"));
    }

    void heldDate() {
        const QDate day(2026, 3, 9);
        QCOMPARE(routeentry::heldDate(0, day, "2024/01/15"), QStringLiteral("03-09-2026"));
        QCOMPARE(routeentry::heldDate(1, day, "2024/01/15"), QStringLiteral("03-09-2026"));
        // Policy 2 returns the fixed text as it stands, slashes and year-first order included.
        QCOMPARE(routeentry::heldDate(2, day, "2024/01/15"), QStringLiteral("2024/01/15"));
    }
};

QTEST_APPLESS_MAIN(RouteEntryTest)
#include "test_routeentry.moc"
