#pragma once
// The neutral room message the IM manager hands to its delegates.
#include <QByteArray>
#include <QDateTime>
#include <QString>

struct BMIMMessage {
    enum Type : qint32 { Text = 1, Custom = 2, System = 3 };
    enum Tips : qint32 { TipsNone = 0, TipsGroupCreated = 1, TipsGroupDismissed = 2 };

    bool isOwner = false;
    QString msgId;
    qint32 type = 0;
    QDateTime timestamp;
    qint32 status = 0;
    QString from;
    QString to;
    QString text;
    QByteArray customData;
    qint32 tips = TipsNone;
};
