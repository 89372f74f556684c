#pragma once
// How BMSDKClient makes its messaging client and its audio context. The
// application wires the networked clients in; tests hand in fakes. An absent
// factory, or one that answers nullptr, leaves the client without that
// service, and the operations that need it answer a non-zero code.
#include "sdk/audio/AVContext.h"
#include "sdk/im/IMClient.h"

#include <functional>
#include <memory>

struct BMSDKFactories {
    using IMClientFactory = std::function<std::shared_ptr<sdk::im::IMClient>()>;
    using AVContextFactory =
        std::function<std::shared_ptr<sdk::audio::AVContext>(const sdk::audio::ContextConfig& config)>;

    IMClientFactory imClient;
    AVContextFactory avContext;
};
