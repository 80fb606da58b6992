#pragma once
// What keeps the remote console to the people in the room: the pairing code shown on the program's
// screen, the tokens handed to pages that typed it, and the limits on each connection. Plain code
// without sockets, so that tests drive it directly. Neither the code nor a token is ever written to disk
// or to a log: they live in this run's memory only.

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

namespace remote {

// Six digits from the system's random generator, made new for every start of the remote.
QString newPairingCode();

// 32 random bytes of the system's generator, base64url without padding.
QString newToken();

// Compares in time that depends only on the lengths, so that a guesser learns nothing from how soon a
// wrong code or token is turned down.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// The tokens this run has issued. A token of an earlier start, or of another program, is unknown here.
// The newest kKept are kept: a page that paired longer ago than that pairs again.
class TokenStore {
  public:
    static constexpr qsizetype kKept = 256;
    QString issue();
    bool isValid(const QString& token) const;
    qsizetype size() const { return m_tokens.size(); }

  private:
    QList<QByteArray> m_tokens;
};

// At most `limit` commands in any window of `windowMs`: a command is taken when fewer than `limit` were
// taken in the `windowMs` before it. Refused commands are not counted, so a page that pauses is served
// again at once.
class RateLimit {
  public:
    explicit RateLimit(int limit = 50, qint64 windowMs = 1000);
    bool take(qint64 nowMs);
    // Whether take(nowMs) would take one, without taking it.
    bool wouldTake(qint64 nowMs) const;

  private:
    QList<qint64> m_times; // the last `limit` taken, oldest first in ring order
    int m_limit;
    qint64 m_windowMs;
    int m_next = 0;
};

} // namespace remote
