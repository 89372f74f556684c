#pragma once
// The QQ bridge in-process, for tests: LocalQQBridge that keeps its
// records in memory only. Return URLs go where the test points the
// channel's sink (by default the application's URL entry).
#include "sdk/social/LocalQQBridge.h"

namespace sdk::social {

class FakeQQBridge : public LocalQQBridge {
public:
    FakeQQBridge() : LocalQQBridge(false) {}
};

} // namespace sdk::social
