#pragma once
// The little HTTP the remote console speaks: one request head read from a connection, and what to do
// with it. Only "/" (the page) and "/ws" (the WebSocket) exist; nothing of a request ever names a file.

#include <QByteArray>
#include <QString>

namespace remote {

// The longest request head taken; a longer one is refused without being read further.
constexpr qsizetype kMaxRequestHead = 8192;

struct RequestHead {
    enum class Status { Incomplete, Complete, Bad, TooLarge };
    Status status = Status::Incomplete;
    QByteArray method, target;
    QByteArray host, origin, upgrade, connection, key, version;
    qsizetype headLength = 0; // bytes up to and including the blank line
};

// Reads the request head at the start of `bytes` (what the connection has received so far).
RequestHead parseRequestHead(const QByteArray& bytes);

enum class Route { Page, WebSocket, NotFound, MethodNotAllowed, BadRequest };
Route routeOf(const RequestHead& head);

// True when `origin` is the page's own: "http://" followed by the Host header, compared without regard
// to case. An empty origin or host never matches.
bool originMatches(const QByteArray& origin, const QByteArray& host);

// A whole response with no body beyond `body`: status line, the headers every answer carries, and the
// page's own headers when `page` is set.
QByteArray httpResponse(int status, const QByteArray& body, bool page);

} // namespace remote
