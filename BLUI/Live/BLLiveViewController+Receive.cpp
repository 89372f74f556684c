// The room's two dispatch tables: what the screen does with each room
// message it receives (by code), and what each entry of the tool bar opens.
// Each feature adds its own row here and keeps its handler in its own file.
#include "BLUI/Live/BLLiveViewController.h"

#include "BLCore/BLClick.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLFormatText.h"
#include "platform/ui/ScrollView.h"
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BLRoomMessage.h"

namespace {

// The look: the texts shown.
constexpr struct {
    const char* enteredLine = "进入直播间";
    const char* firstLikeLine = "我给播主点个赞！";
    const char* followLine = "我关注了播主";
    const char* textToast = "收到:%@";
} kLiveRoomReceiveStyle;

// The analytics events the tool bar's entries report.
constexpr struct {
    const char* chat = "click_liveroom_chat";
} kLiveRoomReceiveEvents;

} // namespace

// ---- Received messages --------------------------------------------------------

// Only messages taken from their authenticated sender get here; the flow
// ends the room on 103 and takes a waiting listener into the audio room on
// 105 itself.
void BLLiveViewController::receivedRoomMessage(const BMIMMessage&, const BLRoomMessage::Verdict& verdict)
{
    dealIMCustomMessage(verdict);
    m_comments->markForReload();
}

void BLLiveViewController::dealIMCustomMessage(const BLRoomMessage::Verdict& verdict)
{
    const BLMessage& message = verdict.message;
    switch (message.type) {
    case BLRoomMessageTypeEnterRoom:
        return receivedEnterRoom(message);
    case BLRoomMessageTypeLiveStarted:
        return; // the flow tells a listener the live is on air (liveOnAir)
    case BLRoomMessageTypeComment:
        return receivedComment(verdict);
    case BLRoomMessageTypeLike:
        return m_likes->receivedLike(message);
    case BLRoomMessageTypeFirstLike:
        m_comments->addLine(message, BLLocalizedString(kLiveRoomReceiveStyle.firstLikeLine));
        return m_likes->receivedLike(message);
    case BLRoomMessageTypeGift:
        return receivedGift(verdict);
    case BLRoomMessageTypeFollow:
        return m_comments->addLine(message, BLLocalizedString(kLiveRoomReceiveStyle.followLine));
    case BLRoomMessageTypeShowPicture:
        return m_pictures->receivedShowPicture(message);
    case BLRoomMessageTypeClosePicture:
        return closeShowImage();
    default:
        // 103 is the flow's; 511 and unknown codes change nothing.
        return;
    }
}

void BLLiveViewController::receivedEnterRoom(const BLMessage& message)
{
    m_comments->addLine(message, BLLocalizedString(kLiveRoomReceiveStyle.enteredLine));
    // A listener who comes in late sees the picture on screen.
    m_pictures->announcePicture();
}

// A comment whose content is not a text is not shown.
void BLLiveViewController::receivedComment(const BLRoomMessage::Verdict& verdict)
{
    const QJsonValue content = verdict.object.value(QLatin1String(BLMessage::kKeyContent));
    if (!content.isString())
        return;
    m_comments->addLine(verdict.message, content.toString());
}

void BLLiveViewController::receivedTextMessage(const BMIMMessage& received)
{
    const QString toast =
        BLFormatText::filled(BLFormatText::localized(kLiveRoomReceiveStyle.textToast), {received.text});
    BLToast::showToast(toast, view());
    m_comments->markForReload();
}

// The flow ends the room on the dismissal (tips 2) itself.
void BLLiveViewController::receivedSystemMessage(const BMIMMessage&)
{
    m_comments->markForReload();
}

void BLLiveViewController::droppedRoomMessage(const BMIMMessage&, const BLRoomMessage::Verdict&)
{
    m_comments->markForReload();
}

// ---- Sending and the parts' shared moments ---------------------------------------

void BLLiveViewController::sendMessage(qint32 type, const std::optional<QJsonValue>& content)
{
    if (m_flow)
        m_flow->sendMessage(type, content);
}

// A tap on the room, or a comment sent: the input goes away and the page
// moves again.
void BLLiveViewController::resetSubviewState()
{
    m_comments->hideTextView();
    if (m_scrollView)
        m_scrollView->setScrollEnabled(true);
}

// A tap on a listener's room: the input goes away, a heart and a like.
void BLLiveViewController::contentViewClick()
{
    resetSubviewState();
    m_likes->contentTapped();
}

// ---- The tool bar ---------------------------------------------------------------

void BLLiveViewController::itemClickedAtIndex(int index, platform::Button*)
{
    switch (index) {
    case 0:
        BLClick::event(QString::fromLatin1(kLiveRoomReceiveEvents.chat));
        return showTextView();
    case 1:
        if (m_isAnchor)
            return toolBarPictureTapped();
        return giftItemClicked();
    case 2:
        return toolBarIntroductionTapped();
    case 3:
        return toolBarShareTapped();
    default:
        return;
    }
}
