#pragma once
// Development controls under /dev/, present only with --dev-controls: what a
// test or a demo needs to reach from outside (the SMS just sent, a Weibo
// identity, a forced answer code, a room's state, an expired session, an
// expired real-time signature, a push payload, a user's gold, the clock
// moved forward).
#include "devserver/EndpointGroup.h"
#include "devserver/ImHub.h"
#include "devserver/PushHub.h"

#include <QHash>
#include <QPointer>

namespace devserver {

class DevEndpoints : public EndpointGroup {
public:
    static constexpr qint64 kWeiboTokenLifetimeMs = 24LL * 3600 * 1000;
    static constexpr int kMaxWeiboGenders = 10000;
    static constexpr qint64 kMaxGold = 1'000'000'000'000LL;

    using EndpointGroup::EndpointGroup;
    void registerRoutes() override;
    // The IM hub whose signatures /dev/im/signature/expire runs out; it
    // exists once the server listens.
    void setImHub(ImHub* im) { m_im = im; }
    // The push hub that /dev/push sends through.
    void setPushHub(PushHub* push) { m_push = push; }

private:
    void devGet(const QString& path, Router::Handler handler);
    void devPost(const QString& path, Router::Handler handler);

    ApiReply lastSms(ApiRequest& request);
    ApiReply resetLimits(ApiRequest& request);
    ApiReply advanceClock(ApiRequest& request);
    ApiReply weiboToken(ApiRequest& request);
    ApiReply weiboProfile(ApiRequest& request);
    ApiReply fault(ApiRequest& request);
    ApiReply roomState(ApiRequest& request);
    ApiReply markOrderPaid(ApiRequest& request);
    ApiReply expireSession(ApiRequest& request);
    ApiReply expireSignature(ApiRequest& request);
    ApiReply push(ApiRequest& request);
    ApiReply setGold(ApiRequest& request);

    QPointer<ImHub> m_im;
    QPointer<PushHub> m_push;
    // The gender ("m" or "f") an issued Weibo token's identity was given,
    // by the token's digest. Kept in memory: a token issued before a
    // restart answers without one.
    QHash<QByteArray, QString> m_weiboGenders;
};

} // namespace devserver
