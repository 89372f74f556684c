/*
 * Chooses which player make() builds and delivers the players' notifications. The three post
 * helpers defer through postLater onto the main queue, and postNow builds the userInfo and posts
 * on the default centre with the player as object. A deferred post holds a weak handle to the
 * player's m_alive block, so a player deleted before the queue turns posts nothing.
 */
#include "platform/media/MoviePlayer.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/media/QtMoviePlayer.h"

namespace platform {

namespace {

// A function-local static, so the maker exists on first use; while it is empty, make() falls back
// to the Qt player.
MoviePlayer::Maker& installedMaker()
{
    static MoviePlayer::Maker maker;
    return maker;
}

} // namespace

std::unique_ptr<MoviePlayer> MoviePlayer::make(const QUrl& contentURL)
{
    if (const Maker& maker = installedMaker())
        return maker(contentURL);
    return std::make_unique<QtMoviePlayer>(contentURL);
}

void MoviePlayer::setMaker(Maker maker)
{
    installedMaker() = std::move(maker);
}

bool MoviePlayer::isLoadableURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void MoviePlayer::postLoadStateDidChange()
{
    postLater(kLoadStateDidChangeNotification);
}

void MoviePlayer::postPlaybackStateDidChange()
{
    postLater(kPlaybackStateDidChangeNotification);
}

void MoviePlayer::postPlaybackDidFinish(FinishReason reason)
{
    postLater(kPlaybackDidFinishNotification, int(reason));
}

void MoviePlayer::postNow(const char* name, int finishReason)
{
    QVariantMap userInfo;
    // The default of -1 means no reason key. Finish reasons are 0, 1 or 2, so reason 0 (ended)
    // still gets the key.
    if (finishReason >= 0)
        userInfo.insert(QString::fromLatin1(kFinishReasonUserInfoKey), finishReason);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this, userInfo);
}

void MoviePlayer::postLater(const char* name, int finishReason)
{
    // The weak_ptr expires when the player's destruction frees m_alive, so lock() fails and the
    // captured raw this is never used after deletion.
    dispatch::mainAsync([alive = std::weak_ptr<char>(m_alive), this, name, finishReason] {
        if (alive.lock())
            postNow(name, finishReason);
    });
}

} // namespace platform
