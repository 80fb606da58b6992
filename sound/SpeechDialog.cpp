/*
 * Shows the speech settings for editing and hands them back as a value, without applying or saving
 * them itself. The constructor fills the widgets from the given settings, and settings() reads
 * them back on request, both for a trial and once the dialog is accepted. Trial, stop and
 * dictionary requests leave as signals; the receiver acts on them and reports back through
 * setInUse and setReadingsState.
 */
#include "sound/SpeechDialog.h"

#include "companion/companion.h"
#include "companion/cp932.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QSlider* percentSlider(int min, int max, int value, QLabel* shown, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    // The range comes before the value, because a new slider stops at 99 and would cut a larger
    // value down to that.
    slider->setRange(min, max);
    slider->setSingleStep(5);
    slider->setPageStep(10);
    slider->setValue(value);
    // Written by hand, since the connection below is made after setValue and so misses the initial
    // value.
    shown->setText(QStringLiteral("%1%").arg(value));
    // Room for "200%" from the start keeps the slider from changing length when the number goes
    // from two digits to three.
    shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(QStringLiteral("200%")));
    QObject::connect(slider, &QSlider::valueChanged, shown,
                     [shown](int v) { shown->setText(QStringLiteral("%1%").arg(v)); });
    return slider;
}

// Puts two widgets into one form field: `a` takes the spare width and `b` keeps its own. Without
// margins the field lines up with the form's single-widget rows.
QWidget* row(QWidget* a, QWidget* b, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(a, 1);
    layout->addWidget(b);
    return box;
}

} // namespace

SpeechDialog::SpeechDialog(const SpeechSettings& settings, const QString& inUse, const QString& title,
                           QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(title);
    setModal(true);

    m_backend = new QComboBox(this);
    m_backend->setObjectName(QStringLiteral("backend"));
    // Each entry carries its enum value as data, which is what findData and settings() use, so
    // entries can be reordered or reworded without changing what is chosen.
    m_backend->addItem(QStringLiteral("自動（Open JTalk、なければ eSpeak NG）"),
                       int(SpeechBackend::Automatic));
    m_backend->addItem(QStringLiteral("Open JTalk"), int(SpeechBackend::OpenJTalk));
    m_backend->addItem(QStringLiteral("eSpeak NG"), int(SpeechBackend::Espeak));
    m_backend->setCurrentIndex(m_backend->findData(int(settings.backend)));

    m_voiceFile = new QLineEdit(settings.voiceFile, this);
    m_voiceFile->setObjectName(QStringLiteral("voiceFile"));
    m_voiceFile->setPlaceholderText(QStringLiteral("（同梱の声 tohoku-f01）"));
    auto* browse = new QPushButton(QStringLiteral("参照..."), this);
    connect(browse, &QPushButton::clicked, this, &SpeechDialog::chooseVoiceFile);

    auto* speedShown = new QLabel(this);
    m_speed =
        percentSlider(SpeechSettings::kMinSpeed, SpeechSettings::kMaxSpeed, settings.speed, speedShown, this);
    m_speed->setObjectName(QStringLiteral("speed"));
    auto* volumeShown = new QLabel(this);
    m_volume = percentSlider(0, 100, settings.volume, volumeShown, this);
    m_volume->setObjectName(QStringLiteral("volume"));

    m_phrase = new QLineEdit(settings.testPhrase, this);
    m_phrase->setObjectName(QStringLiteral("testPhrase"));
    auto* tryIt = new QPushButton(QStringLiteral("試聴"), this);
    tryIt->setObjectName(QStringLiteral("try"));
    // The widgets are read at the click, so the trial uses unsaved edits. `this->` is needed
    // because the constructor's parameter hides the method of the same name.
    connect(tryIt, &QPushButton::clicked, this, [this] { emit tryRequested(this->settings()); });
    auto* stop = new QPushButton(QStringLiteral("■"), this);
    stop->setMaximumWidth(stop->fontMetrics().horizontalAdvance(QStringLiteral("■")) * 4);
    connect(stop, &QPushButton::clicked, this, &SpeechDialog::stopRequested);

    auto* editReadings = new QPushButton(QStringLiteral("読み方の辞書を開く..."), this);
    editReadings->setObjectName(QStringLiteral("editReadings"));
    connect(editReadings, &QPushButton::clicked, this, &SpeechDialog::editReadingsRequested);
    m_readings = new QLabel(this);
    m_readings->setObjectName(QStringLiteral("readingsState"));
    m_readings->setWordWrap(true);

    m_inUse = new QLabel(this);
    m_inUse->setObjectName(QStringLiteral("inUse"));
    m_inUse->setWordWrap(true);
    // Needs m_inUse, so it can only come after the label is made.
    setInUse(inUse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("音声合成："), m_backend);
    form->addRow(QStringLiteral("音声ファイル："), row(m_voiceFile, browse, this));
    form->addRow(QStringLiteral("速さ："), row(m_speed, speedShown, this));
    form->addRow(QStringLiteral("音量："), row(m_volume, volumeShown, this));
    auto* tryRow = row(m_phrase, tryIt, this);
    // The stop button becomes a third widget in the box that row() made, without stretch, so the
    // phrase field still takes the spare width.
    tryRow->layout()->addWidget(stop);
    form->addRow(QStringLiteral("試しに読む文："), tryRow);
    form->addRow(QStringLiteral("読み方："), row(m_readings, editReadings, this));
    form->addRow(QString(), m_inUse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    // Closing the dialog either way only sets the result of exec(); the caller then decides
    // whether to keep settings() or go back to the earlier ones.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

// Starts from a default SpeechSettings and overwrites what has a widget here, so a field added to
// the struct without one would come back at its default, not at the value the dialog was opened
// with.
SpeechSettings SpeechDialog::settings() const {
    SpeechSettings s;
    s.backend = SpeechBackend(m_backend->currentData().toInt());
    // Blanks around a pasted path are dropped, and a field of blanks alone counts as no file
    // chosen.
    s.voiceFile = m_voiceFile->text().trimmed();
    s.speed = m_speed->value();
    s.volume = m_volume->value();
    s.testPhrase = m_phrase->text();
    return s;
}

// An empty name means that no synthesiser could be started, and the label then says so.
void SpeechDialog::setInUse(const QString& name) {
    m_inUse->setText(name.isEmpty() ? QStringLiteral("使用できる音声合成がありません")
                                    : QStringLiteral("使用中の音声合成：%1").arg(name));
}

void SpeechDialog::setReadingsState(const QString& text) {
    m_readings->setText(text);
}

void SpeechDialog::chooseVoiceFile() {
    // The filter is a run of label and pattern pairs in CP932, each string ended by a zero byte.
    // The extra zero after the loop marks the end of the list, so "*.*" is followed by two.
    QByteArray filter;
    for (const QString& part : {QStringLiteral("HTS音声ファイル"), QStringLiteral("*.htsvoice"),
                                QStringLiteral("すべてのファイル"), QStringLiteral("*.*")})
        filter += cp932::encode(part) + '\0';
    filter += '\0';
    const QString path = Kx3FileDlg(this, 0, filter, QString(), QStringLiteral("音声ファイルの選択"));
    // An empty path keeps the file already entered. A new one only fills the field and takes
    // effect with a trial or OK.
    if (!path.isEmpty()) m_voiceFile->setText(path);
}
