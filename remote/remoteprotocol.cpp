/*
 * Translates between the JSON text exchanged with the page and the program's own structures.
 * parseMessage takes a message of type pair, resume or press and yields either a filled Message or
 * an Error, while the functions after it build the replies. It checks form only: whether a code or
 * token is the right one is not decided here. keyNames ties both directions together, as the list
 * of keys a press may name and as the order in which State's enabled flags are read.
 */
#include "remote/remoteprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <cmath>

namespace remote {

// The order is part of the contract: entry i here belongs to entry i of State::enabled. A key
// inserted in the middle shifts the flags of those after it unless the code that fills them
// changes too.
const QStringList& keyNames() {
    static const QStringList names = {
        QStringLiteral("Digit0"),       QStringLiteral("Digit1"),       QStringLiteral("Digit2"),
        QStringLiteral("Digit3"),       QStringLiteral("Digit4"),       QStringLiteral("Digit5"),
        QStringLiteral("Digit6"),       QStringLiteral("Digit7"),       QStringLiteral("Digit8"),
        QStringLiteral("Digit9"),       QStringLiteral("Route"),        QStringLiteral("Section"),
        QStringLiteral("Reset"),        QStringLiteral("DataForward"),  QStringLiteral("DataBack"),
        QStringLiteral("TapeNext"),     QStringLiteral("TapeBack"),     QStringLiteral("TapeStop"),
        QStringLiteral("BacklightOff"), QStringLiteral("BacklightOn1"), QStringLiteral("BacklightOn2"),
        QStringLiteral("LateNight"),    QStringLiteral("DisplayClear"),
    };
    return names;
}

// The match is exact and case-sensitive, so "digit0" is not a key.
bool isKeyName(const QString& name) {
    return keyNames().contains(name);
}

QString errorCode(Error error) {
    // Without a default case the compiler can warn when a new Error has no code here; the return
    // after the switch covers values outside the enumeration.
    switch (error) {
    case Error::None:
        return {};
    case Error::Pairing:
        return QStringLiteral("pairing");
    case Error::Token:
        return QStringLiteral("token");
    case Error::Unpaired:
        return QStringLiteral("unpaired");
    case Error::Malformed:
        return QStringLiteral("malformed");
    case Error::UnknownKey:
        return QStringLiteral("unknown-key");
    case Error::TooLarge:
        return QStringLiteral("too-large");
    case Error::Binary:
        return QStringLiteral("binary");
    case Error::Rate:
        return QStringLiteral("rate");
    case Error::Busy:
        return QStringLiteral("busy");
    }
    return {};
}

// The wording a person reads, sent by errorReply next to the short code from errorCode. A new
// Error needs an entry in both.
QString errorMessage(Error error) {
    switch (error) {
    case Error::None:
        return {};
    case Error::Pairing:
        return QStringLiteral(
            "接続番号が違います。本体の「リモート操作盤」に出ている6桁の番号を入れてください。");
    case Error::Token:
        return QStringLiteral("この接続は使えなくなりました。接続番号を入れ直してください。");
    case Error::Unpaired:
        return QStringLiteral("まだ接続番号を入れていません。");
    case Error::Malformed:
        return QStringLiteral("読めない指示です。");
    case Error::UnknownKey:
        return QStringLiteral("そのボタンはありません。");
    case Error::TooLarge:
        return QStringLiteral("指示が長すぎます。");
    case Error::Binary:
        return QStringLiteral("文字でない指示は受け付けません。");
    case Error::Rate:
        return QStringLiteral("押す速さが速すぎます。少し待ってください。");
    case Error::Busy:
        return QStringLiteral("接続が多すぎます。ほかの画面を閉じてからつなぎ直してください。");
    }
    return {};
}

namespace {

// True when every required key is present and nothing beyond the two lists is. Every listed key
// found is counted, so a stranger makes the object larger than the count: "type", "key" and "x"
// against "type" and "key" gives 2 against 3, and false.
bool hasExactlyKeys(const QJsonObject& object, std::initializer_list<QLatin1StringView> required,
                    std::initializer_list<QLatin1StringView> optional = {}) {
    qsizetype found = 0;
    for (QLatin1StringView key : required) {
        if (!object.contains(key)) return false;
        ++found;
    }
    for (QLatin1StringView key : optional)
        if (object.contains(key)) ++found;
    return found == object.size();
}

// Starts from a fresh Parsed, so fields already read from a refused message do not reach the
// caller.
Parsed fail(Error error) {
    Parsed p;
    p.error = error;
    return p;
}

} // namespace

Parsed parseMessage(const QByteArray& utf8) {
    // The limit is in bytes and is tested before the JSON parser does any work.
    if (utf8.size() > kMaxMessageBytes) return fail(Error::TooLarge);
    QJsonParseError problem;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &problem);
    if (problem.error != QJsonParseError::NoError || !doc.isObject()) return fail(Error::Malformed);
    const QJsonObject object = doc.object();
    const QJsonValue type = object.value(QLatin1StringView("type"));
    if (!type.isString()) return fail(Error::Malformed);

    Parsed p;
    const QString name = type.toString();
    if (name == QLatin1StringView("pair")) {
        p.message.type = Message::Type::Pair;
        // A pairing message without its code is a wrong code, counted as one.
        if (!hasExactlyKeys(object, {}, {QLatin1StringView("type"), QLatin1StringView("code")}))
            return fail(Error::Malformed);
        const QJsonValue code = object.value(QLatin1StringView("code"));
        // A missing code gives Pairing, but a code that is present as null or a number gives
        // Malformed.
        if (code.isUndefined()) return fail(Error::Pairing);
        if (!code.isString()) return fail(Error::Malformed);
        p.message.code = code.toString();
        return p;
    }
    if (name == QLatin1StringView("resume")) {
        p.message.type = Message::Type::Resume;
        if (!hasExactlyKeys(object, {QLatin1StringView("type"), QLatin1StringView("token")}))
            return fail(Error::Malformed);
        const QJsonValue token = object.value(QLatin1StringView("token"));
        if (!token.isString()) return fail(Error::Malformed);
        p.message.token = token.toString();
        return p;
    }
    if (name == QLatin1StringView("press")) {
        p.message.type = Message::Type::Press;
        if (!hasExactlyKeys(object, {QLatin1StringView("type"), QLatin1StringView("key")},
                            {QLatin1StringView("id")}))
            return fail(Error::Malformed);
        const QJsonValue key = object.value(QLatin1StringView("key"));
        if (!key.isString()) return fail(Error::Malformed);
        if (object.contains(QLatin1StringView("id"))) {
            const QJsonValue id = object.value(QLatin1StringView("id"));
            if (!id.isDouble()) return fail(Error::Malformed);
            const double v = id.toDouble();
            // JSON numbers arrive as doubles, so range and wholeness are tested before the cast,
            // which is undefined for values int32_t cannot hold. 7 passes; -1, 7.5 and 2147483648
            // are Malformed.
            if (!(v >= 0 && v <= 2147483647.0) || std::floor(v) != v) return fail(Error::Malformed);
            p.message.id = int32_t(v);
        }
        // Tested last, so a press with both a bad id and an unknown key is reported as Malformed.
        if (!isKeyName(key.toString())) return fail(Error::UnknownKey);
        p.message.key = key.toString();
        return p;
    }
    return fail(Error::Malformed);
}

namespace {
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

QByteArray pairedMessage(const QString& token) {
    return compact({{QStringLiteral("type"), QStringLiteral("paired")}, {QStringLiteral("token"), token}});
}

QByteArray ackMessage(const QString& key, std::optional<int32_t> id, bool accepted) {
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("ack")},
                  {QStringLiteral("key"), key},
                  {QStringLiteral("accepted"), accepted}};
    // The id is sent back only if the press carried one; otherwise the field is absent, not null.
    if (id) o.insert(QStringLiteral("id"), *id);
    return compact(o);
}

QByteArray errorReply(Error error) {
    return compact({{QStringLiteral("type"), QStringLiteral("error")},
                    {QStringLiteral("error"), errorCode(error)},
                    {QStringLiteral("message"), errorMessage(error)}});
}

// Every key gets an entry in "enabled", even if state.enabled is shorter than the key list: with 3
// flags, Digit0 to Digit2 take theirs and the other 20 keys are sent as false. Surplus flags are
// ignored.
QByteArray stateMessage(const State& state) {
    QJsonObject enabled;
    const QStringList& keys = keyNames();
    for (qsizetype i = 0; i < keys.size(); ++i)
        enabled.insert(keys[i], i < state.enabled.size() && state.enabled[i]);
    return compact({{QStringLiteral("type"), QStringLiteral("state")},
                    {QStringLiteral("route"), state.route},
                    {QStringLiteral("section"), state.section},
                    {QStringLiteral("entry"), state.entry},
                    {QStringLiteral("stop"), state.stop},
                    {QStringLiteral("next"), state.next},
                    {QStringLiteral("tape"), state.tape},
                    {QStringLiteral("playing"), state.playing},
                    {QStringLiteral("backlight"), state.backlight},
                    {QStringLiteral("lateNight"), state.lateNight},
                    {QStringLiteral("enabled"), enabled}});
}

} // namespace remote
