#include "BLUI/Live/BLLiveShare.h"

#include "BLBusiness/Social/BLSocialPageMessage.h"
#include "BLUI/Common/BLViewController.h"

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
    if (!screen)
        return;
    screen->showSocialViewWithMessage(
        BLSocialPageMessage::pageMessageWithImageURL(message.imageURL, message.title, message.desc, message.roomID));
}

} // namespace BLLiveShare
