/*
 * Replaces the base bridge's two network calls with local ones. Tokens are invented here, and a
 * profile is built from the answer the base bridge stored under that token. Both results go
 * through platform::dispatch::mainAsync instead of being returned directly.
 */
#include "sdk/social/FakeWeiboBridge.h"

#include "platform/Dispatch.h"

#include <QRandomGenerator>

namespace sdk::social {

FakeWeiboBridge::FakeWeiboBridge() : LocalWeiboBridge(QUrl(), false) {}

void FakeWeiboBridge::obtainToken(const Answer&, TokenHandler handler)
{
    // A random 64-bit number keeps tokens apart, so answerForToken can map each one back to its
    // own answer.
    const QString token = QStringLiteral("fake-weibo-token-%1").arg(QRandomGenerator::global()->generate64());
    platform::dispatch::mainAsync([handler, token] { handler(token); });
}

void FakeWeiboBridge::fetchProfile(const QString& accessToken, std::function<void(std::optional<QJsonObject>)> handler)
{
    std::optional<QJsonObject> profile;
    // An unknown or empty token yields no profile (nullopt).
    if (const std::optional<Answer> known = answerForToken(accessToken)) {
        QJsonObject json{{QStringLiteral("weiboUid"), known->weiboUid},
                         {QStringLiteral("nickname"), known->nickname},
                         {QStringLiteral("avatarUrl"), known->avatarUrl}};
        if (!known->gender.isEmpty())
            json.insert(QStringLiteral("gender"), known->gender);
        profile = json;
    }
    platform::dispatch::mainAsync([handler, profile] { handler(profile); });
}

} // namespace sdk::social
