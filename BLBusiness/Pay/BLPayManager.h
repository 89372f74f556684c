#pragma once
// The process-wide payment manager, created at launch so that it lives for
// the whole process. For now it answers one question: whether an incoming
// URL is the outside payment service's return URL (host "safepay"), which
// it claims, so it never reaches the social services. Gold purchases and
// orders come with the wallet.
#include <QUrl>

class BLPayManager {
public:
    static constexpr const char* kAlipayReturnHost = "safepay";

    static BLPayManager& sharedManager();

    bool handleOpenURL(const QUrl& url);

private:
    BLPayManager() = default;
};
