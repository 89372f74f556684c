#include "BLUI/Live/BLLiveToolBar.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UIControl+EnlargeEdge.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"

namespace {

struct Entry {
    const char* title;
    const char* image; // + "_n" / "_p"
};

constexpr Entry kAnchorEntries[] = {
    {"消息", "icon_bro_connect_msgsnd"},
    {"图片", "icon_bro_connect_picture"},
    {"介绍", "icon_bro_connect_introuce"},
    {"分享", "icon_bro_connect_share"},
};
constexpr Entry kListenerEntries[] = {
    {"消息", "icon_bro_connect_msgsnd"},
    {"礼物", "icon_bro_connect_guest_gifts"},
    {"介绍", "icon_bro_connect_introuce"},
    {"分享", "icon_bro_connect_share"},
};
const char* const kButtonNames[] = {"messageButton", "pictureOrGiftButton", "introduceButton", "shareButton"};

constexpr int kMessageTag = 10;
constexpr int kSecondTag = 11;
constexpr int kIntroduceTag = 12;
constexpr const char* kWaitImage = "icon_bro_connect_add_wait";
constexpr const char* kMicImage = "icon_bro_connect_guest_mic";
constexpr const char* kHangUpImage = "icon_bro_connect_guest_hang_up";
constexpr const char* kWaitingCountBackground = "icon_bro_connect_add_wait_after_n";

// Clears the button and gives it the pair "<image>_n" / "<image>_p".
void restyle(platform::Button* button, const char* image)
{
    if (!button)
        return;
    BLLiveToolBar::clearButton(button);
    const QString name = QString::fromUtf8(image);
    BLButton::setImageNormalNameHighlightedName(button, name + QStringLiteral("_n"), name + QStringLiteral("_p"));
}

} // namespace

BLLiveToolBar::BLLiveToolBar(bool isAnchor, QWidget* parent) : platform::View(parent), m_isAnchor(isAnchor)
{
    setObjectName(QStringLiteral("toolBar"));
    setUpSubViews();
}

double BLLiveToolBar::buttonLeft(int index, int count, double screenWidth)
{
    if (index <= 0 || count < 2)
        return kFirstLeft;
    const double slot = kRightSpan / (count - 1);
    return (screenWidth - kRightSpan) + slot * (index - 1) + (slot - kSlotInset) / 2;
}

void BLLiveToolBar::setUpSubViews()
{
    const auto& entries = m_isAnchor ? kAnchorEntries : kListenerEntries;
    const int count = int(std::size(entries));
    const double screenWidth = platform::mainScreenBounds().width();
    for (int i = 0; i < count; ++i) {
        m_titles << BLLocalizedString(QString::fromUtf8(entries[i].title));
        auto* button = new platform::Button;
        button->setObjectName(QString::fromUtf8(kButtonNames[i]));
        button->setProperty("tag", i + kTagBase);
        button->setContentMode(platform::Button::ContentMode::ScaleAspectFit);
        const QString image = QString::fromUtf8(entries[i].image);
        BLButton::setImageNormalNameHighlightedName(button, image + QStringLiteral("_n"), image + QStringLiteral("_p"));
        BLControl::setEnlargeEdge(button, kEnlargeEdge);
        BLControl::addActionHandler(button, [this, button](platform::Control*) { buttonAction(button); });
        platform::addSubview(this, button);
        platform::Constraints::make(button)
            .left(buttonLeft(i, count, screenWidth))
            .centerY()
            .size(kButtonSide, kButtonSide);
        m_buttons << button;
    }
}

platform::Button* BLLiveToolBar::buttonAtIndex(int index) const
{
    return m_buttons.value(index);
}

void BLLiveToolBar::buttonAction(platform::Button* button)
{
    const int index = button->property("tag").toInt() - kTagBase;
    auto* delegate = m_delegate.get();
    if (delegate && delegate->answersItemClicked())
        delegate->itemClickedAtIndex(index, button);
}

void BLLiveToolBar::clearButton(platform::Button* button)
{
    if (!button)
        return;
    for (auto state : {platform::Button::Normal, platform::Button::Highlighted}) {
        button->setImage(platform::Image(), state);
        button->setBackgroundImage(platform::Image(), state);
        button->setTitle(QString(), state);
    }
    button->setBackgroundColor(Qt::transparent);
    button->setTitleColor(Qt::transparent);
}

void BLLiveToolBar::setConnecteTalkStateWaiting()
{
    if (!m_isAnchor)
        restyle(buttonWithTag(kIntroduceTag), kWaitImage);
}

void BLLiveToolBar::setConnecteTalkStateNormal()
{
    restyle(buttonWithTag(m_isAnchor ? kMessageTag : kIntroduceTag), kMicImage);
    if (!m_isAnchor && buttonWithTag(kSecondTag))
        buttonWithTag(kSecondTag)->hide();
}

void BLLiveToolBar::setConnecteTalkStateSucced()
{
    restyle(buttonWithTag(kIntroduceTag), kHangUpImage);
    if (!m_isAnchor && buttonWithTag(kSecondTag))
        buttonWithTag(kSecondTag)->show();
}

void BLLiveToolBar::updateConnecteTalkWithNumber(long number)
{
    auto* button = buttonWithTag(kSecondTag);
    if (!button)
        return;
    clearButton(button);
    const auto background = platform::Image::named(QString::fromUtf8(kWaitingCountBackground));
    const QString title = QString::number(number);
    for (auto state : {platform::Button::Normal, platform::Button::Highlighted}) {
        button->setBackgroundImage(background, state);
        button->setTitle(title, state);
    }
    button->setTitleColor(Qt::black);
}
