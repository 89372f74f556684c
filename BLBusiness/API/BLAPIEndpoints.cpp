/*
 * Holds the constant catalogue of endpoint definitions, indexed directly by BLAPIEndpointId. Two
 * compile-time checks keep the table's size equal to Id::Count and each row at the position of its
 * id, so endpoint() indexes without searching. Parameter lists are fixed arrays of six whose
 * unused slots keep a null key, and parameters() cuts each list at the first null key.
 */
#include "BLBusiness/API/BLAPIEndpoints.h"

#include <QtGlobal>

namespace {

using Id = BLAPIEndpointId;
using M = BLAPIMethod;
using F = BLAPIForce;
// Short names for the four parameter forms, used in the rows below.
constexpr auto N = BLAPIParamForm::Number;
constexpr auto T = BLAPIParamForm::Text;
constexpr auto S = BLAPIParamForm::String;
constexpr auto P = BLAPIParamForm::PriceText;

// The paging parameters of the user-live, follow and fan lists; "cursor" is
// supplied from the second page on.
constexpr std::array<BLAPIParam, 6> kPagedList = {{{"uid", N}, {"cursor", N}, {"pageNo", N}, {"pageSize", N}}};
// The feeds: the signed-in user as text, the page, 20 a page.
constexpr std::array<BLAPIParam, 6> kFeed = {{{"uid", T}, {"pageNo", N}, {"pageSize", N}}};

// Rows give, in order, the id, facade operation, method, path, force and parameters, then
// optionally the upload part, passesDictionary and adoptsSessionToken; trailing fields left out
// keep their defaults. E.g. CellPhoneLogin ends with {}, false, true: no file part, its own
// parameters, the session token adopted. WriteRecord ends with {}, {}, true: no parameters, no
// part, the caller's dictionary passed as it is.
constexpr BLAPIEndpoint kCatalogue[] = {
    // Goods
    {Id::GoodsList, "fetchGoodsListWithType:force:callback:", M::GET, "/goods/list", F::Caller, {{{"typeId", N}}}},
    {Id::WalletBalance, "fetchWalletBalanceWithCallback:", M::GET, "/account/balance", F::Always, {}},
    // Me
    {Id::LiveList, "fetchLiveListWithUID:cursor:pageIndex:pageSize:force:callback:", M::GET, "/room/liveList",
     F::Caller, kPagedList},
    {Id::QueryUserInfo, "fetchUserInfoWithID:callback:", M::POST, "/user/queryUserInfo", F::Always, {{{"uid", N}}}},
    {Id::DeleteLive, "deleteLiveWithRoomID:callback:", M::POST, "/room/delete", F::Always, {{{"roomId", N}}}},
    {Id::SetUserInfo, "updateUserInfo:callback:", M::UPLOAD_OR_POST, "/user/setUserInfo", F::Always,
     {{{"nickname", S}, {"introduction", S}, {"gender", N}, {"outerId", S}, {"source", N}}},
     {"multipartFile", "head.png"}},
    {Id::BindGetuiClientID, "bindGetuiClientID:callback:", M::GET, "/user/bindGt", F::Always, {{{"cid", S}}}},
    {Id::QueryInviteCodes, "fetchInviteCodeWithCallback:", M::POST, "/user/queryInviteCodes", F::Always, {}},
    {Id::CheckInviteCode, "checkInviteCode:allback:", M::POST, "/user/checkInviteCode", F::Always,
     {{{"inviteCode", S}}}},
    {Id::ReportUser, "reportUser:callback:", M::POST, "/user/report", F::Always, {{{"content", N}}}},
    // Account
    {Id::SendValidateCode, "fetchSMSAuthCodeForLoginWithPhone:resultCallBack:", M::POST, "/user/sendValidateCode",
     F::Always, {{{"mobile", S}}}},
    {Id::CellPhoneLogin, "loginWithPhone:smsAuthCode:resultCallBack:", M::POST, "/user/cellPhoneLogin", F::Always,
     {{{"mobile", S}, {"code", S}}}, {}, false, true},
    {Id::MicroblogLogin, "loginWithWeiboUserInfo:resultCallBack:", M::POST, "/user/microblogLogin", F::Always,
     {{{"accessToken", S}, {"type", N}}}, {}, false, true},
    {Id::Logout, "logoutWithCallback:", M::POST, "/user/logout", F::Always, {}},
    // Pay
    {Id::CreateRoomOrder, "createOrderForRoomWithRoomID:callback:", M::POST, "/order/create", F::Always,
     {{{"orderType", N}, {"roomId", N}, {"payChannel", N}}}},
    {Id::CreateChargeOrder, "createOrderForChargeWithGoodsID:receipt:callback:", M::POST, "/order/create",
     F::Always, {{{"orderType", N}, {"goodsId", N}, {"payChannel", N}, {"receipt", S}}}},
    {Id::CreateGiftOrder, "createOrderForGiftWithRoomID:goodsID:receiveUser:callback:", M::POST, "/order/create",
     F::Always, {{{"orderType", N}, {"goodsId", N}, {"roomId", N}, {"receiveId", N}}}},
    // Live
    {Id::CreateRoom, "createRoom:backGroundImage:callback:", M::UPLOAD_OR_POST, "/room/create", F::Always,
     {{{"liveStartTime", T}, {"title", S}, {"uid", T}, {"price", P}, {"introduce", S}}}, {"backPic", "backPic.png"}},
    {Id::PublishPicture, "uploadImage:anchorId:roomId:callback:", M::UPLOAD_OR_POST, "/room/pubPic", F::Always,
     {{{"uid", T}, {"roomId", T}}}, {"pubPic", "backPic.png"}},
    {Id::StartLive, "startLive:callback:", M::POST, "/room/start", F::Always, {{{"roomId", T}}}},
    {Id::CountWatcher, "lisnerEnterRoom:callback:", M::POST, "/room/countwatcher", F::Always, {{{"roomId", T}}}},
    {Id::CancelLive, "cancelLive:callback:", M::POST, "/room/delete", F::Always, {{{"roomId", T}}}},
    {Id::UpdateLive, "updateLive:imageData:introduce:callback:", M::UPLOAD_OR_POST, "/room/update", F::Always,
     {{{"roomId", N}, {"introduce", S}}}, {"backPic", "backPic.png"}},
    {Id::QueryRoom, "queryRoomWithID:callback:", M::GET, "/room/queryById", F::Always, {{{"roomId", N}}}},
    {Id::AnthorEndLive, "anthorEndLive:callback:", M::POST, "/room/end", F::Always, {{{"roomId", N}}}},
    {Id::AudienceEndLive, "audienceEndLive:callback:", M::GET, "/room/audienceEnd", F::Always, {{{"roomId", N}}}},
    {Id::PublishedPictureList, "getPictureWithAnchorID:roomID:callback:", M::GET, "/room/pubPicList", F::Always,
     {{{"roomId", T}, {"uid", T}}}},
    {Id::UploadBackgroundPics, "uploadImage:image:callBack:", M::UPLOAD, "/room/uploadBackgroundPics", F::Always,
     {{{"roomId", N}}}, {"picFiles", "living.png"}},
    {Id::QueryBackgroundPics, "fetchImageList:callBack:", M::GET, "/room/queryBackgroundPics", F::Always,
     {{{"roomId", N}}}},
    {Id::DeleteBackgroundPics, "deleteImageArray:roomID:callBack:", M::POST, "/room/deleteBackgroundPics",
     F::Always, {{{"roomId", N}, {"picNames", S}}}},
    {Id::CountLikes, "uploadLikeNumberWithRoomID:LikeNumber:callback:", M::POST, "/room/countlikes", F::Always,
     {{{"roomId", N}, {"likes", N}}}},
    // Friends: the list operations take a force flag that has no effect.
    {Id::FollowList, "fetchFollowListWithUID:cursor:pageIndex:pageSize:force:callback:", M::GET,
     "/userrelation/getfollows", F::Always, kPagedList},
    {Id::Follow, "followUser:callback:", M::POST, "/userrelation/follow", F::Always, {{{"fromUid", N}, {"toUid", N}}}},
    {Id::Unfollow, "unFollowUser:callback:", M::POST, "/userrelation/unfollow", F::Always,
     {{{"fromUid", N}, {"toUid", N}}}},
    {Id::IsFollow, "fetchFollowStatusFromUser:toUser:callback:", M::POST, "/userrelation/isfollow", F::Always,
     {{{"fromUid", N}, {"toUid", N}}}},
    {Id::FanList, "fetchFanListWithUID:cursor:pageIndex:pageSize:force:callback:", M::GET,
     "/userrelation/getfollowers", F::Always, kPagedList},
    // Discovery
    {Id::HomeTimeline, "fetchDiscoveryListWithPage:resutlCallBack:", M::GET, "/room/homeTimeline", F::Always, kFeed},
    {Id::GlobalTimeline, "fetchTestDiscoveryListWithPage:resutlCallBack:", M::GET, "/room/globalTimeline",
     F::Always, kFeed},
    {Id::QueryAnchors, "fetchAnthorsListCursor:pageIndex:callback:", M::POST, "/user/queryAnchors", F::Always,
     {{{"uid", T}, {"pageNo", N}, {"pageSize", N}, {"cursor", N}}}},
    {Id::PreviewTimeline, "fetchLivePrewListPageIndex:callback:", M::GET, "/room/preview_timeline", F::Always, kFeed},
    // Config
    {Id::ConfigurationQuery, "getConfigWithCallback:", M::POST, "/configuration/query", F::Always, {}},
    {Id::Homepage, "fetchAdsWithCallBack:", M::GET, "/room/homepage", F::Always, {}},
    {Id::WriteRecord, "writeRecordMessge:callBack:", M::POST, "/message/writeMsg", F::Always, {}, {}, true},
    {Id::ReadRecord, "readRecordMessge:callBack:", M::GET, "/message/readMsg", F::Always, {}, {}, true},
};

// Fails the build when rows and enum ids (before Count) differ in number, so a row added or
// removed without its id is caught before endpoint() could index past the table.
static_assert(std::size(kCatalogue) == std::size_t(Id::Count), "one definition per endpoint id");

// Evaluated at compile time: compares each row's id with its position, e.g. row 0 must be
// GoodsList and row 1 WalletBalance.
constexpr bool inIdOrder()
{
    for (std::size_t i = 0; i < std::size(kCatalogue); ++i) {
        if (kCatalogue[i].id != Id(i))
            return false;
    }
    return true;
}
// With the size check, this makes kCatalogue[std::size_t(id)] the row of id, which endpoint()
// relies on.
static_assert(inIdOrder(), "definitions are listed in the order of their ids");

} // namespace

// Counts the leading entries with a non-null key. E.g. kFeed holds three, so the span has three,
// and an empty {} list gives an empty span. Entries after the first null key are never reached,
// and the array's size caps every row at six parameters.
std::span<const BLAPIParam> BLAPIEndpoint::parameters() const
{
    std::size_t count = 0;
    while (count < params.size() && params[count].key)
        ++count;
    return std::span<const BLAPIParam>(params.data(), count);
}

namespace BLAPIEndpoints {

const BLAPIEndpoint& endpoint(BLAPIEndpointId id)
{
    const auto index = std::size_t(id);
    // The range is checked in debug builds only; Count itself is out of range.
    Q_ASSERT(index < std::size(kCatalogue));
    return kCatalogue[index];
}

std::span<const BLAPIEndpoint> all()
{
    // The whole table, in id order, as a span over the static array, valid for the program's life.
    return kCatalogue;
}

} // namespace BLAPIEndpoints
