#pragma once
// The program's own choices beyond the settings file: how the board is presented (scale, full screen,
// capture background, always on top, the visible stop-name strip) and the remote console. They live in
// fareboard.ini in the user's configuration folder (platform::programIniPath), one group per feature,
// and never in the settings file, which stays as every other copy of the program reads it. A missing
// file, group or key gives the default; a value that cannot be used gives the default too and is named
// in `problems`, so a hand-edited file never stops the program.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct ProgramSettings {
    // Board scales offered; Fit fills the board's screen with the proportions kept.
    enum class Scale { x1, x1_5, x2, x3, x4, Fit };
    // What shows outside the board's rounded shape and around a full-screen board.
    enum class Background { Black, Green, Blue, Magenta, Transparent };

    struct Board {
        Scale scale = Scale::x1;
        int screen = -1; // the screen for full screen, 0-based; -1: the screen the board is on
        bool fullScreen = false;
        Background background = Background::Black;
        bool alwaysOnTop = false;
        bool showStrip = false; // the separate stop-name strip window
        // Where the strip window was last, its frame's top-left corner on the desktop; none: the window
        // system places it.
        std::optional<QPoint> stripPlace;
        friend bool operator==(const Board&, const Board&) = default;
    };
    struct Remote {
        bool enabled = false;
        QString address = QStringLiteral("127.0.0.1");
        uint16_t port = kDefaultRemotePort;
        friend bool operator==(const Remote&, const Remote&) = default;
    };
    static constexpr uint16_t kDefaultRemotePort = 8731;

    Board board;
    Remote remote;
    friend bool operator==(const ProgramSettings&, const ProgramSettings&) = default;

    // The names a user reads and types (the INI and the command line): "1", "1.5", "2", "3", "4", "fit";
    // "black", "green", "blue", "magenta", "transparent".
    static QString scaleName(Scale scale);
    static bool scaleFromName(const QString& name, Scale* scale);
    static QString backgroundName(Background background);
    static bool backgroundFromName(const QString& name, Background* background);
    // The factor of a fixed scale; 0 for Fit.
    static double scaleFactor(Scale scale);
    // The colour of a background as 0xRRGGBB (Transparent: black, its fallback).
    static uint32_t backgroundRgb(Background background);

    static ProgramSettings load(const QString& path, QStringList* problems = nullptr);
    // Writes every key of both groups; keys of other groups in the file stay. False when the file
    // could not be written.
    bool save(const QString& path) const;
};
