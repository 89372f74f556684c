#pragma once
// What screens use of the IM manager: sending into the current room chat
// group, its member count and member list, and the delegate set.
#include "realtime/BMIMManagerDelegate.h"

#include "sdk/im/IMClient.h"

#include <functional>
#include <memory>

class BMIMManager {
public:
    virtual ~BMIMManager() = default;

    virtual void sendMessage(const QString& text) = 0;
    virtual void sendCumtomMessage(const QByteArray& data) = 0;
    // The member count of the current group; 0 on failure. The completion
    // runs on the messaging client's thread.
    virtual void groupOnlineNumber(std::function<void(int count)> completion) = 0;
    // The messaging client's own callbacks, passed through; neither is
    // called when there is no current group.
    virtual void getGroupMembers(quint64 nextSeq, sdk::im::MemberListSuccess succ, sdk::im::Failure fail) = 0;

    // Delegates are held weakly (see BMDelegateSet).
    virtual void addDelegate(const std::shared_ptr<BMIMManagerDelegate>& delegate) = 0;
    virtual void removeDelegate(const BMIMManagerDelegate* delegate) = 0;
};
