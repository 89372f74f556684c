#pragma once
// The WeChat bridge in-process, for tests: LocalWechatBridge that keeps its
// records in memory only. Return URLs go where the test points the
// channel's sink (by default the application's URL entry).
#include "sdk/social/LocalWechatBridge.h"

namespace sdk::social {

class FakeWechatBridge : public LocalWechatBridge {
public:
    FakeWechatBridge() : LocalWechatBridge(false) {}
};

} // namespace sdk::social
