#pragma once
// "音声の調節": the speech engine's adjustment dialog. Which synthesiser speaks, the Open JTalk voice
// file, speed, volume, and a phrase to try them on.

#include "sound/SpeechSettings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

class SpeechDialog : public QDialog {
    Q_OBJECT
  public:
    // `inUse` names the synthesiser speaking now.
    SpeechDialog(const SpeechSettings& settings, const QString& inUse, const QString& title, QWidget* owner);

    SpeechSettings settings() const;
    void setInUse(const QString& name);
    // What the reading dictionary holds now ("" hides the line).
    void setReadingsState(const QString& text);

  signals:
    // "試聴": speak the test phrase with the adjustments as they stand in the dialog.
    void tryRequested(const SpeechSettings& settings);
    void stopRequested();
    // "読み方の辞書": open the user's reading dictionary in the desktop's editor.
    void editReadingsRequested();

  private:
    void chooseVoiceFile();

    QComboBox* m_backend;
    QLineEdit* m_voiceFile;
    QSlider* m_speed;
    QSlider* m_volume;
    QLineEdit* m_phrase;
    QLabel* m_inUse;
    QLabel* m_readings;
};
