// The companion dialogs: each real dialog opened and answered once, the scripted answers, the filter list.
#include "companion/companion.h"
#include "companion/dialogscript.h"
#include "companion/messagebox.h"
#include "companion/platform.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {
// Runs `answer` on the modal dialog as soon as it is up. A dialog the answer left open (a failed check
// inside it) is cancelled, so that the test fails instead of waiting for ever.
void whenModal(std::function<void(QWidget*)> answer) {
    // Must be called before the dialog is opened, since that call blocks until the dialog closes.
    // The timer then fires inside the dialog's own event loop, every 10 ms, until a modal widget
    // is found.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before the answer runs, so that an event loop started by the answer cannot
            // call it a second time. Deletion is put off because the timer is still sending its
            // signal.
            timer->stop();
            timer->deleteLater();
            answer(w);
            // A failed QCOMPARE returns from the answer only, skipping its accept. An answered
            // dialog is already hidden and is not touched here.
            if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible()) dlg->reject();
        }
    });
    timer->start();
}
} // namespace

// Each real dialog is handled in the same order: whenModal sets up the answer, the blocking call
// opens the dialog, and the checks follow once it has returned. Answers may capture locals by
// reference because those outlive the blocking call. Values read from widgets are copied out
// inside the answer.
class TestDialogs : public QObject {
    Q_OBJECT
  private slots:
    void digitSettingsAcceptedAndCancelled() {
        int16_t zero = 0, shift = 0, fill = 0;
        whenModal([](QWidget* w) {
            w->findChild<QComboBox*>("zeroMode")->setCurrentIndex(3);
            auto* shift = w->findChild<QSpinBox*>("shift");
            // The limits follow the digit count passed in: with 4 digits the shift goes up to 3
            // and the zero fill up to 4.
            QCOMPARE(shift->maximum(), 3);
            shift->setValue(2);
            auto* fill = w->findChild<QSpinBox*>("fillZero");
            QCOMPARE(fill->maximum(), 4);
            fill->setValue(4);
            static_cast<QDialog*>(w)->accept();
        });
        QCOMPARE(Call_dlg100(nullptr, 4, zero, shift, fill), 1);
        QCOMPARE(zero, int16_t(3));
        QCOMPARE(shift, int16_t(2));
        QCOMPARE(fill, int16_t(4));

        whenModal([](QWidget* w) {
            // Picks something other than the accepted 3, so that a value written in spite of the
            // cancel would show below.
            w->findChild<QComboBox*>("zeroMode")->setCurrentIndex(0);
            static_cast<QDialog*>(w)->reject();
        });
        QCOMPARE(Call_dlg100(nullptr, 4, zero, shift, fill), 0);
        QCOMPARE(zero, int16_t(3)); // a cancelled dialog leaves the values alone
    }

    void versionBoxShowsTheText() {
        QString shown;
        whenModal([&](QWidget* w) {
            shown = w->findChild<QLabel*>()->text();
            static_cast<QDialog*>(w)->accept();
        });
        Call_dlg110(nullptr, 1, QStringLiteral("型番：731\r\nバージョン：4.0.0"));
        // The carriage returns are gone: the label gets plain line feeds.
        QCOMPARE(shown, QStringLiteral("型番：731\nバージョン：4.0.0"));
    }

    void dateDialogFillsTheRecord() {
        DateRecord rec;
        whenModal([](QWidget* w) {
            w->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2009, 4, 1));
            static_cast<QDialog*>(w)->accept();
        });
        QVERIFY(Call_dlg111(nullptr, rec) != 0);
        QCOMPARE(rec.wYear, int16_t(2009));
        QCOMPARE(rec.wMonth, int16_t(4));
        QCOMPARE(rec.wDay, int16_t(1));
        QCOMPARE(rec.wDayOfWeek, int16_t(3)); // a Wednesday

        DateRecord cancelled;
        whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        // Cancelling returns 0 and leaves the record as it was constructed, with year 0.
        QCOMPARE(Call_dlg111(nullptr, cancelled), 0);
        QCOMPARE(cancelled.wYear, int16_t(0));
    }

    // The calendar speaks Japanese under an English desktop too.
    void dateDialogInJapaneseWhateverTheLocale() {
        // A default-constructed QLocale is a copy of the current default, kept here to be put
        // back.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QString month;
        QStringList header;
        whenModal([&](QWidget* w) {
            // A fixed page makes the month button's text independent of today's date.
            w->findChild<QCalendarWidget*>()->setCurrentPage(2009, 4);
            // The child widgets are looked up by the object names Qt gives them. If one is not
            // found, the string or list stays empty and the comparison below fails without a
            // crash.
            if (auto* b = w->findChild<QToolButton*>("qt_calendar_monthbutton")) month = b->text();
            if (auto* view = w->findChild<QTableView*>("qt_calendar_calendarview"))
                for (int c = 0; c < view->model()->columnCount(); ++c) // the week numbers' corner is empty
                    if (const QString t = view->model()->index(0, c).data().toString(); !t.isEmpty())
                        header << t;
            static_cast<QDialog*>(w)->reject();
        });
        DateRecord rec;
        Call_dlg111(nullptr, rec);
        // Put back before the comparisons, because a failing one leaves the method at once and
        // later tests would run under the English locale.
        QLocale::setDefault(before);
        QCOMPARE(month, QStringLiteral("4月"));
        QCOMPARE(header, (QStringList{"日", "月", "火", "水", "木", "金", "土"}));
    }

    void fileDialogChoosesAFileWhateverItsCase() {
        QTemporaryDir dir;
        QFile f(dir.filePath("CHIME.WAV"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The filter holds pairs of label and pattern, each ended by a NUL, with one more NUL at
        // the end: 12 + 6 + 11 + 6 + 1 = 36 bytes. The length is given because a C string would
        // stop after the first label.
        const QByteArray filter("Wave(*.wav)\0*.wav\0MP3(*.mp3)\0*.mp3\0\0", 36);
        QStringList offered;
        whenModal([&](QWidget* w) {
            auto* dlg = static_cast<QFileDialog*>(w);
            offered = dlg->nameFilters();
            QCOMPARE(dlg->windowTitle(), QStringLiteral("サウンドの選択"));
            // Typed into the name box: the folder's listing may not have been read yet.
            dlg->findChild<QLineEdit*>("fileNameEdit")->setText(dir.filePath("CHIME.WAV"));
            // QFileDialog declares accept as protected. Called through QDialog it is public, and
            // being virtual it still runs the file dialog's own version.
            static_cast<QDialog*>(dlg)->accept();
        });
        const QString chosen = Kx3FileDlg(nullptr, 0, filter, QString(), QStringLiteral("サウンドの選択"));
        QCOMPARE(chosen, dir.filePath("CHIME.WAV"));
        // Letters become bracket pairs, so *.wav also matches CHIME.WAV; the digit 3 has no case
        // and stays as it is.
        QCOMPARE(offered, QStringList({"Wave(*.wav) (*.[wW][aA][vV])", "MP3(*.mp3) (*.[mM][pP]3)"}));

        whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        // Cancelling gives an empty string, not the last choice.
        QCOMPARE(Kx3FileDlg(nullptr, 0, filter, QString(), QStringLiteral("t")), QString());
    }

    void filterList_data() {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plug-in") << QByteArray("Plug(*.4SP)\0*.4SP\0\0", 20)
                                 << QStringList{"Plug(*.4SP) (*.4[sS][pP])"};
        // A semicolon between two patterns becomes the space that Qt expects.
        QTest::newRow("two globs") << QByteArray("Pictures\0*.bmp;*.gif\0\0", 22)
                                   << QStringList{"Pictures (*.[bB][mM][pP] *.[gG][iI][fF])"};
        // B has a label but no pattern after it, so it is dropped and the complete pair before it
        // is kept.
        QTest::newRow("pair cut short") << QByteArray("A\0*.a\0B\0", 8) << QStringList{"A (*.[aA])"};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void filterList() {
        QFETCH(QByteArray, filter);
        QFETCH(QStringList, expected);
        QCOMPARE(fileDialogFilters(filter), expected);
    }

    void folderDialogChoosesAFolder() {
        QTemporaryDir dir;
        whenModal([&](QWidget* w) {
            auto* dlg = static_cast<QFileDialog*>(w);
            // Typed into the name box, as a user may do.
            dlg->findChild<QLineEdit*>("fileNameEdit")->setText(dir.path());
            static_cast<QDialog*>(dlg)->accept();
        });
        const QString chosen = Kx3FolderDlg(nullptr, QStringLiteral("フォルダーを選択してください"));
        // Both sides are resolved first, since the temporary folder may be reached through a link
        // and be spelled in two ways.
        QCOMPARE(QFileInfo(chosen).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    }

    void colorDialogReadsAndWritesTheCustomColors() {
        // QColorDialog keeps 16 custom colours, so the entry at index 16 has no place there and
        // must come back unchanged.
        int32_t custom[17];
        for (int i = 0; i < 17; ++i)
            custom[i] = 0x010101 * i;
        // Red is the lowest byte, so this is pure red and the dialog has to open with (255, 0, 0).
        int32_t color = 0x0000FF;
        QColor initial;
        whenModal([&](QWidget* w) {
            auto* dlg = static_cast<QColorDialog*>(w);
            initial = dlg->currentColor();
            // Custom colours belong to the whole application, not to one dialog, hence the static
            // call. The colour 11 22 33 comes back as 0x332211, with red lowest.
            QColorDialog::setCustomColor(0, QColor(0x11, 0x22, 0x33));
            dlg->setCurrentColor(QColor(0, 255, 0));
            static_cast<QDialog*>(dlg)->accept();
        });
        QVERIFY(Kx3ChooseColor(nullptr, color, custom) != 0);
        QCOMPARE(initial, QColor(255, 0, 0));
        QCOMPARE(color, 0x00FF00);
        QCOMPARE(custom[0], 0x332211);
        QCOMPARE(custom[5], 0x050505);
        QCOMPARE(custom[16], 0x101010);

        whenModal([](QWidget* w) {
            // Changes Qt's shared list and then cancels; the caller's array must still hold its
            // old 0x010101.
            QColorDialog::setCustomColor(1, Qt::white);
            static_cast<QDialog*>(w)->reject();
        });
        QCOMPARE(Kx3ChooseColor(nullptr, color, custom), 0);
        QCOMPARE(color, 0x00FF00);
        QCOMPARE(custom[1], 0x010101);
    }

    void scriptAnswersInsteadOfAWindow() {
        DialogScript script;
        script.dlg100 = [](int16_t keta, int16_t& z, int16_t& s, int16_t& f) {
            // Hands the digit count back as a result, which shows that the argument 7 reached the
            // script.
            z = keta;
            s = -5;
            f = 99;
            return 1;
        };
        script.folderDlg = [](const QString& title) { return QStringLiteral("/x/") + title; };
        // The script is a local passed by address, so it has to be unset before this method ends.
        setDialogScript(&script);
        int16_t z = 0, s = 0, f = 0;
        QCOMPARE(Call_dlg100(nullptr, 7, z, s, f), 1);
        QCOMPARE(z, int16_t(7));
        QCOMPARE(s, int16_t(-5)); // scripted values pass unchecked, as a dialog's may
        QCOMPARE(Kx3FolderDlg(nullptr, QStringLiteral("t")), QStringLiteral("/x/t"));
        setDialogScript(nullptr);
    }

    void messageBoxDefaultAndTitle() {
        QString title;
        bool noIsDefault = false;
        whenModal([&](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            title = box->windowTitle();
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            // Yes is clicked although No is the default, so the result cannot have come from the
            // default button.
            box->button(QMessageBox::Yes)->click();
        });
        const MsgResult r = MsgBox(nullptr, {QStringLiteral("終了しますか？"), QString(), MsgIcon::Question,
                                             MsgButtons::YesNo, MsgResult::No});
        QCOMPARE(r, MsgResult::Yes);
        // The request had an empty title, which is replaced by the program's own.
        QCOMPARE(title, kAppTitle);
        QVERIFY(noIsDefault);

        QList<MsgBoxRequest> seen;
        // With a handler set no window opens, which is why no whenModal comes before the next
        // call.
        setMsgBoxHandler([&](const MsgBoxRequest& req) {
            seen << req;
            return MsgResult::No;
        });
        QCOMPARE(MsgBox(nullptr, {QStringLiteral("x"), QStringLiteral("t")}), MsgResult::No);
        // An empty handler takes the old one away; that one refers to the local list and must not
        // outlive it.
        setMsgBoxHandler({});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("t"));
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
