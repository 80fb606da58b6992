#pragma once
// Open JTalk: the natural Japanese voice, with the HTS voice shipped with the program unless another is
// set up. The program runs open_jtalk once per phrase with an argument list (never through a shell); the
// text goes to it in a file, the audio and the text analysis come back in files.

#include "sound/SpeechReading.h"
#include "sound/SpeechSynth.h"

#include <QStringList>

namespace speech {

class OpenJTalkSynth : public SpeechSynth {
  public:
    // `voiceFile` is the *.htsvoice to speak with.
    explicit OpenJTalkSynth(const QString& voiceFile) : m_voice(voiceFile) {}

    // The voice to use: `configured` when it is a voice file (isVoiceFile), else the voice shipped with
    // the program, else the first *.htsvoice in the usual folders; "" when there is none.
    static QString findVoice(const QString& configured);
    // Whether `path` is a plain file that holds a whole HTS voice as far as its header tells: the header
    // sections, and data at least as long as the header says. A file of another kind, or one cut short,
    // would make every phrase fail and the announcements silent.
    static bool isVoiceFile(const QString& path);
    // The voice shipped with the program: beside an installed executable, else in the source tree.
    static QString bundledVoice();
    // The katakana reading of `text` from Open JTalk's own text analysis (its trace output).
    static QString readingOf(const QString& text, const QString& voiceFile);
    // The reading in the text analysis part of an Open JTalk trace.
    static QString readingFromTrace(const QByteArray& trace);
    // The open_jtalk program when it and its dictionary are installed, else "".
    static QString program();
    static QStringList arguments(const QString& voiceFile, int speed, const QString& outWav,
                                 const QString& inText);

    SpeechPcm render(const QString& text, int speed, const std::atomic<bool>& cancelled,
                     QString* reading = nullptr) override;
    QString reading(const QString& text) override { return readingOf(text, m_voice); }
    QString name() const override { return QStringLiteral("Open JTalk"); }

  private:
    QString m_voice;
};

} // namespace speech
