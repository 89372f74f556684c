// The share sheet of a screen and what a tap on one of its targets does.
#include "BLUI/Common/BLViewController.h"

#include "BLBusiness/Social/BLSocialManager.h"
#include "BLBusiness/Social/BLSocialMediaMessage.h"
#include "BLBusiness/Social/BLSocialSettings.h"
#include "BLBusiness/Social/BLWechatProxy.h"
#include "BLCore/BLClick.h"
#include "BLCore/BLImageUtil.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLCore/NSObject+BL.h"
#include "BLUI/Share/BLShareView.h"
#include "platform/ui/Image.h"

namespace {

// The look: the texts shown and the picture a share without a cover takes.
constexpr struct {
    // Replaces the message's description for Weibo shares, after localization.
    const char* weiboText = "#声屿Live#你的好友正在和某大咖0距离交流中，羡慕不如点击加入！@声屿Live";
    const char* shareSucceeded = "分享成功";
    const char* fallbackPicture = "logo";
} kViewControllerSocialStyle;

// event is the click name logged for the tap; type is the social manager's service.
struct ShareTarget {
    const char* event;
    unsigned type;
};

// By tag: Weibo, WeChat chat, WeChat timeline, QQ.
constexpr ShareTarget kShareTargets[] = {
    {"click_share_weibo", BLSocialManager::Weibo},
    {"click_share_wechatfriends", BLSocialManager::Wechat},
    {"click_share_wechatcircle", BLSocialManager::Wechat},
    {"click_share_QQfriends", BLSocialManager::QQ},
};

void showOutcome(const QVariant&, const BLSocialResult& result)
{
    // A failure with an empty message shows no toast at all.
    if (result.isSucceeded()) {
        BLToast::showToast(BLLocalizedString(QString::fromUtf8(kViewControllerSocialStyle.shareSucceeded)));
        return;
    }
    if (!result.message().isEmpty())
        BLToast::showToast(result.message());
}

// The picture is loaded for as long as the page lives: a page closed before
// it came shares nothing.
void shareWithThumbnail(QObject* page, const std::shared_ptr<BLSocialMediaMessage>& message, unsigned type)
{
    // An invalid cover address is replaced with the settings' default picture before the load.
    if (!BLObject::isValidString(message->imageURL))
        message->imageURL = BLSocialSettings::defaultSharePicture();
    BLImageUtil::loadImageWithURLString(
        message->imageURL, BLSocialMediaMessage::thumbnailDecodeSize(), page,
        [message, type](const QImage& image, const QByteArray&, bool succeeded) {
            // A failed load or a null image falls back to the bundled picture, so every completed
            // load goes on to share.
            message->thumbImage = succeeded && !image.isNull()
                ? image
                : platform::Image::named(QString::fromLatin1(kViewControllerSocialStyle.fallbackPicture)).image();
            BLSocialManager::sharedInstance().share(message, type, showOutcome);
        });
}

void shareToTarget(QObject* page, int tag, const std::shared_ptr<BLSocialMediaMessage>& message)
{
    // Taps with a tag outside the four targets, or with no message, do nothing, not even the click
    // event.
    if (tag < 0 || tag >= int(std::size(kShareTargets)) || !message)
        return;
    const ShareTarget& target = kShareTargets[tag];
    BLClick::event(QString::fromLatin1(target.event));
    // Weibo shares go out at once with the fixed text and no thumbnail, skipping the picture load.
    if (target.type == BLSocialManager::Weibo) {
        message->desc = BLLocalizedString(QString::fromUtf8(kViewControllerSocialStyle.weiboText));
        message->thumbImage = QImage();
        BLSocialManager::sharedInstance().share(message, target.type, showOutcome);
        return;
    }
    // Only tag 1, the WeChat chat, sets the scene key to 0, and doing so replaces any userInfo
    // already on the message.
    if (tag == 1)
        message->userInfo = {{QString::fromLatin1(BLWechatProxy::kSceneTypeKey), 0}};
    shareWithThumbnail(page, message, target.type);
}

} // namespace

void BLViewController::showSocialViewWithMessage(std::shared_ptr<BLSocialMediaMessage> message)
{
    BLShareView* sheet = BLShareView::shareView();
    // Every tap on this sheet shares and modifies the same message object.
    sheet->setClickEvent([this, message](int tag) { shareToTarget(this, tag, message); });
    sheet->showInView(view());
}
