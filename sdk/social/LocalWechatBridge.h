#pragma once
// The WeChat bridge on this machine: each request is recorded
// (BridgeRecorder), answered by the next scripted answer, else by the
// prompt (BridgePrompt: cancel is the user backing out, -2), else as sent,
// and returned as a URL of the app id's scheme through the ReturnChannel.
// "Not installed" makes every request fail to send, as the real bridge does.
//
// FakeWechatBridge is the same without the file. Main thread only.
#include "sdk/social/BridgeRecorder.h"
#include "sdk/social/PendingRequests.h"
#include "sdk/social/ReturnChannel.h"
#include "sdk/social/WechatBridge.h"

#include <QHash>
#include <QList>

#include <memory>

namespace sdk::social {

class LocalWechatBridge : public WechatBridge {
public:
    struct Answer {
        int errCode = WechatSuccess;
        QString code; // an authorisation's code
    };

    static constexpr const char* kService = "wechat";

    explicit LocalWechatBridge(bool recordToFile = true);
    ~LocalWechatBridge() override;

    void scriptNextAnswer(const Answer& answer) { m_script.append(answer); }
    void setInstalled(bool installed) { m_installed = installed; }
    const BridgeRecorder& recorder() const { return m_recorder; }
    BridgeRecorder& recorder() { return m_recorder; }
    ReturnChannel& channel() { return m_channel; }
    QString appId() const { return m_appId; }

    bool registerApp(const QString& appId) override;
    bool isWXAppInstalled() const override { return m_installed; }
    bool sendReq(const WechatShareRequest& request) override;
    bool sendAuthReq(const WechatAuthRequest& request) override;
    bool sendPayReq(const WechatPayRequest& request) override;
    bool handleOpenURL(const QUrl& url, WechatDelegate* delegate) override;

private:
    struct Pending {
        WechatResponse::Kind kind = WechatResponse::Kind::Share;
        Answer answer;
    };

    bool send(WechatResponse::Kind kind, const QString& summary);
    void answerWith(const QString& requestId, const Answer& answer);

    QString m_appId;
    bool m_installed = true;
    QList<Answer> m_script;
    BridgeRecorder m_recorder;
    ReturnChannel m_channel;
    PendingRequests<Pending> m_pending;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace sdk::social
