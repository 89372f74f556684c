#pragma once
// The QQ bridge on this machine. Handing a share over answers its send
// code at once: the scripted one, 1 ("QQ not installed") when QQ is set
// missing, else 0; a request under way is recorded (BridgeRecorder) and
// answered by the next scripted answer, else by the prompt (BridgePrompt:
// cancel is the user giving up), else as sent, through a return URL of
// the scheme "tencent" + the app id (ReturnChannel). The result text and
// error description stay here under the request id.
//
// The login's authorisation is recorded and answered "not logged in"
// through its own return URL (scheme "tencentauth" + the app id): nothing
// in the client starts it.
//
// FakeQQBridge is the same without the file. Main thread only.
#include "sdk/social/BridgeRecorder.h"
#include "sdk/social/PendingRequests.h"
#include "sdk/social/QQBridge.h"
#include "sdk/social/ReturnChannel.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

namespace sdk::social {

class LocalQQBridge : public QQBridge {
public:
    struct Answer {
        int sendCode = QQSendSuccess;
        // Of a request under way: the response's error description (none:
        // success, with the result text "0").
        std::optional<QString> errorDescription;
    };

    static constexpr const char* kService = "qq";
    // What QQ says when the user backs out.
    static constexpr const char* kUserGaveUp = "the user give up the current operation";

    explicit LocalQQBridge(bool recordToFile = true);
    ~LocalQQBridge() override;

    void scriptNextAnswer(const Answer& answer) { m_script.append(answer); }
    void setInstalled(bool installed) { m_installed = installed; }
    const BridgeRecorder& recorder() const { return m_recorder; }
    BridgeRecorder& recorder() { return m_recorder; }
    ReturnChannel& channel() { return m_channel; }
    ReturnChannel& authChannel() { return m_authChannel; }
    QString appId() const { return m_appId; }

    void createAuthorization(const QString& appId, QQAuthDelegate* delegate) override;
    bool authorize(const QStringList& permissions) override;
    bool getUserInfo() override;
    QString openId() const override { return QString(); }
    QString accessToken() const override { return QString(); }

    bool isQQInstalled() const override { return m_installed; }
    int sendReq(const QQContent& content) override;
    int sendReqToQZone(const QQContent& content) override;
    bool handleOpenURL(const QUrl& url, QQDelegate* delegate) override;
    bool handleAuthOpenURL(const QUrl& url) override;

private:
    int send(const char* target, const QQContent& content);
    void answerWith(const QString& requestId, const Answer& answer);

    QString m_appId;
    QQAuthDelegate* m_authDelegate = nullptr;
    bool m_installed = true;
    QList<Answer> m_script;
    BridgeRecorder m_recorder;
    ReturnChannel m_channel;
    ReturnChannel m_authChannel;
    PendingRequests<Answer> m_pending;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace sdk::social
