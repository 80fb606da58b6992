// The options page "整理券プレビュー": choosing a plug-in and its description, the refusal message,
// clearing the choice, the frames that follow the feature's box, and the plug-in restored from the
// settings.
#include "companion/cp932.h"
#include "companion/dialogscript.h"
#include "companion/messagebox.h"
#include "messages.h"
#include "options/SettingsRecord.h"
#include "options/frmOption.h"
#include "preview/SeirikenPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kStandard = QStringLiteral(FB_SOURCE_DIR "/samples/plugins/standard.4SP");
const QString kSimple = QStringLiteral(FB_SOURCE_DIR "/samples/plugins/simple.4SP");
const QString kNotAPlugin = QStringLiteral(FB_SOURCE_DIR "/README.md");

QStringList lines(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The options dialog wired to a control panel's preview and company list, with the file dialog and the
// message boxes answered by the test.
struct Page {
    DialogScript script;
    QString chosen;
    QByteArray filter;
    QString title;
    Messages messages;
    SeirikenPreview preview;
    QComboBox companies;
    frmOption dlg;

    Page() {
        script.fileDlg = [this](const QByteArray& f, const QString& t) {
            filter = f;
            title = t;
            return chosen;
        };
        setDialogScript(&script);
        preview.setPreviewSize(50, 40);
        dlg.setPreviewTarget(&preview, &companies);
        dlg.chkUseSeiriPrev()->setChecked(true);
    }
    ~Page() { setDialogScript(nullptr); }
    void choose(const QString& path) {
        chosen = path;
        dlg.Command1()->click();
    }
};

} // namespace

class TestPreviewPage : public QObject {
    Q_OBJECT
  private slots:
    void choosingAPlugin() {
        Page page;
        page.choose(kStandard);
        QCOMPARE(page.filter,
                 cp932::encode(QStringLiteral("整理券プラグイン(*.4SP)")) + QByteArray("\0*.4SP\0\0", 8));
        QCOMPARE(page.title, QStringLiteral("プラグインの選択"));
        QVERIFY(page.messages.seen.isEmpty());
        QCOMPARE(page.dlg.txtSeiriPlgDir()->text(), kStandard);
        QCOMPARE(
            lines(page.dlg.List1()),
            (QStringList{"日付の印字 ---> 可能", "時刻の印字 ---> 可能", "系統番号の印字 ---> 可能",
                         "停名の印字 ---> 可能", "バーコード印字 ---> 可能", "バーコード本数 ---> 24",
                         "バーコード系統方式 ---> 系統番号＋往復フラグ", "設定可能な系統範囲 ---> 1 ～ 999",
                         "停留所認識範囲 ---> 1 ～ 99", "社名切り替え:---> 可能"}));
        QVERIFY(page.dlg.txtPlginComment()->toPlainText().startsWith(
            QStringLiteral("ポルカノ交通の標準的な整理券")));
        QCOMPARE(page.preview.size(), QSize(224, 118));
        QCOMPARE(items(&page.companies), (QStringList{"ポルカノ交通", "ポルカノ観光バス", "みなと市営バス"}));

        // A plug-in without a company choice leaves the list empty, so no company is chosen (-1).
        page.choose(kSimple);
        QCOMPARE(lines(page.dlg.List1()),
                 (QStringList{"日付の印字 ---> 可能", "時刻の印字 ---> 可能", "系統番号の印字 ---> 不可",
                              "停名の印字 ---> 可能", "バーコード印字 ---> 不可", "社名切り替え:---> 不可"}));
        QCOMPARE(page.companies.count(), 0);
        QCOMPARE(page.companies.currentIndex(), -1);
        QCOMPARE(page.preview.size(), QSize(150, 112));
    }

    // A refused file and an empty choice give the message and change nothing: the plug-in in use keeps
    // its description and its companies, with the one chosen.
    void refusedChoice_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("not a plug-in") << kNotAPlugin;
        QTest::newRow("missing") << QStringLiteral("/nonexistent/ticket.4SP");
        QTest::newRow("nothing chosen") << QString();
    }

    void refusedChoice() {
        QFETCH(QString, path);
        Page page;
        page.choose(kStandard);
        page.companies.setCurrentIndex(2);
        const QStringList before = lines(page.dlg.List1());
        const QString comment = page.dlg.txtPlginComment()->toPlainText();

        page.choose(path);
        QCOMPARE(page.messages.seen.size(), 1);
        QCOMPARE(page.messages.seen[0].prompt,
                 QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"));
        QCOMPARE(page.messages.seen[0].title, QStringLiteral("プラグインロードエラー"));
        QCOMPARE(page.messages.seen[0].icon, MsgIcon::Critical);
        QCOMPARE(page.messages.seen[0].buttons, MsgButtons::Ok);
        QCOMPARE(page.dlg.txtSeiriPlgDir()->text(), kStandard);
        QCOMPARE(lines(page.dlg.List1()), before);
        QCOMPARE(page.dlg.txtPlginComment()->toPlainText(), comment);
        QCOMPARE(page.companies.count(), 3);
        QCOMPARE(page.companies.currentIndex(), 2);
        QCOMPARE(page.preview.size(), QSize(224, 118));
        QCOMPARE(page.dlg.SetPlgin(path), 0);
    }

    void clearingTheChoice() {
        Page page;
        page.choose(kStandard);
        page.dlg.Command11()->click();
        QVERIFY(page.dlg.txtSeiriPlgDir()->text().isEmpty());
        QCOMPARE(page.dlg.List1()->count(), 0);
        QVERIFY(page.dlg.txtPlginComment()->toPlainText().isEmpty());
        // The company list and the panel's size stay.
        QCOMPARE(page.companies.count(), 3);
        QCOMPARE(page.preview.size(), QSize(224, 118));
        QCOMPARE(page.dlg.Command11()->text(), QStringLiteral("×"));
    }

    void framesFollowTheFeaturesBox() {
        frmOption dlg;
        const auto shown = [&](bool on) {
            for (QGroupBox* f : {dlg.Frame10(), dlg.Frame7()}) {
                QCOMPARE(f->isEnabled(), on);
                QCOMPARE(!f->isHidden(), on);
            }
        };
        shown(false);
        dlg.chkUseSeiriPrev()->click();
        shown(true);
        dlg.chkUseSeiriPrev()->click();
        shown(false);
        dlg.chkUseSeiriPrev()->setChecked(true); // as the settings restore it
        shown(true);
    }

    // The restored plug-in is described again; one that no longer loads is passed over in silence.
    void restoredFromTheSettings() {
        Page page;
        SettingsRecord record;
        page.dlg.GetOptionInfo(record);
        record.preview.inUse = 1;
        record.preview.plugin = kStandard;
        QCOMPARE(page.dlg.SetOptionInfo(record), 0);
        QVERIFY(!page.dlg.Frame10()->isHidden());
        QCOMPARE(page.dlg.List1()->count(), 10);
        QCOMPARE(page.companies.count(), 3);
        QCOMPARE(page.preview.size(), QSize(224, 118));

        Page other;
        other.dlg.GetOptionInfo(record);
        record.preview.plugin = kNotAPlugin;
        QCOMPARE(other.dlg.SetOptionInfo(record), 0);
        QCOMPARE(other.dlg.txtSeiriPlgDir()->text(), kNotAPlugin);
        QCOMPARE(other.dlg.List1()->count(), 0);
        QVERIFY(other.messages.seen.isEmpty());
    }
};

QTEST_MAIN(TestPreviewPage)
#include "test_previewpage.moc"
