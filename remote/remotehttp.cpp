/*
 * Reads an HTTP request head, decides which route it asks for and builds the bytes of an answer.
 * parseRequestHead starts from the first byte on every call and keeps nothing between calls, so
 * after Incomplete it can be called again with the longer buffer. routeOf accepts only a head
 * whose status is Complete; originMatches is a separate check that routeOf does not make.
 */
#include "remote/remotehttp.h"

#include <QList>
#include <cctype>
#include <cstring>

namespace remote {

namespace {

// Tests for the characters HTTP allows in methods and header names. The cast matters because
// isalnum is undefined for negative values, and the zero test because strchr also finds the
// string's terminating zero.
bool isToken(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (char c : s)
        if (!(std::isalnum(uchar(c)) || (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c)))) return false;
    return true;
}

} // namespace

RequestHead parseRequestHead(const QByteArray& bytes) {
    RequestHead head;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0) {
        head.status =
            bytes.size() > kMaxRequestHead ? RequestHead::Status::TooLarge : RequestHead::Status::Incomplete;
        return head;
    }
    // The blank line counts towards the limit, and a head that arrived whole in one read is held
    // to it too.
    if (end + 4 > kMaxRequestHead) {
        head.status = RequestHead::Status::TooLarge;
        return head;
    }
    head.headLength = end + 4;
    // Set in advance, so each early return below reports Bad; the fields may be partly filled by
    // then.
    head.status = RequestHead::Status::Bad;
    // Every line with its CR LF; a bare LF inside the head is not HTTP and is refused.
    QList<QByteArray> lines = bytes.left(end + 2).split('\n');
    // The text ends in a line feed, so split leaves an empty last element, which is not a line.
    lines.removeLast();
    for (const QByteArray& line : lines)
        if (!line.endsWith('\r')) return head;
    QByteArray first = lines.first();
    first.chop(1);
    const QList<QByteArray> request = first.split(' ');
    // Two spaces in a row make an extra empty part, so the request line must have single spaces
    // and exactly three parts.
    if (request.size() != 3 || !isToken(request[0]) || !request[2].startsWith("HTTP/1.")) return head;
    head.method = request[0];
    head.target = request[1];
    head.version = request[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon or with an empty name. The token test also refuses a
        // space before the colon and a continuation line that starts with a space.
        if (colon <= 0 || !isToken(line.left(colon))) return head;
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A header that would steer the answer given twice is refused rather than guessed at.
        auto once = [&](QByteArray& field) {
            // Null means "not seen yet". An empty value is therefore stored as a non-null empty
            // array, so that a second header of that name is still noticed.
            if (!field.isNull()) return false;
            field = value.isNull() ? QByteArray("") : value;
            return true;
        };
        bool ok = true;
        if (name == "host")
            ok = once(head.host);
        else if (name == "origin")
            ok = once(head.origin);
        else if (name == "upgrade")
            ok = once(head.upgrade);
        else if (name == "connection")
            ok = once(head.connection);
        else if (name == "sec-websocket-key")
            ok = once(head.key);
        if (!ok) return head;
    }
    head.status = RequestHead::Status::Complete;
    return head;
}

// Another method on "/" gives MethodNotAllowed, but "/ws" without GET or without the websocket
// upgrade is simply NotFound.
Route routeOf(const RequestHead& head) {
    if (head.status != RequestHead::Status::Complete || head.host.isEmpty()) return Route::BadRequest;
    // The target is compared as sent: an escaped or dotted form of "/" is another path, and so a 404.
    if (head.target == "/") return head.method == "GET" ? Route::Page : Route::MethodNotAllowed;
    if (head.target == "/ws" && head.method == "GET" && head.upgrade.toLower() == "websocket")
        return Route::WebSocket;
    return Route::NotFound;
}

// The whole string has to agree, port included, so an https origin or the literal "null" does not
// match.
bool originMatches(const QByteArray& origin, const QByteArray& host) {
    if (origin.isEmpty() || host.isEmpty()) return false;
    return origin.compare(QByteArray("http://") + host, Qt::CaseInsensitive) == 0;
}

// A status not listed keeps its number but gets the reason "Not Found". Content-Length counts
// bytes, not characters, so `body` must already be encoded as UTF-8.
QByteArray httpResponse(int status, const QByteArray& body, bool page) {
    const char* reason = "Not Found";
    switch (status) {
    case 200:
        reason = "OK";
        break;
    case 400:
        reason = "Bad Request";
        break;
    case 405:
        reason = "Method Not Allowed";
        break;
    case 431:
        reason = "Request Header Fields Too Large";
        break;
    case 503:
        reason = "Service Unavailable";
        break;
    default:
        break;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += page ? "Content-Type: text/html; charset=utf-8\r\n"
                  "Content-Security-Policy: default-src 'self'; style-src 'unsafe-inline'; "
                  "script-src 'unsafe-inline'; connect-src 'self' ws: wss:\r\n"
                : "Content-Type: text/plain; charset=utf-8\r\n";
    out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    if (status == 405) out += "Allow: GET\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return out + body;
}

} // namespace remote
