/*
 * Keeps one process-wide presenter in a function-local static. setPresenter replaces it;
 * showSocialViewWithMessage calls it, or logs the room id when it is empty.
 */
#include "BLUI/Live/BLLiveShare.h"

#include <spdlog/spdlog.h>

namespace BLLiveShare {

namespace {

Presenter& presenter()
{
    static Presenter current;
    return current;
}

} // namespace

void setPresenter(Presenter next)
{
    presenter() = std::move(next);
}

void showSocialViewWithMessage(BLViewController* screen, const PageMessage& message)
{
    if (presenter())
        return presenter()(screen, message);
    spdlog::info("【分享】share of room {} asked for", message.roomID);
}

} // namespace BLLiveShare
