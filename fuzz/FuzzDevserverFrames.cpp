// What a link of the stand-in service reads before anything else does: the
// HTTP request framing on bytes split anywhere (the verdict must not depend
// on the split), the opening handshake of an upgrade, the WebSocket frames
// of a hub link (the same messages however the bytes are split and however
// few frames are taken at a time), and the
// hubs' reading of a text frame as a request and a sign-in.
#include "devserver/HttpFraming.h"
#include "devserver/HubLink.h"
#include "devserver/HubSignIn.h"
#include "devserver/TxSign.h"
#include "devserver/WebSocketFrames.h"
#include "devserver/WebSocketHandshake.h"

#include <cstdint>

namespace {

void checkFraming(QByteArrayView bytes, qsizetype split)
{
    devserver::HttpFraming whole(4096);
    whole.feed(bytes);
    devserver::HttpFraming parts(4096);
    parts.feed(bytes.first(split));
    parts.feed(bytes.sliced(split));
    if (whole.state() != parts.state() || whole.refusalStatus() != parts.refusalStatus()
        || whole.completedRequests() != parts.completedRequests())
        __builtin_trap();
    if (whole.state() == devserver::HttpFraming::State::Upgraded) {
        const devserver::WebSocketHandshake handshake(whole.upgradeHead());
        if (handshake.isValid())
            (void)handshake.switchingAnswer();
    }
}

void checkWebSocketFrames(QByteArrayView bytes, qsizetype split)
{
    constexpr qint64 kLimit = 1024;
    devserver::WebSocketFrames whole(kLimit);
    const QList<devserver::WebSocketFrames::Message> once = whole.feed(bytes);
    devserver::WebSocketFrames parts(kLimit);
    QList<devserver::WebSocketFrames::Message> twice = parts.feed(bytes.first(split));
    twice += parts.feed(bytes.sliced(split));
    // A few frames at a time, as a hub link takes them per turn.
    devserver::WebSocketFrames capped(kLimit);
    const qsizetype share = 1 + split % 16;
    QList<devserver::WebSocketFrames::Message> paced = capped.feed(bytes, share);
    while (capped.hasMore())
        paced += capped.feed({}, share);
    if (once.size() != twice.size() || paced.size() != once.size())
        __builtin_trap();
    for (qsizetype i = 0; i < once.size(); ++i) {
        const auto& a = once[i];
        const auto& b = twice[i];
        const auto& c = paced[i];
        if (a.kind != b.kind || a.payload != b.payload || a.code != b.code)
            __builtin_trap();
        if (a.kind != c.kind || a.payload != c.payload || a.code != c.code)
            __builtin_trap();
        if (a.kind == devserver::WebSocketFrames::Kind::Text && !QByteArrayView(a.payload).isValidUtf8())
            __builtin_trap();
        if (a.payload.size() > kLimit)
            __builtin_trap();
    }
}

void checkRequest(const QByteArray& bytes)
{
    static const devserver::TxSign signer("fuzz-secret");
    const devserver::HubLink::Request request = devserver::HubLink::decodeRequest(QString::fromUtf8(bytes).toUtf8());
    if (request.refusal != 0)
        return;
    if (request.id < 1 || request.op.isEmpty())
        __builtin_trap();
    (void)devserver::hubargs::integer(request.args, "roomId", 1, 0xFFFFFFFFLL);
    (void)devserver::hubargs::text(request.args, "groupId");
    (void)devserver::checkSignIn(signer, request.args, 1700000000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = size == 0 ? 0 : qsizetype(data[0]) % qsizetype(size + 1);
    checkFraming(bytes, split);
    checkWebSocketFrames(bytes, split);
    checkRequest(bytes.toByteArray());
    return 0;
}
