/*
 * Builds the live room's four tool-bar buttons from a per-role table and places each at a fixed
 * left offset worked out from the main screen's width. Taps reach the delegate as an index
 * recovered from the button's tag. The connect-talk methods find buttons by tag and restyle them
 * through clearButton, which wipes pictures, backgrounds and titles first, so each new picture
 * pair or count badge starts from a blank button.
 */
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
    // The base name only: both states' picture names are built by appending the suffixes, so the
    // table must hold names without them.
    const char* image; // + "_n" / "_p"
};

// The look: the entries' titles and pictures, and the pictures of the
// mic link's states.
constexpr struct {
    Entry anchorEntries[4] = {
        {"消息", "icon_bro_connect_msgsnd"},
        {"图片", "icon_bro_connect_picture"},
        {"介绍", "icon_bro_connect_introuce"},
        {"分享", "icon_bro_connect_share"},
    };
    Entry listenerEntries[4] = {
        {"消息", "icon_bro_connect_msgsnd"},
        {"礼物", "icon_bro_connect_guest_gifts"},
        {"介绍", "icon_bro_connect_introuce"},
        {"分享", "icon_bro_connect_share"},
    };
    const char* waitImage = "icon_bro_connect_add_wait";
    const char* micImage = "icon_bro_connect_guest_mic";
    const char* hangUpImage = "icon_bro_connect_guest_hang_up";
    const char* waitingCountBackground = "icon_bro_connect_add_wait_after_n";
} kLiveToolBarStyle;

// Object names by index, lined up with both entry tables; at least as many names as entries are
// needed, since setUpSubViews reads one per entry.
const char* const kButtonNames[] = {"messageButton", "pictureOrGiftButton", "introduceButton", "shareButton"};

// The buttons' tags, apart from the look: the first, second and third entry.
constexpr struct {
    // Each tag is kTagBase plus the entry's index, so buttonWithTag(kTagBase + 2) and
    // buttonAtIndex(2) give the same button.
    int message = BLLiveToolBar::kTagBase;
    int second = BLLiveToolBar::kTagBase + 1;
    int introduce = BLLiveToolBar::kTagBase + 2;
} kLiveToolBarTags;

// Clears the button and gives it the pair "<image>_n" / "<image>_p".
void restyle(platform::Button* button, const char* image)
{
    // buttonWithTag yields null for a tag outside the built buttons, because QList::value returns
    // an empty pointer out of range.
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
    // Index 0, or a bar with a single entry, goes to the fixed left margin.
    if (index <= 0 || count < 2)
        return kFirstLeft;
    // With 4 entries on a 375-point screen, slot is 135 / 3 = 45 and index 1 sits at 240 + 0 + (45
    // - 36) / 2 = 244.5. Index 2 sits at 289.5 and index 3 at 334.5, so the last 33-point button
    // ends at 367.5.
    const double slot = kRightSpan / (count - 1);
    return (screenWidth - kRightSpan) + slot * (index - 1) + (slot - kSlotInset) / 2;
}

void BLLiveToolBar::setUpSubViews()
{
    const auto& entries = m_isAnchor ? kLiveToolBarStyle.anchorEntries : kLiveToolBarStyle.listenerEntries;
    const int count = int(std::size(entries));
    // Read once at build, so the buttons keep these offsets whatever width the bar itself gets
    // later.
    const double screenWidth = platform::mainScreenBounds().width();
    for (int i = 0; i < count; ++i) {
        m_titles << BLLocalizedString(QString::fromUtf8(entries[i].title));
        auto* button = new platform::Button;
        button->setObjectName(QString::fromUtf8(kButtonNames[i]));
        // buttonAction subtracts kTagBase from this tag to report the index.
        button->setProperty("tag", i + kTagBase);
        button->setContentMode(platform::Button::ContentMode::ScaleAspectFit);
        const QString image = QString::fromUtf8(entries[i].image);
        BLButton::setImageNormalNameHighlightedName(button, image + QStringLiteral("_n"), image + QStringLiteral("_p"));
        // Widens each button's tap area by 11 points on its edges beyond the 33-point picture.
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
    // Tag 12 gives index 2, the introduction entry.
    const int index = button->property("tag").toInt() - kTagBase;
    auto* delegate = m_delegate.get();
    // A delegate that says it does not answer taps gets no call, and neither does a cleared
    // delegate.
    if (delegate && delegate->answersItemClicked())
        delegate->itemClickedAtIndex(index, button);
}

void BLLiveToolBar::clearButton(platform::Button* button)
{
    if (!button)
        return;
    BLButton::clearContents(button);
    for (auto state : {platform::Button::Normal, platform::Button::Highlighted})
        button->setBackgroundImage(platform::Image(), state);
    button->setBackgroundColor(Qt::transparent);
    button->setTitleColor(Qt::transparent);
}

void BLLiveToolBar::setConnecteTalkStateWaiting()
{
    // The host's bar has no waiting state, so this does nothing for the host.
    if (!m_isAnchor)
        restyle(buttonWithTag(kLiveToolBarTags.introduce), kLiveToolBarStyle.waitImage);
}

void BLLiveToolBar::setConnecteTalkStateNormal()
{
    // The microphone replaces the host's first button (tag 10) but a listener's third (tag 12).
    const int micTag = m_isAnchor ? kLiveToolBarTags.message : kLiveToolBarTags.introduce;
    restyle(buttonWithTag(micTag), kLiveToolBarStyle.micImage);
    if (!m_isAnchor && buttonWithTag(kLiveToolBarTags.second))
        buttonWithTag(kLiveToolBarTags.second)->hide();
}

void BLLiveToolBar::setConnecteTalkStateSucced()
{
    restyle(buttonWithTag(kLiveToolBarTags.introduce), kLiveToolBarStyle.hangUpImage);
    if (!m_isAnchor && buttonWithTag(kLiveToolBarTags.second))
        buttonWithTag(kLiveToolBarTags.second)->show();
}

void BLLiveToolBar::updateConnecteTalkWithNumber(long number)
{
    auto* button = buttonWithTag(kLiveToolBarTags.second);
    if (!button)
        return;
    // clearButton leaves the title colour transparent, so the black colour set below must come
    // after it.
    clearButton(button);
    // The same badge picture and count text go on both states, so the button looks the same when
    // pressed.
    const auto background = platform::Image::named(QString::fromUtf8(kLiveToolBarStyle.waitingCountBackground));
    const QString title = QString::number(number);
    for (auto state : {platform::Button::Normal, platform::Button::Highlighted}) {
        button->setBackgroundImage(background, state);
        button->setTitle(title, state);
    }
    button->setTitleColor(Qt::black);
}
