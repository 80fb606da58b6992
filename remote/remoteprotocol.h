#pragma once
// The remote console's protocol, between the program and the page it serves to a phone or tablet.
//
// One port serves HTTP and the WebSocket:
// - `GET /` gives the embedded page (`text/html; charset=utf-8`, `Cache-Control: no-store`,
//   `Content-Security-Policy: default-src 'self'; style-src 'unsafe-inline'; script-src 'unsafe-inline';
//   connect-src 'self' ws: wss:`, `X-Content-Type-Options: nosniff`). `GET /ws` with an Upgrade header
//   opens the WebSocket. Every other path answers 404, another method on `/` 405. No file of the disk is
//   ever served.
// - The page opens `(location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws'`. A
//   WebSocket is accepted only when its `Origin` header is `http://` + the Host header (the page's own
//   origin); any other or a missing Origin is closed with code 1008 before a message is read.
//
// Messages are text frames, one JSON object each, UTF-8, at most 4096 bytes.
//
// Page → program:
//   {"type":"pair","code":"123456"}         the 6-digit code shown in the window "リモート操作盤"
//   {"type":"resume","token":"T"}           a page paired before reconnects with its token
//   {"type":"press","key":"Route","id":7}   presses a console button; `id` optional, 0..2^31-1
// `key` is an action name as the key map spells it: Digit0..Digit9, Route (系統), Section (区間),
// Reset (リセット), DataForward (データ送り), DataBack (データ戻し), TapeNext (送り), TapeBack (戻し),
// TapeStop (■), BacklightOff (OFF), BacklightOn1 (ON1), BacklightOn2 (ON2), LateNight (深夜料金),
// DisplayClear (表示消去). The ticket preview's ">>" is not offered remotely.
//
// Program → page:
//   {"type":"paired","token":"T"}           after a right code or a valid resume; a state follows at once
//   {"type":"ack","id":7,"key":"Route","accepted":true}
//                                           after each press; false: the button takes no click now and
//                                           nothing was done; `id` only when the press had one
//   {"type":"state",...}                    after pairing and whenever anything in it changes, to every
//                                           paired page, at most one per turn of the event loop and one
//                                           per 16 ms (a burst of changes: its last state always goes)
//   {"type":"error","error":CODE,"message":"日本語の説明"}   a message refused; nothing was done
//
// The token is 32 random bytes of the system's generator, base64url without padding (43 characters),
// valid only for the run of the program that issued it.
//
// A state holds every field, every time:
//   route "123" (as the console shows it, "" none), section "5", entry "系統" | "区間" | "" (where the
//   digits go now), stop and next (the current and the next stop's names, "" none), tape (the
//   announcement entry selected or being spoken, "" none), playing (an announcement is being played),
//   backlight "off" | "on1" | "on2", lateNight (深夜料金 lit), enabled {"Digit0":true, …} (one entry per
//   key above: would that button take a click now).
//
// Error codes: pairing (a wrong or missing code), token (an unknown token, one of an earlier start),
// unpaired (a press before pairing), malformed (not a JSON object, a wrong field type, an unknown type, an
// extra field), unknown-key, too-large (over 4096 bytes), binary (a binary frame), rate (more than 50
// commands in a second on this connection), busy (over 20 connections: sent, then closed). After five
// wrong codes on one connection the program closes it (1008). Wrong codes are also counted over all
// connections together: beyond ten in a minute every pairing, the right code too, is answered "pairing"
// until the minute has passed. A frame or message over 64 KiB is not read: the connection is closed
// (1009). A page that leaves more than 256 KiB unread is cut off.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace remote {

constexpr qsizetype kMaxMessageBytes = 4096;
constexpr int kMaxConnections = 20;
constexpr int kMaxCommandsPerSecond = 50;
constexpr int kMaxWrongCodes = 5;
constexpr int kCodeDigits = 6;
constexpr int kTokenBytes = 32;

// The keys offered remotely, in the order the state lists them.
const QStringList& keyNames();
bool isKeyName(const QString& name);

enum class Error { None, Pairing, Token, Unpaired, Malformed, UnknownKey, TooLarge, Binary, Rate, Busy };
// The code on the wire ("pairing", "unknown-key", …) and the message shown to the user.
QString errorCode(Error error);
QString errorMessage(Error error);

struct Message {
    enum class Type { Pair, Resume, Press };
    Type type = Type::Press;
    QString code;              // pair
    QString token;             // resume
    QString key;               // press
    std::optional<int32_t> id; // press
};

struct Parsed {
    Error error = Error::None;
    Message message;
};

// Checks one text frame strictly: the size, JSON syntax, an object with a known type and exactly the keys
// of that type, each of its type. A press's key is checked against keyNames() (unknown-key); a pairing
// code's value is not judged here, so that a wrong code counts as a wrong code.
Parsed parseMessage(const QByteArray& utf8);

// The messages the program sends, as compact JSON.
QByteArray pairedMessage(const QString& token);
QByteArray ackMessage(const QString& key, std::optional<int32_t> id, bool accepted);
QByteArray errorReply(Error error);

// What the page shows, read from the console at the moment of sending.
struct State {
    QString route, section, entry, stop, next, tape;
    bool playing = false;
    QString backlight = QStringLiteral("off");
    bool lateNight = false;
    QList<bool> enabled; // in the order of keyNames()
    friend bool operator==(const State&, const State&) = default;
};
QByteArray stateMessage(const State& state);

} // namespace remote
