#pragma once
// Shared pieces of the service tests: a recorder of completion calls and a
// fixture over the scripted loopback server.
#include <functional>
#include <tuple>
#include <type_traits>

#include "BLBusiness/core/BusinessTestSupport.h"
#include "platform/Dispatch.h"

namespace bltest {

using platform::dispatch::isMainThread;

// Every call of a completion: how many, the last arguments and whether all
// came on the main thread.
template<class... A>
struct Calls {
    using Block = std::function<void(A...)>;

    int count = 0;
    std::tuple<std::decay_t<A>...> last;
    bool onMainThread = true;

    Block block()
    {
        return [this](A... args) {
            ++count;
            last = std::make_tuple(std::decay_t<A>(args)...);
            onMainThread = onMainThread && isMainThread();
        };
    }
    template<std::size_t I>
    const auto& arg() const
    {
        return std::get<I>(last);
    }
};

class ServiceTest : public ApiTest {
protected:
    void answer(const CannedReply& reply)
    {
        server.setHandler([reply](const RecordedRequest&) { return reply; });
    }
    void answer(int code, const QString& msg, const QByteArray& body)
    {
        answer(CannedReply::envelope(code, msg, body));
    }
    void hang()
    {
        CannedReply reply;
        reply.hang = true;
        answer(reply);
    }
    template<class C>
    bool waitFor(const C& calls, int count = 1)
    {
        return waitUntil([&] { return calls.count >= count; });
    }
    // Until every started request has had its answer, and the work it
    // queued has run.
    static void settle()
    {
        waitUntil([] { return BLHttpRequestManager::instance().runningRequestCount() == 0; });
        processEvents();
    }
    const RecordedRequest& lastRequest() const { return server.requests().last(); }

    static QString apiPath(const char* path) { return QStringLiteral("/api/v2") + QString::fromLatin1(path); }
};

} // namespace bltest
