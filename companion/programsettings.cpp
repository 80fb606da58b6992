/*
 * Reads a ProgramSettings value from an INI file and writes it back, and translates scales and
 * backgrounds to names, factors and colours. Loading begins with the defaults and changes a field
 * only when its text passes a check, so one bad entry does not spoil the rest of the file; its key
 * and text go to the caller's list. Saving takes names from the same tables that loading searches,
 * so a saved scale or background reads back as the same choice.
 */
#include "companion/programsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <array>
#include <utility>

namespace {

// Serves both directions, so a new scale needs a row here as well as a case in scaleFactor.
// Without the row nameIn finds nothing, save writes an empty name, and the next load rejects it.
// Names must be in lower case, because valueIn lowers the typed text but not the table's.
constexpr std::array kScales{
    std::pair{ProgramSettings::Scale::x1, "1"}, std::pair{ProgramSettings::Scale::x1_5, "1.5"},
    std::pair{ProgramSettings::Scale::x2, "2"}, std::pair{ProgramSettings::Scale::x3, "3"},
    std::pair{ProgramSettings::Scale::x4, "4"}, std::pair{ProgramSettings::Scale::Fit, "fit"},
};
constexpr std::array kBackgrounds{
    std::pair{ProgramSettings::Background::Black, "black"},
    std::pair{ProgramSettings::Background::Green, "green"},
    std::pair{ProgramSettings::Background::Blue, "blue"},
    std::pair{ProgramSettings::Background::Magenta, "magenta"},
    std::pair{ProgramSettings::Background::Transparent, "transparent"},
};

template <typename Table, typename Value> QString nameIn(const Table& table, Value value) {
    for (const auto& [v, name] : table)
        if (v == value) return QString::fromLatin1(name);
    return {};
}

// Writes to `value` only on a match, which lets load pass the field itself and keep its default
// after a failure. Spaces at the ends and capitals do not matter: " FIT " finds "fit".
template <typename Table, typename Value>
bool valueIn(const Table& table, const QString& name, Value* value) {
    const QString wanted = name.trimmed().toLower();
    for (const auto& [v, n] : table)
        if (wanted == QLatin1String(n)) {
            *value = v;
            return true;
        }
    return false;
}

// A boolean as QSettings writes it ("true"/"false"), or 0/1 typed by hand.
bool readBool(const QSettings& ini, const QString& key, bool fallback, QStringList* problems) {
    // An absent key is normal, as in a file from before the setting was written, and is not
    // reported.
    if (!ini.contains(key)) return fallback;
    const QString text = ini.value(key).toString().trimmed().toLower();
    if (text == u"true" || text == u"1") return true;
    if (text == u"false" || text == u"0") return false;
    // Reports the text as compared, trimmed and in lower case: "Yes" appears as "yes".
    if (problems) *problems << QStringLiteral("%1: %2").arg(key, text);
    return fallback;
}

// A window's place as two keys in desktop pixels: both or none. Desktops of several screens reach into
// negative coordinates; anything beyond kPlaceLimit is a hand-edit, not a place.
std::optional<QPoint> readPlace(const QSettings& ini, const QString& xKey, const QString& yKey,
                                QStringList* problems) {
    constexpr int kPlaceLimit = 100000;
    // Only when both keys are absent is there silently no place. With one of them missing, the
    // loop reads it as empty text, which is no number: StripLeft=-1200 alone reports StripTop and
    // gives no place.
    if (!ini.contains(xKey) && !ini.contains(yKey)) return std::nullopt;
    int v[2] = {0, 0};
    const QString keys[2] = {xKey, yKey};
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        v[i] = ini.value(keys[i]).toString().trimmed().toInt(&ok);
        if (!ok || v[i] < -kPlaceLimit || v[i] > kPlaceLimit) {
            if (problems) *problems << QStringLiteral("%1: %2").arg(keys[i], ini.value(keys[i]).toString());
            // One bad coordinate drops the pair, and the second key is not looked at once the
            // first has failed.
            return std::nullopt;
        }
    }
    return QPoint(v[0], v[1]);
}

} // namespace

QString ProgramSettings::scaleName(Scale scale) {
    return nameIn(kScales, scale);
}

bool ProgramSettings::scaleFromName(const QString& name, Scale* scale) {
    return valueIn(kScales, name, scale);
}

QString ProgramSettings::backgroundName(Background background) {
    return nameIn(kBackgrounds, background);
}

bool ProgramSettings::backgroundFromName(const QString& name, Background* background) {
    return valueIn(kBackgrounds, name, background);
}

double ProgramSettings::scaleFactor(Scale scale) {
    switch (scale) {
    case Scale::x1:
        return 1.0;
    case Scale::x1_5:
        return 1.5;
    case Scale::x2:
        return 2.0;
    case Scale::x3:
        return 3.0;
    case Scale::x4:
        return 4.0;
    case Scale::Fit:
        return 0.0;
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn when a new scale lacks its case.
    return 1.0;
}

uint32_t ProgramSettings::backgroundRgb(Background background) {
    switch (background) {
    case Background::Green:
        return 0x00FF00;
    case Background::Blue:
        return 0x0000FF;
    case Background::Magenta:
        return 0xFF00FF;
    case Background::Black:
    // Both give the same colour, so a caller that must tell them apart has to look at the
    // enumerator, not at the result.
    case Background::Transparent:
        return 0x000000;
    }
    return 0x000000;
}

ProgramSettings ProgramSettings::load(const QString& path, QStringList* problems) {
    ProgramSettings s;
    if (!QFileInfo::exists(path)) return s;
    const QSettings ini(path, QSettings::IniFormat);
    const auto bad = [&](const QString& key) {
        if (problems) *problems << QStringLiteral("%1: %2").arg(key, ini.value(key).toString());
    };

    // The contains test comes first so that an absent key is not taken for an unusable name.
    if (ini.contains(QStringLiteral("Board/Scale")) &&
        !scaleFromName(ini.value(QStringLiteral("Board/Scale")).toString(), &s.board.scale))
        bad(QStringLiteral("Board/Scale"));
    if (ini.contains(QStringLiteral("Board/Screen"))) {
        bool ok = false;
        const int screen = ini.value(QStringLiteral("Board/Screen")).toString().toInt(&ok);
        // Accepts -1 and 0 to 63; -2 and 64 are reported. Whether such a screen is connected is
        // not checked here, so the number may name none.
        if (ok && screen >= -1 && screen < 64)
            s.board.screen = screen;
        else
            bad(QStringLiteral("Board/Screen"));
    }
    s.board.fullScreen = readBool(ini, QStringLiteral("Board/FullScreen"), s.board.fullScreen, problems);
    if (ini.contains(QStringLiteral("Board/Background")) &&
        !backgroundFromName(ini.value(QStringLiteral("Board/Background")).toString(), &s.board.background))
        bad(QStringLiteral("Board/Background"));
    s.board.alwaysOnTop = readBool(ini, QStringLiteral("Board/AlwaysOnTop"), s.board.alwaysOnTop, problems);
    s.board.showStrip = readBool(ini, QStringLiteral("Board/ShowStrip"), s.board.showStrip, problems);
    s.board.stripPlace =
        readPlace(ini, QStringLiteral("Board/StripLeft"), QStringLiteral("Board/StripTop"), problems);

    s.remote.enabled = readBool(ini, QStringLiteral("Remote/Enabled"), s.remote.enabled, problems);
    if (ini.contains(QStringLiteral("Remote/Address"))) {
        const QString address = ini.value(QStringLiteral("Remote/Address")).toString().trimmed();
        // Only emptiness is checked; whether the text is a usable address is left to whoever opens
        // it.
        if (!address.isEmpty())
            s.remote.address = address;
        else
            bad(QStringLiteral("Remote/Address"));
    }
    if (ini.contains(QStringLiteral("Remote/Port"))) {
        bool ok = false;
        const uint port = ini.value(QStringLiteral("Remote/Port")).toString().toUInt(&ok);
        // The range is checked before the cast to 16 bits, which would turn 65536 into 0. A
        // negative number already fails in toUInt.
        if (ok && port >= 1 && port <= 65535)
            s.remote.port = uint16_t(port);
        else
            bad(QStringLiteral("Remote/Port"));
    }
    return s;
}

bool ProgramSettings::save(const QString& path) const {
    // On a first save the configuration folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Board/Scale"), scaleName(board.scale));
    ini.setValue(QStringLiteral("Board/Screen"), board.screen);
    ini.setValue(QStringLiteral("Board/FullScreen"), board.fullScreen);
    ini.setValue(QStringLiteral("Board/Background"), backgroundName(board.background));
    ini.setValue(QStringLiteral("Board/AlwaysOnTop"), board.alwaysOnTop);
    ini.setValue(QStringLiteral("Board/ShowStrip"), board.showStrip);
    if (board.stripPlace) {
        ini.setValue(QStringLiteral("Board/StripLeft"), board.stripPlace->x());
        ini.setValue(QStringLiteral("Board/StripTop"), board.stripPlace->y());
    } else {
        // Without the removal, a place from an earlier save would stay in the file and come back
        // at the next load.
        ini.remove(QStringLiteral("Board/StripLeft"));
        ini.remove(QStringLiteral("Board/StripTop"));
    }
    ini.setValue(QStringLiteral("Remote/Enabled"), remote.enabled);
    ini.setValue(QStringLiteral("Remote/Address"), remote.address);
    ini.setValue(QStringLiteral("Remote/Port"), int(remote.port));
    // setValue only changes the values in memory. The write must happen here, before status() is
    // asked, or a failure would surface only in the destructor, too late to return.
    ini.sync();
    return ini.status() == QSettings::NoError;
}
