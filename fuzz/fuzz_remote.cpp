// The remote console's readers of what a page sends, on arbitrary bytes: a message is either taken with
// exactly the fields its type has, or refused with one of the protocol's codes; a request head is read
// within its bound and never routed anywhere but the page, the socket or a refusal.
#include "remote/remotehttp.h"
#include "remote/remoteprotocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const remote::Parsed p = remote::parseMessage(bytes);
    if (p.error == remote::Error::None) {
        if (bytes.size() > remote::kMaxMessageBytes) std::abort();
        if (p.message.type == remote::Message::Type::Press && !remote::isKeyName(p.message.key)) std::abort();
        if (p.message.id && *p.message.id < 0) std::abort();
    } else if (remote::errorCode(p.error).isEmpty()) {
        std::abort();
    }

    const remote::RequestHead head = remote::parseRequestHead(bytes);
    if (head.status == remote::RequestHead::Status::Complete &&
        (head.headLength > remote::kMaxRequestHead || head.headLength > bytes.size()))
        std::abort();
    const remote::Route route = remote::routeOf(head);
    if (route == remote::Route::Page && head.target != "/") std::abort();
    if (route == remote::Route::WebSocket && head.target != "/ws") std::abort();
    (void)remote::originMatches(head.origin, head.host);
    return 0;
}
