#pragma once
// The facade of the service's API: one operation per request definition,
// grouped by area. Each builds the parameters of its definition in
// BLAPIEndpoints, hands them to the API core and returns the request id;
// the answer comes through the callback as a BLAPIResult, on the main
// thread (or at once, on the calling thread, when the filter refuses).
#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/API/BLAPIEndpoints.h"
#include "BLBusiness/API/BLAPIResult.h"

class BLRoom;
class BLUser;

class BLAPIManager {
public:
    using Callback = BLAPICoreManager::ResultBlock;
    // The value an operation supplies for one parameter of its definition.
    using Arg = std::variant<qint64, double, QString>;
    using Args = QList<std::pair<const char*, Arg>>;

    static constexpr qint64 kFeedPageSize = 20;

    static void stopRequestWithRequestId(const QString& requestId);
    static void cleanupAPILimitedData();

    // Goods
    static QString fetchGoodsListWithType(qint64 type, bool force, Callback callback);
    static QString fetchWalletBalanceWithCallback(Callback callback);

    // Me
    static QString fetchLiveListWithUID(qint64 uid, qint64 cursor, qint64 pageIndex, qint64 pageSize, bool force,
                                        Callback callback);
    static QString fetchUserInfoWithID(qint64 uid, Callback callback);
    static QString deleteLiveWithRoomID(qint64 roomId, Callback callback);
    // An upload with the user's avatar data when there is some.
    static QString updateUserInfo(const BLUser& user, Callback callback);
    static QString bindGetuiClientID(const QString& clientId, Callback callback);
    static QString fetchInviteCodeWithCallback(Callback callback);
    static QString checkInviteCode(const QString& inviteCode, Callback allback);
    static QString reportUser(qint64 uid, Callback callback);

    // Account
    static QString fetchSMSAuthCodeForLoginWithPhone(const QString& phone, Callback resultCallBack);
    static QString loginWithPhone(const QString& phone, const QString& smsAuthCode, Callback resultCallBack);
    // Takes the Weibo access token of the social user; without one nothing
    // is sent, the id is empty and the callback is never called.
    static QString loginWithWeiboUserInfo(const QString& weiboAccessToken, Callback resultCallBack);
    static QString logoutWithCallback(Callback callback);

    // Pay: every order request is answered, also two identical ones.
    static QString createOrderForRoomWithRoomID(qint64 roomId, Callback callback);
    static QString createOrderForChargeWithGoodsID(qint64 goodsId, const QString& receipt, Callback callback);
    static QString createOrderForGiftWithRoomID(qint64 roomId, qint64 goodsID, qint64 receiveUser, Callback callback);

    // Live
    // Needs the room's title and introduction (empty texts allowed); the
    // cover, when given, goes as JPEG.
    static QString createRoom(const BLRoom& room, const QImage& backGroundImage, Callback callback);
    // A picture the host shows (JPEG), "/room/pubPic".
    static QString uploadImage(const QImage& image, qint64 anchorId, qint64 roomId, Callback callback);
    static QString startLive(qint64 roomId, Callback callback);
    static QString lisnerEnterRoom(qint64 roomId, Callback callback);
    static QString cancelLive(qint64 roomId, Callback callback);
    static QString updateLive(qint64 roomId, const QByteArray& imageData, const QString& introduce, Callback callback);
    static QString queryRoomWithID(qint64 roomId, Callback callback);
    static QString anthorEndLive(qint64 roomId, Callback callback);
    static QString audienceEndLive(qint64 roomId, Callback callback);
    static QString getPictureWithAnchorID(qint64 anchorId, qint64 roomId, Callback callback);
    // A picture of the room's picture board, "/room/uploadBackgroundPics";
    // without bytes nothing is sent, the id is empty, no callback.
    static QString uploadImage(qint64 roomId, const QByteArray& image, Callback callBack);
    static QString fetchImageList(qint64 roomId, Callback callBack);
    // Sends the first address; with no address nothing is sent, the id is
    // empty, no callback.
    static QString deleteImageArray(const QStringList& array, qint64 roomId, Callback callBack);
    static QString uploadLikeNumberWithRoomID(qint64 roomId, qint64 likeNumber, Callback callback);

    // Friends (the force flag of the lists has no effect)
    static QString fetchFollowListWithUID(qint64 uid, qint64 cursor, qint64 pageIndex, qint64 pageSize, bool force,
                                          Callback callback);
    static QString followUser(qint64 uid, Callback callback);
    static QString unFollowUser(qint64 uid, Callback callback);
    static QString fetchFollowStatusFromUser(qint64 fromUid, qint64 toUser, Callback callback);
    static QString fetchFanListWithUID(qint64 uid, qint64 cursor, qint64 pageIndex, qint64 pageSize, bool force,
                                       Callback callback);

    // Discovery
    // With a reader, the answer's bytes go to it instead of being decoded
    // into the result's body.
    static QString fetchDiscoveryListWithPage(qint64 page, Callback resutlCallBack, BLAPIAnswerReader reader = {});
    static QString fetchTestDiscoveryListWithPage(qint64 page, Callback resutlCallBack, BLAPIAnswerReader reader = {});
    // No "cursor" while it is -1.
    static QString fetchAnthorsListCursor(qint64 cursor, qint64 pageIndex, Callback callback);
    static QString fetchLivePrewListPageIndex(qint64 pageIndex, Callback callback);

    // Config
    static QString getConfigWithCallback(Callback callback);
    static QString fetchAdsWithCallBack(Callback callBack);
    static QString writeRecordMessge(const QJsonObject& record, Callback callBack);
    static QString readRecordMessge(const QJsonObject& query, Callback callBack);

    // The parameters a definition sends for the supplied values (each
    // converted to the definition's form; unsupplied ones left out).
    static QJsonObject parametersFor(const BLAPIEndpoint& endpoint, const Args& args);
    // JPEG of quality 0.5, empty for a null image.
    static QByteArray jpegData(const QImage& image);

private:
    // With a token, the request sends that one instead of the token stored
    // when the exchange begins.
    static QString send(BLAPIEndpointId id, const Args& args, Callback callback, bool callerForce = true,
                        const QByteArray& partData = {}, std::optional<QString> accessToken = std::nullopt,
                        BLAPIAnswerReader reader = {}, const QString& deviceKeyPhone = {});
    static QString sendDictionary(BLAPIEndpointId id, const QJsonObject& fields, Callback callback);
    static QString sendPagedList(BLAPIEndpointId id, qint64 uid, qint64 cursor, qint64 pageIndex, qint64 pageSize,
                                 bool force, Callback callback);
    static QString sendFeed(BLAPIEndpointId id, qint64 page, Callback callback, BLAPIAnswerReader reader = {});
};
