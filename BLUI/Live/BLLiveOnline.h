#pragma once
// The live room's online users: the count in the state view (the members
// but the host) and the avatars in the strip, fetched after every entry
// and then on every sixth tick of the room's state timer after the
// membership changed.
//
// Lifetime and threads: main thread; owned by the room screen. The
// messaging manager answers through main-queue posts guarded by the part.
// It is the delegate of its strip.
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Live/BLLiveOnlineUsersDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>

class BLLiveOnlineUsers;
namespace platform {
class Label;
}
namespace sdk::im {
struct MemberInfo;
}

class BLLiveOnline final : public QObject, public BLLiveOnlineUsersDelegate {
    Q_OBJECT
public:
    explicit BLLiveOnline(QObject* parent = nullptr);

    BLLiveOnlineUsers* setupOnlineUserView(QWidget* parent);
    void setCountLabel(platform::Label* label) { m_countLabel = label; }

    // One tick of the state timer.
    void reloadOnlinUsers();
    // The chat group's membership changed (event ids 1 and 2).
    void endpointsUpdateInfo(qint32 eventId);
    void getOnlineUser();
    void getOnlineNum();
    void getMember();
    // BLLiveOnlineUsersDelegate
    void clickHeadImageWithUser(const BLUser& user) override;

    const QList<BLUser>& onlineUserArray() const { return m_onlineUserArray; }
    bool needToReloadUser() const { return m_needToReloadUser; }
    // "%@人" of the members but the host.
    static QString onlineCountText(int members);

signals:
    void userTapped(const BLUser& user);

private:
    static BLUser onlineUser(const sdk::im::MemberInfo& member, const QString& picturePath);

    qint64 m_timeCount = 0;
    bool m_needToReloadUser = false;
    QList<BLUser> m_onlineUserArray;
    QPointer<BLLiveOnlineUsers> m_onlineUserView;
    QPointer<platform::Label> m_countLabel;
};
