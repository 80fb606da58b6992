#pragma once
// Open JTalk: a natural Japanese voice when an HTS voice file is set up. The program runs
// open_jtalk with an argument list (never through a shell); the text goes to it in a file.

#include "sound/SpeechSynth.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

namespace speech {

inline const QString kJTalkDictionary = QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic");

class OpenJTalkSynth : public QObject, public SpeechSynth {
    Q_OBJECT
  public:
    // `voiceFile` is the *.htsvoice to speak with.
    explicit OpenJTalkSynth(const QString& voiceFile, QObject* parent = nullptr);
    ~OpenJTalkSynth() override;

    // The voice to use: `configured` when it is an existing file, else the first *.htsvoice in the
    // usual folders; "" when there is none.
    static QString findVoice(const QString& configured);
    // The open_jtalk program when it and its dictionary are installed, else "".
    static QString program();
    static QStringList arguments(const QString& voiceFile, int speed, const QString& outWav,
                                 const QString& inText);

    void synthesize(const QString& text, int speed, std::function<void(SpeechPcm)> done) override;
    void cancel() override;
    QString name() const override { return QStringLiteral("Open JTalk"); }

  private:
    QString m_voice;
    QTemporaryDir m_dir;
    QProcess* m_process = nullptr;
    unsigned m_serial = 0; // a text cancelled before it was answered is never answered
};

} // namespace speech
