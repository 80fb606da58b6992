// The remote console's rules without a socket: which messages are taken and which are refused with what,
// the pairing code and tokens, the rate limit, the HTTP paths and the origin check.
#include "remote/remotehttp.h"
#include "remote/remoteprotocol.h"
#include "remote/remotesecurity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using remote::Error;

// Error travels through the test table as a column, which stores its values as QVariant, so the
// type is declared to the meta-object system. messages_data() fills that column and messages()
// fetches it back, once for each row.
Q_DECLARE_METATYPE(remote::Error)

class RemoteRulesTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row is one raw message with the error it must give. The key column stays empty for
    // pair, resume and refused messages, and messages() then leaves the parsed key unchecked.
    void messages_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<remote::Error>("error");
        QTest::addColumn<QString>("key"); // a press's key when taken
        QTest::newRow("pair") << QByteArray(R"({"type":"pair","code":"123456"})") << Error::None << "";
        QTest::newRow("resume") << QByteArray(R"({"type":"resume","token":"abc"})") << Error::None << "";
        QTest::newRow("press") << QByteArray(R"({"type":"press","key":"Route"})") << Error::None << "Route";
        // 2147483647 is the largest 32-bit signed integer and the highest id taken here; "id too
        // large" below is one more. The fields also stand in another order than in "press", which
        // must not matter.
        QTest::newRow("press with id") << QByteArray(R"({"id":2147483647,"key":"DataBack","type":"press"})")
                                       << Error::None << "DataBack";
        // A missing code counts as a failed pairing, while a code of the wrong JSON type and a
        // resume without its token are Malformed. A client sees different errors, so keep these
        // cases apart.
        QTest::newRow("pair without code") << QByteArray(R"({"type":"pair"})") << Error::Pairing << "";
        QTest::newRow("code as number")
            << QByteArray(R"({"type":"pair","code":123456})") << Error::Malformed << "";
        QTest::newRow("extra field") << QByteArray(R"({"type":"press","key":"Route","x":1})")
                                     << Error::Malformed << "";
        QTest::newRow("resume without token") << QByteArray(R"({"type":"resume"})") << Error::Malformed << "";
        QTest::newRow("unknown type") << QByteArray(R"({"type":"quit"})") << Error::Malformed << "";
        QTest::newRow("type not a string") << QByteArray(R"({"type":1})") << Error::Malformed << "";
        QTest::newRow("no type") << QByteArray(R"({"key":"Route"})") << Error::Malformed << "";
        QTest::newRow("array") << QByteArray(R"([{"type":"press","key":"Route"}])") << Error::Malformed << "";
        QTest::newRow("not JSON") << QByteArray("press Route") << Error::Malformed << "";
        QTest::newRow("two objects") << QByteArray(R"({"type":"pair","code":"1"}{})") << Error::Malformed
                                     << "";
        // An ordinary literal instead of a raw one, because \xff has to become the byte 0xFF,
        // which can never occur in valid UTF-8.
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"type\":\"press\",\"key\":\"\xff\"}") << Error::Malformed << "";
        QTest::newRow("negative id") << QByteArray(R"({"type":"press","key":"Route","id":-1})")
                                     << Error::Malformed << "";
        QTest::newRow("id too large")
            << QByteArray(R"({"type":"press","key":"Route","id":2147483648})") << Error::Malformed << "";
        QTest::newRow("fractional id")
            << QByteArray(R"({"type":"press","key":"Route","id":1.5})") << Error::Malformed << "";
        QTest::newRow("id as text") << QByteArray(R"({"type":"press","key":"Route","id":"7"})")
                                    << Error::Malformed << "";
        QTest::newRow("key not a string")
            << QByteArray(R"({"type":"press","key":7})") << Error::Malformed << "";
        // From here the messages are well formed and just the key's name is refused, so the answer
        // is UnknownKey and not Malformed. Names are matched with their case: "Route" is taken,
        // "route" is not.
        QTest::newRow("unknown key") << QByteArray(R"({"type":"press","key":"Quit"})") << Error::UnknownKey
                                     << "";
        QTest::newRow("preview not offered")
            << QByteArray(R"({"type":"press","key":"Preview"})") << Error::UnknownKey << "";
        QTest::newRow("key in other case")
            << QByteArray(R"({"type":"press","key":"route"})") << Error::UnknownKey << "";
        // The closing brace is left off so that padding can go before it. Spaces there are legal
        // JSON, so the two rows differ in length alone. The head is 29 bytes, so with a limit of
        // 4096 the pad is 4096 - 29 - 1 = 4066 spaces, and the brace brings the message exactly to
        // the limit.
        const QByteArray head = R"({"type":"press","key":"Route")";
        const QByteArray pad(remote::kMaxMessageBytes - head.size() - 1, ' ');
        QTest::newRow("4096 bytes") << head + pad + "}" << Error::None << "Route";
        // One more space makes it one byte too long. It is still valid JSON, so nothing but the
        // size can be the reason for refusing it.
        QTest::newRow("4097 bytes") << head + pad + " }" << Error::TooLarge << "";
    }
    void messages() {
        QFETCH(QByteArray, text);
        QFETCH(remote::Error, error);
        QFETCH(QString, key);
        const remote::Parsed p = remote::parseMessage(text);
        // What is compared is the result of errorCode(), so two errors sharing one code would
        // count as equal here.
        QCOMPARE(remote::errorCode(p.error), remote::errorCode(error));
        if (!key.isEmpty()) QCOMPARE(p.message.key, key);
    }

    // The replies are parsed again before they are compared, so the order of fields and the
    // spacing are free to change.
    void repliesAreTheProtocolsJson() {
        const auto ack = QJsonDocument::fromJson(remote::ackMessage("Route", 7, true)).object();
        // The whole object is compared, so an added field fails the test just as a missing one
        // does.
        QCOMPARE(ack, QJsonObject({{"type", "ack"}, {"id", 7}, {"key", "Route"}, {"accepted", true}}));
        // Without an id the field must be left out altogether; a null or a 0 would still be found
        // by contains().
        QVERIFY(!QJsonDocument::fromJson(remote::ackMessage("Route", {}, false)).object().contains("id"));
        const auto error = QJsonDocument::fromJson(remote::errorReply(Error::UnknownKey)).object();
        QCOMPARE(error.value("error").toString(), QStringLiteral("unknown-key"));
        QVERIFY(!error.value("message").toString().isEmpty());
        remote::State state;
        state.enabled = QList<bool>(remote::keyNames().size(), true);
        const auto s = QJsonDocument::fromJson(remote::stateMessage(state)).object();
        for (const char* field : {"route", "section", "entry", "stop", "next", "tape", "playing", "backlight",
                                  "lateNight", "enabled"})
            QVERIFY2(s.contains(field), field);
        // The enabled flags go out as an object, whose names are unique. Two keys with the same
        // name would fall together and make it smaller than the list.
        QCOMPARE(s.value("enabled").toObject().size(), remote::keyNames().size());
    }

    // Six digits, leading zeros kept, from the system generator: a thousand draws are never all alike and
    // every digit shows up in every place.
    void pairingCodes() {
        QSet<QString> codes;
        std::array<QSet<QChar>, 6> seen;
        for (int i = 0; i < 1000; ++i) {
            const QString c = remote::newPairingCode();
            QCOMPARE(c.size(), 6);
            for (int d = 0; d < 6; ++d) {
                QVERIFY(c[d].isDigit());
                seen[size_t(d)].insert(c[d]);
            }
            codes.insert(c);
        }
        // Among a million codes, a thousand draws give about half a repeated pair on average (1000
        // * 999 / 2 / 1000000), so demanding no repeats would fail now and then. Up to nine are
        // allowed.
        QVERIFY(codes.size() > 990);
        // The chance that a given digit never shows up in a given place is 0.9 to the power of
        // 1000, which is practically zero, so this does not fail by bad luck.
        for (const auto& place : seen)
            QCOMPARE(place.size(), 10);
    }

    void tokens() {
        remote::TokenStore mine, other;
        const QString t = mine.issue();
        // 43 base64url characters without padding carry 32 bytes: 256 bits at 6 bits a character,
        // rounded up.
        QCOMPARE(t.size(), 43);
        // Without AbortOnBase64DecodingErrors the decoder would skip foreign characters, and the
        // check would pass for nearly anything.
        QVERIFY(QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::Base64UrlEncoding |
                                                                 QByteArray::AbortOnBase64DecodingErrors));
        QVERIFY(mine.isValid(t));
        QVERIFY(!other.isValid(t));
        QVERIFY(!mine.isValid(t.chopped(1)));
        QVERIFY(!mine.isValid(t + "A"));
        QVERIFY(!mine.isValid(QString()));
        QVERIFY(mine.issue() != t);
        // Only the newest are kept.
        for (int i = 0; i < remote::TokenStore::kKept; ++i)
            mine.issue();
        // t was the first token issued. The call in the inequality check above issued a second and
        // the loop kKept more, so kKept + 1 newer ones have pushed it out.
        QVERIFY(!mine.isValid(t));
        QCOMPARE(mine.size(), remote::TokenStore::kKept);
        QVERIFY(remote::constantTimeEquals("abc", "abc"));
        QVERIFY(!remote::constantTimeEquals("abc", "abd"));
        // The explicit length makes the NUL part of the value. A comparison that stops at a NUL
        // would take these two as equal.
        QVERIFY(!remote::constantTimeEquals("abc", QByteArray("abc\0", 4)));
        QVERIFY(!remote::constantTimeEquals("", "a"));
    }

    // 50 in any second: the 51st inside the second is refused, and one more is taken each time the
    // oldest leaves the window; refusals do not push the window on.
    void rateLimit() {
        remote::RateLimit limit(50, 1000);
        // Fills the window with presses at t=0, 10, ... 490, so the next place comes free at 1000.
        for (int i = 0; i < 50; ++i)
            QVERIFY(limit.take(i * 10));
        QVERIFY(!limit.take(500));
        QVERIFY(!limit.wouldTake(999));
        QVERIFY(!limit.take(999));
        // An entry exactly 1000 ms old no longer counts. wouldTake() must not use up the place it
        // reports, or the take() that follows would be refused.
        QVERIFY(limit.wouldTake(1000));
        QVERIFY(limit.take(1000));  // the one of t=0 has left
        QVERIFY(!limit.take(1005)); // t=10 has not
        // Now t=10 has left as well. Had the refused calls at 500, 999 or 1005 been recorded,
        // there would be no room here.
        QVERIFY(limit.take(1010));
        remote::RateLimit steady(50, 1000);
        int taken = 0;
        // At one call every 20 ms the window holds at most 49 earlier ones, so all 500 calls from
        // t=0 to 9980 must pass.
        for (int t = 0; t < 10000; t += 20)
            taken += steady.take(t);
        QCOMPARE(taken, 500); // 50 a second, every one of them
    }

    void httpRoutes_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("route");
        using R = remote::Route;
        const QByteArray host = "Host: 127.0.0.1:8731\r\n";
        const QByteArray upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n";
        QTest::newRow("page") << "GET / HTTP/1.1\r\n" + host + "\r\n" << int(R::Page);
        QTest::newRow("socket") << "GET /ws HTTP/1.1\r\n" + host + upgrade + "\r\n" << int(R::WebSocket);
        // The path alone is not enough: a plain GET of /ws is answered as if nothing were there.
        QTest::newRow("socket without upgrade") << "GET /ws HTTP/1.1\r\n" + host + "\r\n" << int(R::NotFound);
        QTest::newRow("post") << "POST / HTTP/1.1\r\n" + host + "\r\n" << int(R::MethodNotAllowed);
        // Near misses of the two served paths: dot segments, percent escapes, doubled or trailing
        // slashes, an empty query, the absolute form. All are well-formed requests, so they end in
        // NotFound and not in BadRequest.
        for (const char* path :
             {"/..", "/../", "/%2e%2e/", "/%2E%2E/etc/passwd", "/etc/passwd", "/console.html", "//", "/?",
              "/index.html", "/ws/", "/./", "/remote/console.html", "*", "http://127.0.0.1:8731/"})
            QTest::newRow(path) << "GET " + QByteArray(path) + " HTTP/1.1\r\n" + host + "\r\n"
                                << int(R::NotFound);
        QTest::newRow("no host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << int(R::BadRequest);
        QTest::newRow("two hosts") << "GET / HTTP/1.1\r\n" + host + host + "\r\n" << int(R::BadRequest);
        // Just the request line ends in a bare LF. The head still closes with a proper blank line,
        // so it is refused for its form and not held as incomplete.
        QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: a\r\n\r\n") << int(R::BadRequest);
        QTest::newRow("HTTP/2 line") << "GET / HTTP/2\r\n" + host + "\r\n" << int(R::BadRequest);
        QTest::newRow("space in path") << "GET / x HTTP/1.1\r\n" + host + "\r\n" << int(R::BadRequest);
    }
    void httpRoutes() {
        QFETCH(QByteArray, request);
        QFETCH(int, route);
        // Parsing and routing are checked as one chain: a head that fails to parse still goes to
        // routeOf(), which has to turn it into BadRequest.
        QCOMPARE(int(remote::routeOf(remote::parseRequestHead(request))), route);
    }

    void httpHeadBounds() {
        using S = remote::RequestHead::Status;
        // The header line is finished but the blank line that ends a head has not come, so more
        // bytes may still complete it.
        QCOMPARE(remote::parseRequestHead("GET / HTTP/1.1\r\nHost: a\r\n").status, S::Incomplete);
        // No line ends here at all. Past the limit this must be TooLarge and not Incomplete, or a
        // caller would go on collecting bytes.
        QCOMPARE(remote::parseRequestHead(QByteArray(remote::kMaxRequestHead + 1, 'a')).status, S::TooLarge);
        const QByteArray longHead =
            "GET / HTTP/1.1\r\nX: " + QByteArray(remote::kMaxRequestHead, 'a') + "\r\n\r\n";
        // The limit also holds for a head that is complete, when all of it arrives at once.
        QCOMPARE(remote::parseRequestHead(longHead).status, S::TooLarge);
        const QByteArray page = remote::httpResponse(200, "<p>", true);
        for (const char* header :
             {"Content-Type: text/html; charset=utf-8", "Cache-Control: no-store",
              "X-Content-Type-Options: nosniff", "Content-Security-Policy: default-src 'self'"})
            QVERIFY2(page.contains(header), header);
        QVERIFY(page.endsWith("\r\n\r\n<p>"));
    }

    void origins_data() {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("matches");
        QTest::newRow("own") << QByteArray("http://127.0.0.1:8731") << QByteArray("127.0.0.1:8731") << true;
        // Host names do not depend on case, so the comparison must not either.
        QTest::newRow("case") << QByteArray("http://PC.local:80") << QByteArray("pc.local:80") << true;
        QTest::newRow("other port") << QByteArray("http://127.0.0.1:8732") << QByteArray("127.0.0.1:8731")
                                    << false;
        QTest::newRow("other site") << QByteArray("http://evil.example") << QByteArray("127.0.0.1:8731")
                                    << false;
        QTest::newRow("https") << QByteArray("https://127.0.0.1:8731") << QByteArray("127.0.0.1:8731")
                               << false;
        // The origin begins with the whole expected address and then goes on, so a test of the
        // beginning alone would let it through.
        QTest::newRow("suffix") << QByteArray("http://127.0.0.1:8731.evil") << QByteArray("127.0.0.1:8731")
                                << false;
        // Browsers send the word null as the origin of pages that have none of their own, such as
        // sandboxed frames.
        QTest::newRow("null") << QByteArray("null") << QByteArray("127.0.0.1:8731") << false;
        QTest::newRow("missing") << QByteArray() << QByteArray("127.0.0.1:8731") << false;
        // With the scheme taken off, both sides are empty and would compare equal; an empty host
        // must still match nothing.
        QTest::newRow("no host") << QByteArray("http://") << QByteArray() << false;
    }
    void origins() {
        QFETCH(QByteArray, origin);
        QFETCH(QByteArray, host);
        QFETCH(bool, matches);
        QCOMPARE(remote::originMatches(origin, host), matches);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RemoteRulesTest)
#include "test_remoterules.moc"
