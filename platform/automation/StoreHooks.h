#pragma once
// The store stand-in's hook, offered once the channel listens:
//
//   {"cmd": "hook", "name": "store", "args": {"next": "approve"}}
//
// "next" scripts what the store does with the next payment ("approve",
// "fail", "cancel", "defer", "restore") or the next product request
// ("unknownId", "requestError"); calls queue up in order. The results list
// the unfinished transactions: {"unfinished": [{"transactionId", "productId", "state"}]}.
namespace platform {

class StoreHooks {
public:
    static void install();
};

} // namespace platform
