#pragma once
// The board's presentation side, all in one right-click menu: the scale it is drawn at, full screen on
// a chosen screen, the capture background, always on top, the separate stop-name strip window, and a
// picture of the board copied or saved. Every choice made in the menu is kept at once in the program's
// own settings file (fareboard.ini), never in the board's settings file; choices given on the command
// line hold for one run and are not kept.

#include "companion/programsettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class Form1;
class QAction;
class QActionGroup;
class QMenu;
class QImage;
class QScreen;

class BoardPresenter : public QObject {
    Q_OBJECT
  public:
    // `iniPath`: the program's own settings file, read now and written at each choice; empty: nothing
    // is read or written. `compositing`: whether the desktop can show a window's transparent pixels.
    BoardPresenter(Form1& board, QString iniPath, bool compositing, QObject* parent = nullptr);
    ~BoardPresenter() override;

    // The choices as kept in the program's settings file, and as in force for this run.
    const ProgramSettings::Board& stored() const { return m_stored; }
    const ProgramSettings::Board& current() const { return m_current; }
    // Choices for this run only (from the command line): applied, never kept. Full screen is taken up
    // by applyFullScreen, once the board is about to be shown.
    void setForThisRun(const ProgramSettings::Board& board);
    // Puts the board full screen when that is chosen, before it is first shown; a board that fits its
    // screen is fitted to the one its restored place is on.
    void applyFullScreen();

    // The route and the stop shown, for the default name of a saved picture.
    struct Subject {
        QString route;
        QString stop;
    };
    void setSubjectSource(std::function<Subject()> source) { m_subject = std::move(source); }
    // How a file name is chosen (a file chooser unless a test says otherwise): gets the suggested
    // path, returns the chosen one or an empty text.
    void setFileChooser(std::function<QString(const QString&)> chooser) { m_chooser = std::move(chooser); }

    QMenu* menu() const { return m_menu; }
    bool compositing() const { return m_compositing; }

    // What the menu's items do.
    void setScale(ProgramSettings::Scale scale);
    void setFullScreen(bool on);
    void setBackground(ProgramSettings::Background background);
    void setAlwaysOnTop(bool on);
    void setStripShown(bool shown);
    void copyPicture();
    void savePicture();
    // Writes the board's picture to `path` as PNG, whole or not at all; an empty text when it was
    // written, otherwise what went wrong.
    QString savePictureTo(const QString& path);
    // The default path offered for a saved picture.
    QString suggestedPicturePath() const;

  protected:
    // The board moved to another screen: a board that fits its screen is fitted to the new one.
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    // 停名表示器を表示 was ticked or cleared.
    void stripWindowRequested(bool shown);

  private:
    void buildMenu();
    void applyScale();
    void applyBackground();
    void applyAlwaysOnTop();
    void syncMenu();
    QScreen* fullScreenScreen() const;
    // Keeps one choice in the settings file, read afresh so that other groups stay as they are there.
    void keep(const std::function<void(ProgramSettings::Board&)>& change);

    Form1& m_board;
    QString m_iniPath;
    bool m_compositing;
    ProgramSettings::Board m_stored;
    ProgramSettings::Board m_current;
    bool m_keepFailedTold = false;
    std::function<Subject()> m_subject;
    std::function<QString(const QString&)> m_chooser;

    QMenu* m_menu = nullptr;
    QActionGroup* m_scaleGroup = nullptr;
    QActionGroup* m_backgroundGroup = nullptr;
    QAction* m_fullScreen = nullptr;
    QAction* m_leaveFullScreen = nullptr;
    QAction* m_onTop = nullptr;
    QAction* m_strip = nullptr;
};
