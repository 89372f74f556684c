#include "BLUI/Live/BLLiveRoomHooks.h"

#include "BLUI/Live/BLLiveCommentCell.h"
#include "BLUI/Live/BLLiveViewController.h"
#include "platform/automation/AutomationHooks.h"

#include <QJsonArray>

void BLLiveRoomHooks::install()
{
    platform::AutomationHooks::add(QString::fromLatin1(kRoomMessagesHook), [](const QJsonObject&) {
        BLLiveViewController* screen = BLLiveViewController::newest();
        if (!screen)
            return platform::AutomationHooks::failure(QStringLiteral("no live room is open"));
        QJsonArray lines;
        for (const BLMessage& message : screen->messageArray())
            lines.append(BLLiveCommentCell::lineText(message));
        return QJsonObject{{"lines", lines}, {"likeNumber", screen->likeNumber()}};
    });
}
