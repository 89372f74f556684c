#pragma once
// The Weibo bridge over the stand-in service on this machine. An
// authorisation takes its token from the service's development control
// "/dev/weibo/token" (made for the answer's user id, nickname, avatar and
// gender) and the profile comes from "/dev/weibo/profile" by that token;
// both only on a loopback host. Each request is recorded (BridgeRecorder),
// answered by the next scripted answer, else by the prompt (BridgePrompt),
// else as sent, and returned as a URL through the ReturnChannel. The token
// stays here: the URL carries only the request id and the status.
//
// FakeWeiboBridge is the same without the service and the file.
// Main thread only.
#include "platform/ApplicationNetwork.h"
#include "sdk/social/BridgeRecorder.h"
#include "sdk/social/PendingRequests.h"
#include "sdk/social/ReturnChannel.h"
#include "sdk/social/WeiboBridge.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace sdk::social {

class LocalWeiboBridge : public WeiboBridge {
public:
    struct Answer {
        int status = WeiboStatusSuccess;
        bool withUserId = true;
        bool withToken = true;
        QString weiboUid = QStringLiteral("1000001");
        QString nickname;  // empty: the service's default
        QString avatarUrl; // empty: none
        QString gender;    // "m", "f" or empty (none)
        // Answers the profile request with this object instead of asking
        // the service.
        std::optional<QJsonObject> profile;
    };

    static constexpr const char* kService = "weibo";
    static constexpr const char* kSchemePrefix = "wb";
    static constexpr int kTimeoutMs = 10000;
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    // `serviceRoot`: any address of the stand-in service (its API root
    // will do); the development controls are at its root.
    explicit LocalWeiboBridge(const QUrl& serviceRoot, bool recordToFile = true);
    ~LocalWeiboBridge() override;

    // ---- Scripting, for tests and the automation channel ------------------
    void scriptNextAnswer(const Answer& answer) { m_script.append(answer); }
    void setInstalled(bool installed) { m_installed = installed; }
    const BridgeRecorder& recorder() const { return m_recorder; }
    BridgeRecorder& recorder() { return m_recorder; }
    ReturnChannel& channel() { return m_channel; }
    QString appKey() const { return m_appKey; }

    // ---- WeiboBridge ------------------------------------------------------
    bool registerApp(const QString& appKey) override;
    void enableDebugMode(bool enabled) override { m_debugMode = enabled; }
    bool isWeiboAppInstalled() const override { return m_installed; }
    bool sendAuthorizeRequest(const WeiboAuthorizeRequest& request) override;
    bool sendShareRequest(const WeiboShareRequest& request) override;
    bool handleOpenURL(const QUrl& url, WeiboDelegate* delegate) override;
    void requestUserProfile(const QString& userID, const QString& accessToken, ProfileHandler handler) override;

protected:
    using TokenHandler = std::function<void(const QString& token)>; // empty: none
    // The token of the answer's identity, from the service.
    virtual void obtainToken(const Answer& answer, TokenHandler handler);
    // The profile of the token, from the service: the answer's body, or
    // nothing when it failed.
    virtual void fetchProfile(const QString& accessToken, std::function<void(std::optional<QJsonObject>)> handler);
    // The answer a token was made for, if this bridge made it.
    std::optional<Answer> answerForToken(const QString& accessToken) const;
    std::shared_ptr<bool> aliveFlag() const { return m_alive; }

private:
    struct Pending {
        WeiboResponse::Kind kind = WeiboResponse::Kind::Other;
        QVariantMap requestUserInfo;
        Answer answer;
        QString accessToken;
    };

    bool send(WeiboResponse::Kind kind, const QVariantMap& requestUserInfo, const QString& summary);
    void answerWith(const QString& requestId, Answer answer);
    void deliver(const QString& requestId, const QString& token);
    Answer takeScriptedAnswer(bool* scripted);
    QUrl devUrl(const char* path) const;
    QNetworkAccessManager* network();

    QUrl m_serviceRoot;
    QString m_appKey;
    bool m_debugMode = false;
    bool m_installed = true;
    QList<Answer> m_script;
    BridgeRecorder m_recorder;
    ReturnChannel m_channel;
    PendingRequests<Pending> m_pending;
    // The answers tokens were made for (their profiles may be scripted).
    QHash<QString, Answer> m_tokenAnswers;
    // Owned by the application when there is one, so that it goes before
    // the application does (the shared registry outlives it).
    platform::ApplicationNetwork m_network;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace sdk::social
