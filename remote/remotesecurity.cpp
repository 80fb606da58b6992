#include "remote/remotesecurity.h"

#include <QRandomGenerator>

namespace remote {

QString newPairingCode() {
    // bounded() draws without the bias of a plain modulo.
    const quint32 n = QRandomGenerator::system()->bounded(1000000u);
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

QString newToken() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray raw(reinterpret_cast<const char*>(words.data()), int(sizeof(words)));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? uchar(a[i]) : 0;
        const unsigned char y = i < b.size() ? uchar(b[i]) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

QString TokenStore::issue() {
    const QString token = newToken();
    m_tokens << token.toLatin1();
    if (m_tokens.size() > kKept) m_tokens.removeFirst();
    return token;
}

bool TokenStore::isValid(const QString& token) const {
    const QByteArray given = token.toUtf8();
    bool found = false;
    // Every token is compared, so the time does not tell which one came close.
    for (const QByteArray& t : m_tokens)
        found |= constantTimeEquals(t, given);
    return found;
}

RateLimit::RateLimit(int limit, qint64 windowMs) : m_limit(limit), m_windowMs(windowMs) {
    m_times.reserve(limit);
}

bool RateLimit::wouldTake(qint64 nowMs) const {
    return m_times.size() < m_limit || nowMs - m_times[m_next] >= m_windowMs;
}

bool RateLimit::take(qint64 nowMs) {
    if (m_times.size() < m_limit) {
        m_times << nowMs;
        return true;
    }
    // The oldest of the last `limit` taken: within the window, one more would make limit + 1.
    if (nowMs - m_times[m_next] < m_windowMs) return false;
    m_times[m_next] = nowMs;
    m_next = (m_next + 1) % m_limit;
    return true;
}

} // namespace remote
