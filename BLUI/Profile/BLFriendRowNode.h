#pragma once
// One user of a follow, fan or resident-host list: who the user is, the
// texts a row shows, and whether the signed-in user follows them. The
// follow mark is the one thing a row changes in place (after the server
// agreed to a follow or unfollow).
#include "BLUI/Common/BLTableRowNode.h"

#include <QString>

class BLFriendRowNode : public BLTableRowNode {
public:
    static constexpr double kHeight = 84.0;

    BLFriendRowNode() { setHeight(kHeight); }

    qint64 userID() const { return m_userID; }
    void setUserID(qint64 userID) { m_userID = userID; }
    QString avatarURL() const { return m_avatarURL; }
    void setAvatarURL(const QString& url) { m_avatarURL = url; }
    // The introduction exactly as received.
    QString subTitle() const { return m_subTitle; }
    void setSubTitle(const QString& subTitle) { m_subTitle = subTitle; }
    bool isFollowed() const { return m_follow; }
    void setFollow(bool follow) { m_follow = follow; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // The introduction, or "暂无简介" when there is none.
    QString desc() const { return m_desc; }
    void setDesc(const QString& desc) { m_desc = desc; }
    QString fansCount() const { return m_fansCount; }
    void setFansCount(const QString& count) { m_fansCount = count; }
    QString liveCount() const { return m_liveCount; }
    void setLiveCount(const QString& count) { m_liveCount = count; }

private:
    qint64 m_userID = 0;
    QString m_avatarURL;
    QString m_subTitle;
    bool m_follow = false;
    QString m_name;
    QString m_desc;
    QString m_fansCount;
    QString m_liveCount;
};

using BLFriendRowNodePtr = std::shared_ptr<BLFriendRowNode>;
