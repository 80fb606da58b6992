// The companion dialogs over real Qt dialogs. Each one first asks the test script, when one is installed.
#include "companion/colorref.h"
#include "companion/companion.h"
#include "companion/cp932.h"
#include "companion/dialogscript.h"
#include "companion/platform.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Holds only the address given to setDialogScript, so the script object must stay alive while it
// is installed. The dialog functions read it afresh on every call, with no lock.
const DialogScript* g_script = nullptr;

// The position in this list is the mode's number: Call_dlg100 shows the texts in this order and
// stores the chosen index as ZeroMode, so reordering them changes what a choice means.
const QString kZeroModeTexts[4] = {
    QStringLiteral("0：ゼロ・空欄は表示しない"),
    QStringLiteral("1：ゼロ・空欄を 0 と表示する"),
    QStringLiteral("2：-1 を 0 と表示し、ゼロは表示しない"),
    QStringLiteral("3：-1・ゼロ・空欄を 0 と表示する"),
};

// Both signals end the dialog's exec(), and the callers change their caller's values only when it
// returns Accepted. The box is a child of `dlg` and is deleted with it.
QDialogButtonBox* okCancel(QDialog* dlg) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

// "*.wav" → "*.[wW][aA][vV]": the file system here tells case apart, the filters never do.
QString caseless(const QString& pattern) {
    QString out;
    for (QChar c : pattern) {
        // Only characters with two cases get a bracket pair. Digits, dots, `*` and Japanese
        // letters, which have no case, pass through unchanged.
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += u'[' + QString(c.toLower()) + QString(c.toUpper()) + u']';
        else
            out += c;
    }
    return out;
}

} // namespace

void setDialogScript(const DialogScript* script) {
    g_script = script;
}

// Reads the NUL-separated description/pattern pairs into Qt name filters ("Wave (*.[wW][aA][vV])").
// A pair cut short by the end of the list is dropped.
QStringList fileDialogFilters(const QByteArray& filter) {
    QStringList parts;
    qsizetype start = 0;
    // With "Wave\0*.wav\0\0", the NUL at 4 yields "Wave" and start 5, the NUL at 10 yields "*.wav"
    // and start 11, and the NUL at 11 equals start and ends the scan. Text after the last NUL is
    // never added.
    for (qsizetype i = 0; i < filter.size(); ++i) {
        if (filter[i] != '\0') continue;
        if (i == start) break; // the second NUL ends the list
        // The bytes are cut before decoding, which works because no double-byte character of the
        // code page contains a NUL byte.
        parts << cp932::decode(filter.mid(start, i - start));
        start = i + 1;
    }
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The list separates patterns by semicolons, Qt by spaces: "*.wav;*.mp3" becomes
        // "*.[wW][aA][vV] *.[mM][pP]3".
        QStringList globs = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& g : globs)
            g = caseless(g.trimmed());
        filters << parts[i] + QStringLiteral(" (") + globs.join(u' ') + u')';
    }
    return filters;
}

// The three reference arguments are both the starting values and the results; they are written
// only after OK, which returns 1. Cancelling returns 0 and leaves them as they came, even where
// the dialog showed a clamped value.
int32_t Call_dlg100(QWidget* owner, int16_t Keta, int16_t& ZeroMode, int16_t& Shift, int16_t& FillZero) {
    if (g_script && g_script->dlg100) return g_script->dlg100(Keta, ZeroMode, Shift, FillZero);

    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("dlg100"));
    dlg.setWindowTitle(QStringLiteral("表示桁の設定"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("桁数："), new QLabel(QString::number(Keta), &dlg));
    auto* zero = new QComboBox(&dlg);
    zero->setObjectName(QStringLiteral("zeroMode"));
    for (const QString& t : kZeroModeTexts)
        zero->addItem(t);
    // A mode outside the list is shown as the nearest one: -1 selects entry 0 and 7 selects entry
    // 3.
    zero->setCurrentIndex(std::clamp<int>(ZeroMode, 0, 3));
    form->addRow(QStringLiteral("ゼロの表示："), zero);
    // Keta 5 allows shifts 0 to 4. For Keta 0 the outer max gives 0 instead of -1, since
    // std::clamp below needs an upper bound no smaller than its lower one.
    const int maxShift = std::max(0, Keta - 1);
    auto* shift = new QSpinBox(&dlg);
    shift->setObjectName(QStringLiteral("shift"));
    // The range is set before the value because a spin box forces a value into the range it has at
    // that moment.
    shift->setRange(0, maxShift);
    shift->setValue(std::clamp<int>(Shift, 0, maxShift));
    form->addRow(QStringLiteral("左へずらす桁数："), shift);
    auto* fill = new QSpinBox(&dlg);
    fill->setObjectName(QStringLiteral("fillZero"));
    fill->setRange(0, std::max<int>(0, Keta));
    // Unlike the shift, the fill may reach the full Keta: 5 digits allow 0 to 5.
    fill->setValue(std::clamp<int>(FillZero, 0, std::max<int>(0, Keta)));
    // A spin box shows this text in place of its minimum, so 0 reads as "none" while value() still
    // returns 0.
    fill->setSpecialValueText(QStringLiteral("なし"));
    form->addRow(QStringLiteral("ゼロで埋める桁数："), fill);
    auto* layout = new QVBoxLayout(&dlg);
    // The form was created without a parent; adding it here hands it to the outer layout, which
    // the dialog owns.
    layout->addLayout(form);
    layout->addWidget(okCancel(&dlg));
    if (dlg.exec() != QDialog::Accepted) return 0;
    ZeroMode = int16_t(zero->currentIndex());
    Shift = int16_t(shift->value());
    FillZero = int16_t(fill->value());
    return 1;
}

void Call_dlg110(QWidget* owner, int32_t mode, const QString& text) {
    if (g_script && g_script->dlg110) return g_script->dlg110(mode, text);

    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("dlg110"));
    dlg.setWindowTitle(QStringLiteral("バージョン情報"));
    // The caller's text is const, so the line breaks are changed in a copy.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* label = new QLabel(shown, &dlg);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMargin(12);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(label);
    layout->addWidget(buttons);
    dlg.exec();
}

// `date` supplies the day first shown and receives the chosen one. It is rewritten only when 1 is
// returned.
int32_t Call_dlg111(QWidget* owner, DateRecord& date) {
    if (g_script && g_script->dlg111) return g_script->dlg111(date);

    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("dlg111"));
    dlg.setWindowTitle(QStringLiteral("日付の選択"));
    auto* calendar = new QCalendarWidget(&dlg);
    calendar->setObjectName(QStringLiteral("calendar"));
    // Month and weekday names in Japanese, Sunday first, whatever the desktop's language.
    calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    // A record that is no real date, such as one with month 0, opens the calendar on today
    // instead.
    const QDate given(date.wYear, date.wMonth, date.wDay);
    calendar->setSelectedDate(given.isValid() ? given : QDate::currentDate());
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(calendar);
    layout->addWidget(okCancel(&dlg));
    // Double-clicking a day or pressing Enter on it accepts the dialog just as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, &dlg, &QDialog::accept);
    if (dlg.exec() != QDialog::Accepted) return 0;
    const QDate d = calendar->selectedDate();
    // Clearing the whole record first keeps old values out of the fields that are not assigned
    // below.
    date = DateRecord{};
    date.wYear = int16_t(d.year());
    date.wMonth = int16_t(d.month());
    // Qt counts Monday as 1 to Sunday as 7, so the remainder changes Sunday alone and Saturday
    // stays 6.
    date.wDayOfWeek = int16_t(d.dayOfWeek() % 7); // Sunday is 0
    date.wDay = int16_t(d.day());
    return 1;
}

// The flags have no effect here: the dialog opens one existing file whatever they say. An empty
// string means that nothing was chosen.
QString Kx3FileDlg(QWidget* owner, int32_t /*flags*/, const QByteArray& filter, const QString& initialName,
                   const QString& title) {
    if (g_script && g_script->fileDlg) return g_script->fileDlg(filter, title);

    QFileDialog dlg(owner, title, QString(), QString());
    dlg.setObjectName(QStringLiteral("fileDlg"));
    // With Qt's own dialog the bracketed patterns are matched by Qt and not by the desktop's
    // chooser.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = fileDialogFilters(filter);
    // Without filters the dialog keeps its default, which shows all files.
    if (!filters.isEmpty()) dlg.setNameFilters(filters);
    if (!initialName.isEmpty()) dlg.selectFile(initialName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
}

// Returns the chosen folder's path, or an empty string on cancel.
QString Kx3FolderDlg(QWidget* owner, const QString& title) {
    if (g_script && g_script->folderDlg) return g_script->folderDlg(title);

    QFileDialog dlg(owner, title);
    dlg.setObjectName(QStringLiteral("folderDlg"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    dlg.setFileMode(QFileDialog::Directory);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
}

// Qt's colour dialog has 16 custom colour wells, as the system chooser had; the 17th colour of the table
// is kept as it was.
int32_t Kx3ChooseColor(QWidget* owner, int32_t& color, int32_t* customColors) {
    if (g_script && g_script->chooseColor) return g_script->chooseColor(color, customColors);

    // Qt offers 16 wells, so indexes 0 to 15 are read and written and `customColors`, when given,
    // must hold at least that many. The cap keeps the loops within 17 entries.
    const int wells = std::min(QColorDialog::customCount(), 17);
    if (customColors)
        for (int i = 0; i < wells; ++i)
            QColorDialog::setCustomColor(i, platform::fromColorRef(customColors[i]));
    // The custom colours belong to QColorDialog as a whole, so they are filled in before this
    // dialog is built.
    QColorDialog dlg(platform::fromColorRef(color), owner);
    dlg.setObjectName(QStringLiteral("colorDlg"));
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted) return 0; // cancelled: the table stays as it was
    if (customColors)
        for (int i = 0; i < wells; ++i)
            customColors[i] = platform::toColorRef(QColorDialog::customColor(i));
    color = platform::toColorRef(dlg.selectedColor());
    return 1;
}
