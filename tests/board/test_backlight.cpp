// The backlight modes: the panel picture and label colour of each mode, user panels and how their files
// are found and read, and the messages of a failed change.
#include "board/Backlight.h"
#include "board/Form1.h"
#include "companion/messagebox.h"
#include "companion/pipewatch.h"
#include "messages.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <optional>
#include <sys/stat.h>

namespace {

// Label colours that automatic assignment gives modes 0, 1 and 2, in that order. White is also
// what the labels of a new board show, which the unknown-mode test relies on.
const QColor kWhite(255, 255, 255);
const QColor kLightGreen(192, 255, 192);
const QColor kLightOrange(255, 192, 128);

// BMP and GIF store numbers low byte first, whatever the host's order. The cast keeps the low 16
// bits: 300 (0x012C) becomes the bytes 2C 01.
QByteArray le16(int v) {
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
// Four-byte version of the above: 100000 (0x000186A0) becomes A0 86 01 00.
QByteArray le32(qint64 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}

// A 24-bit bitmap whose header claims `width` x `height` but which carries only a few bytes of pixels.
QByteArray bitmapHeader(int width, int height) {
    // The fields add up to the 40 bytes that the first of them states: three of four bytes, two of
    // two bytes, then six of four bytes.
    QByteArray info = le32(40) + le32(width) + le32(height) + le16(1) + le16(24) + le32(0) + le32(0) +
                      le32(2835) + le32(2835) + le32(0) + le32(0);
    // The length and pixel offset are true for the bytes really written: 14 + 40 + 16 = 70 in all,
    // with pixels from byte 54. Only the width and height are false.
    QByteArray file = "BM" + le32(14 + 40 + 16) + le32(0) + le32(14 + 40);
    return file + info + QByteArray(16, '\x7f');
}

// A GIF whose logical screen and first image claim `width` x `height`, with one tiny block of data.
QByteArray gifHeader(int width, int height) {
    // The explicit length is needed because the literal holds zero bytes; built from the bare
    // pointer, the array would end at the first of them.
    QByteArray gif = "GIF89a" + le16(width) + le16(height) + QByteArray("\x80\x00\x00", 3);
    gif += QByteArray("\x00\x00\x00\xff\xff\xff", 6); // two-colour table
    gif += ',' + le16(0) + le16(0) + le16(width) + le16(height) + QByteArray(1, '\0');
    gif += QByteArray("\x02\x02\x44\x01\x00", 5); // LZW minimum size 2, one short block
    return gif + ';';
}

// A GIF of one colour. Qt reads GIF but cannot write it, so the codes are packed here: a clear code
// before every two pixels keeps each code three bits wide, no compression needed.
QByteArray gifOf(QSize size, QColor color) {
    // The colour table has two entries: `color` at index 0 and black at index 1. Only index 0 is
    // drawn, so the second entry just fills the table to its smallest size.
    QByteArray gif = "GIF89a" + le16(size.width()) + le16(size.height()) + QByteArray("\x80\x00\x00", 3);
    gif += char(color.red());
    gif += char(color.green());
    gif += char(color.blue());
    gif += QByteArray(3, '\0');
    gif += ',' + le16(0) + le16(0) + le16(size.width()) + le16(size.height()) + QByteArray(1, '\0');
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    // Places a three-bit code above the bits still waiting and moves each full byte out, low bits
    // first. Codes 4, 0, 0 make nine bits: byte 04 goes out and one zero bit waits, so the next
    // code is shifted up by one.
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    const int pixels = size.width() * size.height();
    for (int i = 0; i < pixels; ++i) {
        // With minimum code size 2, codes 4 and 5 are taken and a reader's new table entries start
        // at 6. Two pixels after a clear add only entry 6, so the table never grows to where codes
        // become four bits wide. Clearing less often would break the fixed width in `put`.
        if (i % 2 == 0) put(4); // clear
        put(0);
    }
    put(5); // end of information
    // The last code seldom ends on a byte boundary, so the remaining bits go out in one byte
    // padded with zeros. Two pixels give 4, 0, 0, 5: twelve bits, hence two bytes.
    if (count > 0) codes += char(bits & 0xFF);
    gif += char(2); // LZW minimum code size
    // GIF data travels in blocks of at most 255 bytes, each led by its length in one byte. A 40 x
    // 30 picture takes 1801 codes, or 676 bytes, cut into blocks of 255, 255 and 166.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size());
        gif += block;
    }
    // A block of length zero ends the pixel data, and the semicolon ends the file.
    return gif + '\0' + ';';
}

QColor pixelOf(const QPixmap& p, int x, int y) {
    return p.toImage().pixelColor(x, y);
}

// Reads the colour from the label's palette, so the board need not be shown or painted first.
QColor labelColor(Form1& board, int i) {
    return board.lblSeiriNum(i)->palette().color(QPalette::WindowText);
}

} // namespace

// The fixture folder is shared by all tests and keeps its files between them, while the message
// record is renewed for every data row. A test must therefore write the files it reads:
// `user.bmp`, for example, is red and 50 x 50 in one test and blue and 60 x 40 in another.
class TestBacklight : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Held in an optional so that `init` and `cleanup` can build and destroy it around each row;
    // the message counts checked below then cover that row alone.
    std::optional<Messages> m_messages; // the message boxes of the running test

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        // Opening for writing empties an older file of the same name, so a fixture can be written
        // again for each row. A failure here aborts the whole run, since no result after it would
        // mean anything.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write fixture");
        return f.fileName();
    }
    // A picture of one colour in `format`.
    QString picture(const QString& name, QSize size, QColor color, const char* format) const {
        if (qstrcmp(format, "GIF") == 0) return write(name, gifOf(size, color));
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString p = path(name);
        if (!image.save(p, format)) qFatal("cannot save fixture");
        return p;
    }

  private slots:
    // If this check fails, Qt Test runs none of the tests.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { m_messages.emplace(); }
    void cleanup() { m_messages.reset(); }

    void fileExists_data() {
        QTest::addColumn<QString>("name"); // "" = empty name; "@..." = outside the fixture folder
        QTest::addColumn<bool>("exists");
        QTest::newRow("plain file") << "panel.bmp" << true;
        QTest::newRow("link to a plain file") << "link.bmp" << true;
        QTest::newRow("empty name") << "" << false;
        QTest::newRow("missing") << "none.bmp" << false;
        QTest::newRow("hidden") << ".hidden.bmp" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("pipe") << "pipe" << false;
        QTest::newRow("device") << "@/dev/null" << false;
        // Files matching both patterns do exist in the folder, so these two rows show that a name
        // is not expanded.
        QTest::newRow("wildcard *") << "*.bmp" << false;
        QTest::newRow("wildcard ?") << "pane?.bmp" << false;
        // This file does exist under exactly this name, yet the answer is still false.
        QTest::newRow("bracket in a real name") << "a[1].bmp" << false;
    }
    void fileExists() {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        write("panel.bmp", "x");
        write(".hidden.bmp", "x");
        write("a[1].bmp", "x");
        // From the second row on, the link, folder and pipe are already there. The results of
        // these calls are ignored, because what the earlier row made serves just as well.
        QFile::link(path("panel.bmp"), path("link.bmp"));
        QDir(m_dir.path()).mkpath("folder");
        ::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600);
        // The empty name must be passed as it is: joined to the fixture folder it would name the
        // folder and test something else. The "@" is stripped so that "@/dev/null" reaches the
        // function as "/dev/null".
        const QString full = name.isEmpty() ? QString() : name.startsWith('@') ? name.mid(1) : path(name);
        QCOMPARE(FileExists(full), exists);
    }

    // Bitmap, GIF, JPEG and PNG are read by what the file holds, whatever its name says.
    void loadsPanelFormats_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::newRow("bitmap") << "p.bmp"
                                << "BMP";
        QTest::newRow("GIF") << "p.gif"
                             << "GIF";
        QTest::newRow("JPEG") << "p.jpg"
                              << "JPEG";
        QTest::newRow("PNG") << "p.png"
                             << "PNG";
        QTest::newRow("PNG named .bmp") << "png.bmp"
                                        << "PNG";
        QTest::newRow("largest side") << "wide.bmp"
                                      << "BMP";
    }
    void loadsPanelFormats() {
        QFETCH(QString, name);
        QFETCH(QString, format);
        // Exactly at the limit, which must still load; a later test goes one pixel beyond. The
        // height of 2 keeps the pixel at (1, 1) inside the picture.
        const QSize size = name == "wide.bmp" ? QSize(kMaxPanelSide, 2) : QSize(40, 30);
        const QString file = picture(name, size, QColor(0, 0, 255), qPrintable(format));
        const PanelPicture loaded = loadPanelPicture(file);
        QCOMPARE(loaded.error, 0);
        QCOMPARE(loaded.picture.size(), size);
        const QColor c = pixelOf(loaded.picture, 1, 1);
        // JPEG is lossy, so the blue may come back slightly changed; the other formats share the
        // same tolerance.
        QVERIFY2(c.blue() > 240 && c.red() < 16 && c.green() < 16, qPrintable(c.name()));
    }

    void refusesWhatIsNotAPanel_data() {
        QTest::addColumn<QByteArray>("bytes"); // written to a file, or a path when "bytes" is empty
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("text file") << QByteArray("停留所一覧\r\n") << "t.bmp" << 481;
        // Empty bytes are written like any others, so this is an existing file of length zero, not
        // a missing one.
        QTest::newRow("empty file") << QByteArray() << "e.gif" << 481;
        // Qt can read XPM by itself, so the refusal has to come from the loader's own choice of
        // formats.
        QTest::newRow("other picture format")
            << QByteArray("/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \". c #000000\", \".\"};\n") << "x.bmp"
            << 481;
        // At three bytes a pixel this claims about 30 GB, from a file of 70 bytes.
        QTest::newRow("bitmap claiming 100000 square") << bitmapHeader(100000, 100000) << "huge.bmp" << 481;
        // 65535 is the largest side that GIF's two-byte fields can state.
        QTest::newRow("GIF claiming 65535 square") << gifHeader(65535, 65535) << "huge.gif" << 481;
    }
    void refusesWhatIsNotAPanel() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(int, error);
        const PanelPicture loaded = loadPanelPicture(write(name, bytes));
        QCOMPARE(loaded.error, error);
        QVERIFY(loaded.picture.isNull());
    }

    // One pixel wider than the largest side is refused by its size alone, not by what it would cost.
    void refusesAPanelWiderThanTheLimit() {
        const PanelPicture loaded =
            loadPanelPicture(picture("wider.bmp", QSize(kMaxPanelSide + 1, 1), Qt::red, "BMP"));
        QCOMPARE(loaded.error, 481);
    }

    void unreachablePaths_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("missing file") << "gone.bmp" << 53;
        // Differs from the row above only in that the folder is missing too, which has a code of
        // its own.
        QTest::newRow("missing folder") << "nowhere/gone.bmp" << 76;
        QTest::newRow("folder") << "dir" << 75;
        QTest::newRow("pipe") << "pipe.bmp" << 75;
    }
    void unreachablePaths() {
        QFETCH(QString, name);
        QFETCH(int, error);
        QDir(m_dir.path()).mkpath("dir");
        // Clears what an earlier row may have left, so that nothing is at this path when the watch
        // is given it.
        QFile::remove(path("pipe.bmp"));
        PipeWatch watch(path("pipe.bmp"));
        QCOMPARE(loadPanelPicture(path(name)).error, error);
        // Opening a pipe for reading normally blocks until someone writes to it, so the loader has
        // to turn it down without waiting there. The watch is set up before the load for that
        // reason.
        QVERIFY(!watch.waited());
    }

    void errorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("explanation");
        const QString internal =
            "　内部的なエラーです。ソラネコへ報告してください。エラー場所：frmCtl.Option4_Click()";
        const QString notFound = "　画像ファイルが見つからないか、指定している場所が不正です。";
        const QString device = "　デバイスエラーもしくは準備が出来ていません。";
        for (int code : {7, 28, 51})
            QTest::addRow("%d", code) << code << internal;
        for (int code : {53, 75, 76})
            QTest::addRow("%d", code) << code << notFound;
        for (int code : {57, 68})
            QTest::addRow("%d", code) << code << device;
        QTest::newRow("481") << 481 << "　指定した画像の内容が不正です。この部分では扱えません。";
        // A code outside the groups above gives the heading and the number, with no explanation
        // after them.
        QTest::newRow("other") << 52 << "";
    }
    void errorTexts() {
        QFETCH(int, code);
        QFETCH(QString, explanation);
        QCOMPARE(backlightErrorText(code),
                 QStringLiteral("エラーです。\r\n\r\nエラーコード：%1").arg(code) + explanation);
    }

    // Automatic assignment puts up the mode's built-in picture (the same one on this board), also over a
    // user panel and whatever the per-mode choices say, and colours the labels by mode.
    void automaticAssignment() {
        Form1 board;
        // Starts from a red picture, so that the first mode has to replace it for the comparison
        // to hold.
        board.setPicture(QPixmap(picture("user.bmp", QSize(50, 50), Qt::red, "BMP")));
        BacklightSettings settings;
        settings.userPanel = {true, true, true};
        settings.panelFile = {path("user.bmp"), path("user.bmp"), path("user.bmp")};
        const QColor expected[] = {kWhite, kLightGreen, kLightOrange};
        // Mode 2 comes twice with mode 0 between, so returning to a mode is covered as well as
        // entering it, and each step has to change the label colour.
        for (int16_t mode : {1, 2, 0, 2}) {
            Option4_Click(board, settings, mode);
            QCOMPARE(board.picture().toImage(), board.imgRes(mode).toImage());
            QCOMPARE(board.picture().toImage(), board.imgRes(0).toImage());
            for (int i : {1, 37, 60})
                QCOMPARE(labelColor(board, i), expected[mode]);
        }
        QVERIFY(m_messages->seen.isEmpty());
    }

    // A name that `FileExists` turns down keeps the old picture silently, while a file that is
    // found but cannot be read keeps it and reports 481. With `userPanel` false the file name has
    // no effect, even if the file is good.
    void individualAssignment_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("userPanel");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("result"); // "kept", "user" or "built-in"
        QTest::addColumn<int>("error");
        QTest::newRow("ON1 missing file") << 1 << true << "none.bmp"
                                          << "kept" << 0;
        QTest::newRow("ON1 hidden file") << 1 << true << ".user.bmp"
                                         << "kept" << 0;
        QTest::newRow("OFF empty name") << 0 << true << ""
                                        << "kept" << 0;
        QTest::newRow("ON2 wildcard") << 2 << true << "*.bmp"
                                      << "kept" << 0;
        QTest::newRow("ON2 text file") << 2 << true << "notes.txt"
                                       << "kept" << 481;
        QTest::newRow("ON2 user panel") << 2 << true << "user.bmp"
                                        << "user" << 0;
        QTest::newRow("OFF built-in over a name") << 0 << false << "user.bmp"
                                                  << "built-in" << 0;
    }
    void individualAssignment() {
        QFETCH(int, mode);
        QFETCH(bool, userPanel);
        QFETCH(QString, file);
        QFETCH(QString, result);
        QFETCH(int, error);
        picture("user.bmp", QSize(60, 40), Qt::blue, "BMP");
        // A good picture under a hidden name, so the row that uses it fails to load only because
        // the name is hidden.
        picture(".user.bmp", QSize(60, 40), Qt::blue, "BMP");
        write("notes.txt", "運賃表\r\n");
        Form1 board;
        const QPixmap before(picture("before.png", QSize(30, 30), Qt::green, "PNG"));
        board.setPicture(before);

        BacklightSettings settings;
        settings.individual = true;
        settings.userPanel[size_t(mode)] = userPanel;
        settings.panelFile[size_t(mode)] = file.isEmpty() ? QString() : path(file);
        // One colour for each mode, with red in the lowest byte: 0x0000FF is red and 0xFF0000 is
        // blue. Modes 0 and 2 would expose swapped bytes; the green of mode 1 reads the same
        // either way.
        settings.labelColor = {0x0000FF, 0x00FF00, 0xFF0000};
        Option4_Click(board, settings, int16_t(mode));

        // An equal cache key means the very same pixmap is still in place, which is stricter than
        // comparing pixels.
        if (result == "kept") QCOMPARE(board.picture().cacheKey(), before.cacheKey());
        if (result == "built-in") QCOMPARE(board.picture().toImage(), board.imgRes(mode).toImage());
        if (result == "user") {
            QCOMPARE(board.picture().size(), QSize(60, 40));
            QCOMPARE(pixelOf(board.picture(), 0, 0), QColor(Qt::blue));
        }
        // Checked for every row: the labels take the mode's colour even when the picture is kept
        // or its file is refused.
        const QColor expected[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
        for (int i : {1, 60})
            QCOMPARE(labelColor(board, i), expected[mode]);

        if (error == 0) {
            QVERIFY(m_messages->seen.isEmpty());
        } else {
            QCOMPARE(m_messages->seen.size(), 1);
            const MsgBoxRequest& m = m_messages->seen.first();
            QCOMPARE(m.title, QStringLiteral("エラー"));
            QCOMPARE(m.icon, MsgIcon::Critical);
            QCOMPARE(m.buttons, MsgButtons::Ok);
            QCOMPARE(m.prompt, QStringLiteral("エラーです。\r\n\r\nエラーコード：481"
                                              "　指定した画像の内容が不正です。この部分では扱えません。"));
        }
    }

    // A user panel is drawn unscaled at the top-left: a smaller one leaves the button-face grey beyond
    // it, a larger one is cut off at the right and bottom.
    void userPanelPlacement() {
        Form1 board;
        // Three pixels in from the far edges. On a board of 756 x 234 this is (753, 231).
        const QPoint corner(board.width() - 3, board.height() - 3); // clear of every cell and label
        BacklightSettings settings;
        settings.individual = true;
        settings.userPanel[1] = true;

        // Ends well short of `corner`, where the grey must therefore show.
        settings.panelFile[1] = picture("small.gif", QSize(300, 100), Qt::blue, "GIF");
        Option4_Click(board, settings, 1);
        QImage shot = board.grab().toImage();
        QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::blue));
        QCOMPARE(shot.pixelColor(corner), board.palette().color(QPalette::Button));

        QImage large(1000, 400, QImage::Format_RGB32);
        large.fill(Qt::red);
        // Marks the spot that lies under `corner` when the picture is drawn unscaled. Shrunk to a
        // 756 x 234 board, the mark would land near (569, 135) and `corner` would be red. The
        // patch is 11 pixels square, so it does not hang on a single pixel.
        for (int y = corner.y() - 5; y <= corner.y() + 5; ++y)
            for (int x = corner.x() - 5; x <= corner.x() + 5; ++x)
                large.setPixelColor(x, y, Qt::green);
        settings.panelFile[1] = path("large.png");
        QVERIFY(large.save(settings.panelFile[1], "PNG"));
        Option4_Click(board, settings, 1);
        shot = board.grab().toImage();
        QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(corner), QColor(Qt::green));
        QVERIFY(m_messages->seen.isEmpty());
    }

    void unknownModeChangesNothing() {
        Form1 board;
        const QPixmap before = board.picture();
        BacklightSettings settings;
        settings.labelColor = {0x0000FF, 0x0000FF, 0x0000FF};
        // Modes run from 0 to 2, so 3 is the first one past the end. It is answered with error 9
        // in a single message, and both the picture and the labels stay as the new board had them.
        Option4_Click(board, settings, 3);
        QCOMPARE(board.picture().cacheKey(), before.cacheKey());
        QCOMPARE(labelColor(board, 1), kWhite);
        QCOMPARE(m_messages->seen.size(), 1);
        QCOMPARE(m_messages->seen.first().prompt, QStringLiteral("エラーです。\r\n\r\nエラーコード：9"));
    }
};

// Supplies `main` with the application object that pixmaps and widgets need. The generated file
// included after it holds the meta-object code for the class, which has to be compiled here
// because the class is declared in this source file.
QTEST_MAIN(TestBacklight)
#include "test_backlight.moc"
