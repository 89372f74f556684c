/*
 * Registers two automation hooks that read the newest open room screen each time they are called
 * and answer in JSON. roomMessages gives the tail of its comment list, its like count and two
 * clock readings. roomEntry flattens the state of the screen's room flow plus the screen's own
 * avRoomClosed. Each hook answers with a failure when there is no screen, and roomEntry also when
 * the screen has no flow. Nothing can be called before install has registered them.
 */
#include "BLUI/Live/BLLiveRoomHooks.h"

#include "BLUI/Live/BLLiveCommentCell.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "platform/automation/AutomationHooks.h"
#include "realtime/BLLiveRoomFlow.h"

#include <QJsonArray>

#include <algorithm>
#include <chrono>

namespace {

// Microseconds of the system-wide monotonic clock, comparable between the
// processes of one machine; 0 for a moment that has not come.
qint64 roomHookMicros(std::chrono::steady_clock::time_point at)
{
    using namespace std::chrono;
    // A default-constructed time point marks a moment not yet reached and gives 0. Any other gives
    // its microseconds since the steady clock's epoch.
    return at == steady_clock::time_point() ? 0 : duration_cast<microseconds>(at.time_since_epoch()).count();
}

QString stageName(BLLiveRoomFlow::Stage stage)
{
    // Each stage named here has its own text; any other value falls through to the empty string at
    // the end.
    switch (stage) {
    case BLLiveRoomFlow::Stage::Idle:
        return QStringLiteral("Idle");
    case BLLiveRoomFlow::Stage::SigningIn:
        return QStringLiteral("SigningIn");
    case BLLiveRoomFlow::Stage::Entering:
        return QStringLiteral("Entering");
    case BLLiveRoomFlow::Stage::ChatOnly:
        return QStringLiteral("ChatOnly");
    case BLLiveRoomFlow::Stage::InRoom:
        return QStringLiteral("InRoom");
    case BLLiveRoomFlow::Stage::Closing:
        return QStringLiteral("Closing");
    }
    return QString();
}

} // namespace

void BLLiveRoomHooks::install()
{
    platform::AutomationHooks::add(QString::fromLatin1(kRoomMessagesHook), [](const QJsonObject& args) {
        BLLiveViewController* screen = BLLiveViewController::newest();
        if (!screen)
            return platform::AutomationHooks::failure(QStringLiteral("no live room is open"));
        const QList<BLMessage>& messages = screen->comments().messageArray();
        // An absent or non-integer "last" defaults to the list size, so every line is returned.
        const qsizetype last = args.value(QLatin1String("last")).toInteger(messages.size());
        QJsonArray lines;
        // With 10 messages and last = 3 the loop starts at 7 and sends 7..9. A last above the size
        // clamps the start to 0. A last of 0 or below starts at or past the end and sends no
        // lines.
        for (qsizetype i = std::max<qsizetype>(0, messages.size() - last); i < messages.size(); ++i)
            lines.append(BLLiveCommentCell::lineText(messages.at(i)));
        // Both times pass through roomHookMicros, so one that has never been set reads 0.
        return QJsonObject{{"lines", lines},
                           {"likeNumber", screen->likeNumber()},
                           {"lastLineAt", roomHookMicros(screen->comments().lastLineAddedAt())},
                           {"commentSentAt", roomHookMicros(screen->comments().lastSentAt())}};
    });
    platform::AutomationHooks::add(QString::fromLatin1(kRoomEntryHook), [](const QJsonObject&) {
        BLLiveViewController* screen = BLLiveViewController::newest();
        if (!screen || !screen->flow())
            return platform::AutomationHooks::failure(QStringLiteral("no live room is open"));
        // Dereferenced only after the null check above.
        const BLLiveRoomFlow& flow = *screen->flow();
        // Everything but avRoomClosed comes from the flow. The wait is sent as its name converted
        // from Latin-1.
        return QJsonObject{{"stage", stageName(flow.stage())},
                           {"audioEntered", flow.audioEntered()},
                           {"avRoomClosed", screen->avRoomClosed()},
                           {"linkDown", flow.isLinkDown()},
                           {"reentries", flow.reentryCount()},
                           {"chatGroupCode", flow.chatGroupCode()},
                           {"waitingForHost", flow.isWaitingForHost()},
                           {"wait", QString::fromLatin1(BLListenerWait::name(flow.listenerWait()))},
                           {"laterEntries", flow.laterEntryCount()}};
    });
}
