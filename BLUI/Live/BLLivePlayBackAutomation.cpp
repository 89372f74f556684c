/*
 * Registers the playback hook and answers it with a snapshot of the newest playback screen that
 * has called screenLoaded. That screen is held in a single static guarded pointer, so only the
 * latest screen is ever reported. Once that screen is destroyed, the hook returns a failure; it
 * does not fall back to an older screen. describe reads the player part, its movie player and the
 * picture part, and any of these may be absent.
 */
#include "BLUI/Live/BLLivePlayBackAutomation.h"

#include "BLUI/Live/BLLivePlayBackPictures.h"
#include "BLUI/Live/BLLivePlayBackPlayer.h"
#include "BLUI/Live/BLLivePlayBackViewController.h"
#include "platform/automation/AutomationHooks.h"
#include "platform/media/MoviePlayer.h"

#include <QPointer>

namespace BLLivePlayBackAutomation {

namespace {

QPointer<BLLivePlayBackViewController>& newestScreen()
{
    // A function-local static, made on first use; the QPointer goes null by itself when the screen
    // is destroyed.
    static QPointer<BLLivePlayBackViewController> screen;
    return screen;
}

QJsonObject describe(const BLLivePlayBackViewController& screen)
{
    const BLLivePlayBackPlayer* part = screen.player();
    const BLLivePlayBackPictures* pictures = screen.pictures();
    const platform::MoviePlayer* player = part ? part->moviePlayer() : nullptr;
    // With no picture part the address is empty, so "pictureShown" reports false, the same as when
    // the host layer is on screen.
    const QString picture = pictures ? pictures->pictureAddress() : QString();
    return QJsonObject{
        {QStringLiteral("state"), player ? int(player->playbackState()) : -1},
        {QStringLiteral("loadState"), player ? player->loadState() : -1},
        {QStringLiteral("position"), player ? player->currentPlaybackTime() : 0.0},
        {QStringLiteral("duration"), player ? player->duration() : 0.0},
        {QStringLiteral("picture"), picture},
        {QStringLiteral("pictureShown"), !picture.isEmpty()},
        {QStringLiteral("timerRunning"), part && part->isTimerRunning()},
    };
}

} // namespace

void install()
{
    // The handler ignores the request's arguments; every call gets the same kind of snapshot.
    platform::AutomationHooks::add(QString::fromLatin1(kHookName), [](const QJsonObject&) {
        BLLivePlayBackViewController* screen = newestScreen();
        if (!screen)
            return platform::AutomationHooks::failure(QStringLiteral("no playback screen is open"));
        return describe(*screen);
    });
}

void screenLoaded(BLLivePlayBackViewController* screen)
{
    // Replaces any earlier screen, so a screen that is still open stops being reported once a
    // newer one loads.
    newestScreen() = screen;
}

} // namespace BLLivePlayBackAutomation
