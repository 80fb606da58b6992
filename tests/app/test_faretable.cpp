// The fare table, its file naming and the fare data file reader, on files built byte by byte.

#include "app/fareload.h"
#include "app/faretable.h"
#include "companion/cp932.h"
#include "companion/messagebox.h"
#include "companion/pipewatch.h"
#include "companion/runtimeerror.h"
#include "messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Writes the low 16 bits of the value with the low byte first, whatever the machine's byte order.
// A value outside -32768 to 32767 wraps without a warning, so the fixtures pick bases that stay
// inside it.
void putInt16(QByteArray& b, int v) {
    char le[2];
    qToLittleEndian<qint16>(qint16(v), le);
    b.append(le, 2);
}

// One stop record: name length, name bytes, ticket number, then 150 values, Data(k) = base + k.
QByteArray record(const QByteArray& name, int seiri, int base) {
    // Two bytes of length, the name, two bytes of ticket number and 300 bytes of values make 304
    // bytes plus the name, so an odd-length name puts everything after it at an odd distance from
    // the record's start.
    QByteArray b;
    putInt16(b, int(name.size()));
    b += name;
    putInt16(b, seiri);
    for (int k = 1; k <= kDataColumns; ++k)
        putInt16(b, base + k);
    return b;
}

// A file of `count` records named "停留所<i>" (ticket i, Data(k) = 100 i + k), with `declared` as its
// count when given.
QByteArray fareFile(int count, int declared = -100000) {
    QByteArray b;
    // The default of -100000 cannot be stored in 16 bits, so it never hides a count a test wants
    // to declare, negative ones included. fareFile(3, 5) declares 5 but still appends three
    // records.
    putInt16(b, declared == -100000 ? count : declared);
    // The largest file built here has 302 records, whose last value is 100 * 302 + 150 = 30350,
    // still within 16 bits.
    for (int i = 1; i <= count; ++i)
        b += record(cp932::encode(QStringLiteral("停留所%1").arg(i)), i, 100 * i);
    return b;
}

// A bare count, used alone for files without records and as the head of files whose records a test
// appends itself.
QByteArray countOnly(int n) {
    QByteArray b;
    putInt16(b, n);
    return b;
}

} // namespace

// Three layers are tested in turn: the file name rules, readFareFile on bytes in memory, and
// DataIo filled by SetFareItem or by LoadFareFile from a real file. The slots share one temporary
// folder and files stay in it between them, so a name that a test expects to be absent must not be
// written by another. A Messages object is never passed to the loader, yet it collects the message
// boxes shown after it is created, which is why tests create it just before the step whose
// messages they count.
class TestFareTable : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Truncates, so a test can reuse one name for several routes. The file is flushed and closed
    // when f goes out of scope, before the caller gets the path and loads it.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write fixture");
        f.write(bytes);
        return path;
    }

  private slots:
    void fileNaming_data() {
        QTest::addColumn<QString>("routeNo");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leading zeros, current folder") << "00012"
                                                       << ""
                                                       << "12.hy3";
        QTest::newRow("plain number") << "12"
                                      << ""
                                      << "12.hy3";
        // An empty route number and one made of zeros only both end up as "0", so stripping
        // leading zeros never leaves a bare extension.
        QTest::newRow("empty route number") << ""
                                            << ""
                                            << "0.hy3";
        QTest::newRow("all zeros") << "00000"
                                   << ""
                                   << "0.hy3";
        QTest::newRow("folder without separator") << "00012"
                                                  << "/srv/fare"
                                                  << "/srv/fare/12.hy3";
        QTest::newRow("folder with slash") << "00012"
                                           << "/srv/fare/"
                                           << "/srv/fare/12.hy3";
        // A trailing backslash counts as a separator and comes out as a slash, not as a part of
        // the folder's name.
        QTest::newRow("folder with backslash") << "00012"
                                               << "/srv/fare\\"
                                               << "/srv/fare/12.hy3";
    }
    void fileNaming() {
        QFETCH(QString, routeNo);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QCOMPARE(fareFilePath(folder, routeFileName(routeNo)), expected);
    }

    // The name is passed without an extension, and the file on disk is found although its
    // extension is in upper case. No 77.hy3 may exist in the folder at this point; the pipe test
    // uses that name but runs later, since Qt Test runs slots in the order they are declared.
    void fileNamingFindsOtherCase() {
        write("77.HY3", fareFile(3));
        QCOMPARE(fareFilePath(m_dir.path(), "77"), m_dir.filePath("77.HY3"));
    }

    void readerOnBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("records");
        // The enum travels through the test table as an int, so it needs no metatype of its own.
        const auto code = [](FareFileCode c) { return int(c); };
        QTest::newRow("empty file") << QByteArray() << code(FareFileCode::NoRecords) << 0 << 0;
        // A single byte is half a count. It is treated like an empty file and not read as the
        // number 5.
        QTest::newRow("one byte") << QByteArray(1, '\x05') << code(FareFileCode::NoRecords) << 0 << 0;
        QTest::newRow("count 0") << countOnly(0) << code(FareFileCode::NoRecords) << 0 << 0;
        QTest::newRow("negative count") << countOnly(-3) << code(FareFileCode::NegativeCount) << -3 << 0;
        QTest::newRow("one record") << fareFile(1) << code(FareFileCode::Ok) << 1 << 1;
        // The count decides where reading ends, so surplus bytes do not make the file invalid.
        QTest::newRow("bytes after the last record")
            << fareFile(2) + "garbage" << code(FareFileCode::Ok) << 2 << 2;
        QTest::newRow("count only, no records") << countOnly(4) << code(FareFileCode::ShortFile) << 4 << 0;
        // The records that are whole are still returned with the ShortFile code, here 3 of the 5
        // declared, while count keeps the declared number.
        QTest::newRow("count above records") << fareFile(3, 5) << code(FareFileCode::ShortFile) << 5 << 3;
        QTest::newRow("last record cut in its data")
            << fareFile(3).chopped(1) << code(FareFileCode::ShortFile) << 3 << 2;
        // After one whole record comes a length of 30000 with only 400 bytes behind it. Those 400
        // would be enough for the rest of a record with a short name, so only a check of the
        // length itself against the bytes left stops the reader.
        QByteArray longName = fareFile(1, 2);
        putInt16(longName, 30000); // name length running past the end
        longName += QByteArray(400, 'x');
        QTest::newRow("name length past the end") << longName << code(FareFileCode::ShortFile) << 2 << 1;
        // Only one of the two length bytes is present, so the reader has to check for room before
        // it reads the length.
        QByteArray cutLength = fareFile(1, 2) + QByteArray(1, '\x01');
        QTest::newRow("name length itself cut") << cutLength << code(FareFileCode::ShortFile) << 2 << 1;
        // One more than the 301 rows of the table. The reader still hands over all 302 records and
        // leaves it to the code to say that they are too many.
        QTest::newRow("302 records") << fareFile(302) << code(FareFileCode::TooManyRecords) << 302 << 302;
        // The count is above the limit and the records are missing as well; the limit wins over
        // ShortFile.
        QTest::newRow("count 32767, nothing there")
            << countOnly(32767) << code(FareFileCode::TooManyRecords) << 32767 << 0;
    }
    void readerOnBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(int, count);
        QFETCH(int, records);
        // A copy of exactly the file's size, so that a sanitizer catches any read past the end.
        std::vector<char> exact(bytes.begin(), bytes.end());
        // For the empty file the vector's data() may be null, so the reader must cope with a null
        // pointer and a size of 0.
        const FareFileResult r = readFareFile(exact.data(), qsizetype(exact.size()));
        QCOMPARE(int(r.code), code);
        QCOMPARE(r.count, count);
        QCOMPARE(int(r.records.size()), records);
        // A message is present exactly when the code is not Ok.
        QCOMPARE(r.message.isEmpty(), r.code == FareFileCode::Ok);
        // Only an upper bound, because bytes after the last counted record are left unused.
        QVERIFY(r.bytesUsed <= bytes.size());
    }

    void readerFields() {
        // Half-width kana, a full-width name, a 0-byte name (304 bytes) and the -1 marker.
        const QString kana = QStringLiteral("ﾊﾞｽ停");
        QByteArray b = countOnly(3);
        // Base -1 makes Data(1) = -1 + 1 = 0 and Data(150) = 149, so a shift by one value in
        // either direction shows up below.
        b += record(cp932::encode(kana), 7, -1);
        const QByteArray empty = record(QByteArray(), -1, 0);
        QCOMPARE(empty.size(), kRecordFixedBytes);
        b += empty;
        // The extremes of the 16-bit range: the highest ticket number, and Data(1) = -32768 + 1 =
        // -32767.
        b += record(cp932::encode(QStringLiteral("市立総合病院前東口")), 32767, -32768);
        const FareFileResult r = readFareFile(b);
        QCOMPARE(r.code, FareFileCode::Ok);
        QCOMPARE(r.bytesUsed, b.size());
        QCOMPARE(r.records[0].Chimei, kana);
        QCOMPARE(r.records[0].SeiriNum, int16_t(7));
        QCOMPARE(r.records[0].dataAt(1), int16_t(0));
        QCOMPARE(r.records[0].dataAt(150), int16_t(149));
        QCOMPARE(r.records[1].Chimei, QString());
        QCOMPARE(r.records[1].SeiriNum, int16_t(-1));
        QCOMPARE(r.records[1].dataAt(60), int16_t(60));
        QCOMPARE(r.records[2].Chimei, QStringLiteral("市立総合病院前東口"));
        QCOMPARE(r.records[2].dataAt(1), int16_t(-32767));
        // dataAt counts from 1 to 150; an index just outside either end gives 0 instead of reading
        // a neighbouring field.
        QCOMPARE(r.records[2].dataAt(0), int16_t(0));
        QCOMPARE(r.records[2].dataAt(151), int16_t(0));
        QVERIFY(r.nameIssues.empty());
        // A name far longer than any stop name still reads whole.
        const QString longName = QStringLiteral("停留所").repeated(100) + QStringLiteral("ﾊﾞｽ");
        // The byte array is a temporary that is gone after this statement, so the result must not
        // depend on the caller keeping the bytes alive.
        const FareFileResult rl = readFareFile(countOnly(1) + record(cp932::encode(longName), 1, 0));
        QCOMPARE(rl.code, FareFileCode::Ok);
        QCOMPARE(rl.records[0].Chimei, longName);
        // A name that is not valid code page 932 is kept, marked, and reported.
        QByteArray bad = countOnly(1) + record(QByteArray("\x82", 1), 1, 0);
        const FareFileResult rb = readFareFile(bad);
        QCOMPARE(rb.code, FareFileCode::Ok);
        // Issues are listed by record number counted from 1, not by index into records.
        QCOMPARE(rb.nameIssues, std::vector<int>{1});
    }

    void setFareItem_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("error");
        QTest::newRow("name") << 1 << 1 << QVariant(QStringLiteral("駅前")) << 0;
        QTest::newRow("ticket number") << 301 << 2 << QVariant(12) << 0;
        // Column 1 is the name, column 2 the ticket number, and columns 3 to 152 are Data(1) to
        // Data(150), so the value's index is the column minus 2.
        QTest::newRow("Data(1)") << 5 << 3 << QVariant(-1) << 0;
        QTest::newRow("Data(150)") << 5 << 152 << QVariant(32767) << 0;
        // Text is converted as a number, with the spaces around it ignored.
        QTest::newRow("numeric text") << 5 << 4 << QVariant(QStringLiteral(" 230 ")) << 0;
        QTest::newRow("row 0") << 0 << 3 << QVariant(1) << rterr::kIndexOutOfRange;
        QTest::newRow("row 302") << 302 << 3 << QVariant(1) << rterr::kIndexOutOfRange;
        QTest::newRow("column 0") << 1 << 0 << QVariant(1) << rterr::kIndexOutOfRange;
        QTest::newRow("column -1") << 1 << -1 << QVariant(1) << rterr::kIndexOutOfRange;
        QTest::newRow("column 153") << 1 << 153 << QVariant(1) << rterr::kIndexOutOfRange;
        // One past the 16-bit range at each end has to give an overflow error, not a wrapped
        // value.
        QTest::newRow("too large") << 1 << 3 << QVariant(32768) << rterr::kOverflow;
        QTest::newRow("too small") << 1 << 2 << QVariant(-32769) << rterr::kOverflow;
        QTest::newRow("not a number") << 1 << 3 << QVariant(QStringLiteral("運賃")) << rterr::kTypeMismatch;
    }
    void setFareItem() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(int, error);
        auto io = std::make_unique<DataIo>();
        QCOMPARE(io->SetFareItem(row, column, value), error);
        // For the rows 0 and 302 this reads outside the table on purpose: row() must then give an
        // empty row, which the check for failed writes relies on.
        const StopRow& r = io->row(row);
        if (error != 0) {
            QVERIFY(r.isEmpty());
            return;
        }
        if (column == 1)
            QCOMPARE(r.Chimei, value.toString());
        else
            QCOMPARE(column == 2 ? r.SeiriNum : r.dataAt(column - 2),
                     int16_t(value.toString().trimmed().toInt()));
    }

    void startSections_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("accepted");
        // The section must be smaller than the number of stops: with 5 records, 1 to 4 load while
        // 5 and 6 are refused. A file with a single record therefore has no valid section at all.
        for (int s = 1; s <= 6; ++s)
            QTest::addRow("5 records, section %d", s) << 5 << s << (s <= 4);
        QTest::newRow("1 record, section 1") << 1 << 1 << false;
        QTest::newRow("301 records, section 300") << 301 << 300 << true;
    }
    void startSections() {
        QFETCH(int, records);
        QFETCH(int, section);
        QFETCH(bool, accepted);
        const QString path = write("5.hy3", fareFile(records));
        Messages m;
        auto io = std::make_unique<DataIo>();
        QCOMPARE(LoadFareFile(nullptr, *io, path, section), accepted);
        if (accepted) {
            QVERIFY(m.seen.isEmpty());
            QCOMPARE(io->StopCount, int16_t(records));
            QCOMPARE(io->CurrentStop, int16_t(section));
            QCOMPARE(io->row(records).Chimei, QStringLiteral("停留所%1").arg(records));
            return;
        }
        QCOMPARE(m.seen.size(), 1);
        QCOMPARE(m.seen[0].prompt,
                 QStringLiteral(
                     "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい."));
        QCOMPARE(m.seen[0].icon, MsgIcon::None);
        QCOMPARE(m.seen[0].buttons, MsgButtons::Ok);
        QVERIFY(m.seen[0].title.isEmpty()); // the application's title
        // The values of a table that has never been loaded, unchanged by the refused load.
        QCOMPARE(io->StopCount, int16_t(0));
        QCOMPARE(io->CurrentStop, int16_t(1));
    }

    // Every refusal shows one message and leaves the previous route exactly as it was.
    void refusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("message");
        const QString section = QStringLiteral(
            "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.");
        QTest::newRow("empty file") << QByteArray() << 1 << faretext::kZeroRecords;
        QTest::newRow("count 0") << countOnly(0) << 1 << faretext::kZeroRecords;
        // Any section is larger than a negative count, so this gives the section message and not
        // the one for zero records.
        QTest::newRow("negative count") << fareFile(3, -2) << 1 << section;
        QTest::newRow("302 records") << fareFile(302) << 1 << rterr::description(rterr::kIndexOutOfRange);
        // Ten records would be enough for section 5, but the declared count is over the table's
        // limit and is refused for that, not for the missing records.
        QTest::newRow("count 302, short")
            << fareFile(10, 302) << 5 << rterr::description(rterr::kIndexOutOfRange);
    }
    void refusals() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, section);
        QFETCH(QString, message);
        auto io = std::make_unique<DataIo>();
        QVERIFY(LoadFareFile(nullptr, *io, write("10.hy3", fareFile(10)), 3));
        // A copy of the whole table, so the comparison after the refusal covers every row and not
        // just the count and the current stop.
        const auto before = io->FareTable;
        // Created after the first load, so that only messages of the refused one are counted.
        Messages m;
        QVERIFY(!LoadFareFile(nullptr, *io, write("bad.hy3", bytes), section));
        QCOMPARE(m.seen.size(), 1);
        QCOMPARE(m.seen[0].prompt, message);
        QCOMPARE(m.seen[0].icon, MsgIcon::None);
        QVERIFY(io->FareTable == before);
        QCOMPARE(io->StopCount, int16_t(10));
        QCOMPARE(io->CurrentStop, int16_t(3));
    }

    void smallerFileReplacesLarger() {
        auto io = std::make_unique<DataIo>();
        Messages m;
        QVERIFY(LoadFareFile(nullptr, *io, write("a.hy3", fareFile(10)), 1));
        QVERIFY(LoadFareFile(
            nullptr, *io,
            write("b.hy3", countOnly(3) + record("A", 1, 0) + record("B", 2, 0) + record("C", 3, 0)), 2));
        QCOMPARE(io->StopCount, int16_t(3));
        QCOMPARE(io->CurrentStop, int16_t(2));
        QCOMPARE(io->row(3).Chimei, QStringLiteral("C"));
        // Rows 4 to 10 held stops of the first route and have to be emptied, not merely left
        // beyond StopCount.
        for (int r = 4; r <= kFareRows; ++r)
            QVERIFY2(io->row(r).isEmpty(), qPrintable(QString::number(r)));
        QVERIFY(m.seen.isEmpty());
    }

    // Every row a route fills holds exactly its own record, however long the names and fares of the
    // route before were, and every row after it is empty: the longest route first, then a shorter one, a
    // short file (its last record cut) whose names are as long as the shorter one's, and the longest
    // again. A name taken from the table before (the strip keeps one) stays as it was.
    void aRouteKeepsNothingOfTheOneBefore() {
        struct Route {
            int count;
            QString stem;
            int base;
            int cut; // bytes missing at the end
        };
        // In the second route, row 2 gets ticket -3 + 2 = -1 and Data(1) = -3 * 2 + 1 = -5. The
        // third loses 5 bytes, so its record 12 is incomplete and 11 rows are filled.
        const Route routes[] = {{kFareRows, QStringLiteral("市立総合病院前東口第%1乗り場"), 7, 0},
                                {40, QStringLiteral("駅%1"), -3, 0},
                                {12, QStringLiteral("%1ｴ"), 2, 5},
                                {kFareRows, QStringLiteral("市立総合病院前東口第%1乗り場"), 7, 0}};
        auto io = std::make_unique<DataIo>();
        Messages m;
        for (const Route& route : routes) {
            QByteArray bytes = countOnly(route.count);
            for (int i = 1; i <= route.count; ++i)
                bytes += record(cp932::encode(route.stem.arg(i)), route.base + i, route.base * i);
            const QString held = io->row(1).Chimei;
            // Built from pointer and size, which copies the characters. A plain copy would share
            // its buffer with held, and an overwrite of that buffer by the load would change both
            // and go unnoticed.
            const QString heldBefore = QString(held.constData(), held.size());
            QVERIFY(LoadFareFile(nullptr, *io, write("route.hy3", bytes.chopped(route.cut)), 1));
            QCOMPARE(held, heldBefore);
            // StopCount follows the declared count even when the last record is cut: 12 here with
            // 11 rows filled.
            QCOMPARE(io->StopCount, int16_t(route.count));
            const int filled = route.cut > 0 ? route.count - 1 : route.count;
            for (int r = 1; r <= kFareRows; ++r) {
                // Starts out empty and stays so for rows past the filled ones, so one comparison
                // checks both the new rows and the cleared ones.
                StopRow expected;
                if (r <= filled) {
                    expected.Chimei = route.stem.arg(r);
                    expected.SeiriNum = int16_t(route.base + r);
                    for (int k = 1; k <= kDataColumns; ++k)
                        expected.Data[size_t(k - 1)] = int16_t(route.base * r + k);
                }
                if (!(io->row(r) == expected)) QFAIL(qPrintable(QStringLiteral("row %1").arg(r)));
            }
        }
        QVERIFY(m.seen.isEmpty());
    }

    // The table decodes a name when it is first read: whatever the bytes, it reads exactly as the
    // file reader decodes them, bytes the code page does not hold included.
    void namesReadAsTheReaderDecodesThem_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ascii and half-width kana") << QByteArray("No.5 \xca\xde\xbd");
        QTest::newRow("double-byte") << cp932::encode(QStringLiteral("市立総合病院前"));
        // One complete character followed by a lone first half. The explicit sizes here also keep
        // a NUL inside a name from ending it early.
        QTest::newRow("lead byte at the end") << QByteArray("\x82\xa0\x82", 3);
        // 0x7f cannot be the second byte of a double-byte character; the letter after it shows
        // where decoding picks up again.
        QTest::newRow("lead byte with a bad trail") << QByteArray("\x81\x7f\x41", 3);
        QTest::newRow("bytes outside the code page") << QByteArray("\x80\xa0\xfd\xfe\xff", 5);
        QTest::newRow("NUL inside") << QByteArray("A\0B", 3);
        QTest::newRow("long") << cp932::encode(QStringLiteral("停").repeated(2000));
    }
    void namesReadAsTheReaderDecodesThem() {
        QFETCH(QByteArray, name);
        // The second record is there because a file with one stop has no section that can be
        // loaded.
        const QByteArray bytes = countOnly(2) + record(name, 1, 0) + record("B", 2, 0);
        auto io = std::make_unique<DataIo>();
        Messages m;
        QVERIFY(LoadFareFile(nullptr, *io, write("names.hy3", bytes), 1));
        // This and the next check come before the first text(), so they also cover a name that has
        // not been decoded yet.
        QCOMPARE(io->row(1).isEmpty(), false); // the ticket number is set
        QCOMPARE(io->row(1).Chimei.isEmpty(), name.isEmpty());
        const QString expected = cp932::decode(name);
        // Decodes in a separate result, so the table's own name is still unread when the next line
        // asks for it.
        QCOMPARE(readFareFile(bytes).records[0].Chimei.text(), expected);
        QCOMPARE(io->row(1).Chimei.text(), expected);
        QCOMPARE(io->row(1).Chimei.text(), expected); // read again, now as text
    }

    // Rows not yet read when the table changes: a refused file leaves their names and values readable,
    // a value written changes only itself, a row taken out of the table keeps what it held after the
    // next route, and a route padded far past its records keeps its rows when only the records are
    // kept. Names of odd lengths leave the values unaligned in the file.
    void rowsNotYetReadSurviveTheNextRoute() {
        auto io = std::make_unique<DataIo>();
        Messages m;
        const auto longName = [](int r) { return QStringLiteral("市立総合病院前東口第%1乗り場").arg(r); };
        // Row 1 starts from -31800 and row 301 from 28200, which plus 150 still fits in 16 bits.
        // The step of 200 is wider than the 150 values of a row, so no value occurs in two rows
        // and a mixed-up row cannot pass.
        const auto base = [](int r) { return 200 * r - 32000; };
        const auto expected = [](const QString& name, int seiri, int from) {
            StopRow row;
            row.Chimei = name;
            row.SeiriNum = int16_t(seiri);
            for (int k = 1; k <= kDataColumns; ++k)
                row.Data[size_t(k - 1)] = int16_t(from + k);
            return row;
        };
        const auto longRow = [&](int r) { return expected(longName(r), r, base(r)); };
        QByteArray longest = countOnly(kFareRows);
        // The names take 27 bytes for one-digit rows, 28 for two digits and 29 for three, so the
        // values start at odd as well as even places in the file.
        for (int r = 1; r <= kFareRows; ++r)
            longest += record(cp932::encode(longName(r)), r, base(r));
        QVERIFY(LoadFareFile(nullptr, *io, write("long.hy3", longest), 1));
        // Refused for its zero count. The rows are first read only after this, so whatever they
        // are still to be decoded from must have survived the refusal.
        QVERIFY(!LoadFareFile(nullptr, *io, write("zero.hy3", countOnly(0)), 1));
        QVERIFY(io->row(kFareRows) == longRow(kFareRows));
        QCOMPARE(io->row(kFareRows).dataAt(kDataColumns), int16_t(base(kFareRows) + kDataColumns));
        // Row, name and value block are copied out without looking at their contents; they are
        // first compared after two more loads.
        const StopRow kept = io->row(5);
        StopName keptName = io->row(6).Chimei;
        const FareData keptData = io->row(8).Data;

        QVERIFY(LoadFareFile(nullptr, *io, write("long.hy3", longest), 1)); // all unread again
        // Column 5 is Data(3), the element with index 2. The rest of row 10 is still unread and
        // must come from the file as before.
        QCOMPARE(io->SetFareItem(10, 5, 777), 0);
        QVERIFY(!LoadFareFile(nullptr, *io, write("zero.hy3", countOnly(0)), 1));
        StopRow written = longRow(10);
        written.Data[2] = 777;
        QVERIFY(io->row(10) == written);
        // Taken from the reloaded table, after a write to another row and a refused load, and
        // compared only after the next route has replaced it.
        const StopRow keptUnread = io->row(7);

        QByteArray padded =
            countOnly(3) + record("A", 1, -5) + record("\xb4\xb7", 2, 100) + record("C", 3, 0);
        // The count and three records take 918 bytes, and 204800 bytes of padding follow. The
        // count is 3, so none of the padding may turn up as a stop.
        padded += QByteArray(200 * 1024, '\x82');
        QVERIFY(LoadFareFile(nullptr, *io, write("padded.hy3", padded), 1));
        QVERIFY(kept == longRow(5));
        QCOMPARE(keptName, longName(6));
        QVERIFY(keptData == longRow(8).Data);
        QVERIFY(keptUnread == longRow(7));
        QVERIFY(io->row(1) == expected(QStringLiteral("A"), 1, -5));
        QVERIFY(io->row(2) == expected(QStringLiteral("ｴｷ"), 2, 100));
        QVERIFY(io->row(3) == expected(QStringLiteral("C"), 3, 0));
        for (int r = 4; r <= kFareRows; ++r)
            QVERIFY2(io->row(r).isEmpty(), qPrintable(QString::number(r)));
        // One message for each of the two refused loads; the three successful ones show none.
        QCOMPARE(m.seen.size(), 2);
    }

    void shortFileLoadsWithEmptyRows() {
        auto io = std::make_unique<DataIo>();
        QVERIFY(LoadFareFile(nullptr, *io, write("a.hy3", fareFile(10)), 1));
        Messages m;
        // Six records are written and the last is cut, so 5 are whole while 8 are declared.
        // Section 6 is accepted because it is checked against the declared 8, although its own row
        // is empty.
        QVERIFY(LoadFareFile(nullptr, *io, write("short.hy3", fareFile(6, 8).chopped(10)), 6));
        QVERIFY(m.seen.isEmpty());
        QCOMPARE(io->StopCount, int16_t(8));
        QCOMPARE(io->row(5).Chimei, QStringLiteral("停留所5"));
        // The route before had stops in these rows, so their being empty shows that the missing
        // records were cleared as well.
        for (int r = 6; r <= 10; ++r)
            QVERIFY(io->row(r).isEmpty());
    }

    void missingFileIsReportedNotCreated() {
        auto io = std::make_unique<DataIo>();
        Messages m;
        // No other test may write 404.hy3 into the shared folder.
        const QString path = fareFilePath(m_dir.path(), routeFileName("00404"));
        QVERIFY(!LoadFareFile(nullptr, *io, path, 1));
        QCOMPARE(m.seen.size(), 1);
        QCOMPARE(m.seen[0].prompt, QStringLiteral("指定した系統のデータがありません..."));
        QCOMPARE(m.seen[0].icon, MsgIcon::None);
        QVERIFY(!QFile::exists(path));
    }

    void unopenableFilesGiveTheFailure_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<int>("error");
        // A missing file in an existing folder has a message of its own, tested above; when the
        // folder is missing too, the runtime error's text is shown instead.
        QTest::newRow("missing folder") << "nofolder/1.hy3" << rterr::kPathNotFound;
        QTest::newRow("a folder of that name") << "dir.hy3" << rterr::kPathFileAccess;
    }
    void unopenableFilesGiveTheFailure() {
        QFETCH(QString, relative);
        QFETCH(int, error);
        // Makes a folder with the name of a data file. mkpath also succeeds when the folder is
        // already there, so this can run again for each row of the table.
        QDir(m_dir.path()).mkpath("dir.hy3");
        auto io = std::make_unique<DataIo>();
        Messages m;
        QVERIFY(!LoadFareFile(nullptr, *io, m_dir.filePath(relative), 1));
        QCOMPARE(m.seen.size(), 1);
        QCOMPARE(m.seen[0].prompt, rterr::description(error));
        QVERIFY(!QFile::exists(m_dir.filePath("nofolder")));
    }

    // A pipe named like a fare data file is no fare data file: refused at once, as a folder is.
    void aPipeIsRefusedWithoutWaiting() {
        const QString path = m_dir.filePath("77.hy3");
        // Opening a pipe for reading can block until something opens it for writing, which would
        // hang the program, so the kind of file has to be settled before waiting on it.
        PipeWatch watch(path);
        QVERIFY(watch.made());
        auto io = std::make_unique<DataIo>();
        Messages m;
        QVERIFY(!LoadFareFile(nullptr, *io, path, 1));
        QVERIFY(!watch.waited());
        QCOMPARE(m.seen.size(), 1);
        QCOMPARE(m.seen[0].prompt, rterr::description(rterr::kPathFileAccess));
    }
};

// No GUI application is created: the loader gets a null parent, and the messages are recorded
// instead of shown. The .moc include has to follow because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestFareTable)
#include "test_faretable.moc"
