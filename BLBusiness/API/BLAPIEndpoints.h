#pragma once
// The catalogue of the service's API: one declarative definition per
// request (method, path, force flag, the parameters it may send and in what
// form, its upload part). The facade's operations read their definition
// from here and only supply values.
#include <array>
#include <span>

enum class BLAPIEndpointId : int {
    // Goods
    GoodsList,
    WalletBalance,
    // Me
    LiveList,
    QueryUserInfo,
    DeleteLive,
    SetUserInfo,
    BindGetuiClientID,
    QueryInviteCodes,
    CheckInviteCode,
    ReportUser,
    // Account
    SendValidateCode,
    CellPhoneLogin,
    MicroblogLogin,
    Logout,
    // Pay
    CreateRoomOrder,
    CreateChargeOrder,
    CreateGiftOrder,
    // Live
    CreateRoom,
    PublishPicture,
    StartLive,
    CountWatcher,
    CancelLive,
    UpdateLive,
    QueryRoom,
    AnthorEndLive,
    AudienceEndLive,
    PublishedPictureList,
    UploadBackgroundPics,
    QueryBackgroundPics,
    DeleteBackgroundPics,
    CountLikes,
    // Friends
    FollowList,
    Follow,
    Unfollow,
    IsFollow,
    FanList,
    // Discovery
    HomeTimeline,
    GlobalTimeline,
    QueryAnchors,
    PreviewTimeline,
    // Config
    ConfigurationQuery,
    Homepage,
    WriteRecord,
    ReadRecord,

    Count
};

enum class BLAPIMethod {
    GET,
    POST,
    UPLOAD,
    // An upload when picture data is given, else a form POST.
    UPLOAD_OR_POST,
};

enum class BLAPIForce {
    Always, // the filter is bypassed
    Caller, // the caller's flag decides
};

enum class BLAPIParamForm {
    Number,    // a 64-bit integer number
    Text,      // the decimal text of a 64-bit integer ("%lld")
    String,    // a string
    PriceText, // the text of a double with six decimals ("%f")
};

struct BLAPIParam {
    const char* key = nullptr;
    BLAPIParamForm form = BLAPIParamForm::Number;
};

struct BLAPIUploadPart {
    const char* name = nullptr; // null: the request has no file part
    const char* fileName = nullptr;
};

struct BLAPIEndpoint {
    BLAPIEndpointId id;
    const char* operation; // the facade operation
    BLAPIMethod method;
    const char* path;
    BLAPIForce force;
    // The parameters the request may send; an operation leaves a parameter
    // out by not supplying it. Empty with passesDictionary.
    std::array<BLAPIParam, 6> params;
    BLAPIUploadPart part = {};
    // The caller's dictionary goes as it is (playback records).
    bool passesDictionary = false;
    // A successful answer always stores its session token.
    bool adoptsSessionToken = false;

    std::span<const BLAPIParam> parameters() const;
};

namespace BLAPIEndpoints {

inline constexpr const char* kUploadPartType = "multipart/form-data";

const BLAPIEndpoint& endpoint(BLAPIEndpointId id);
std::span<const BLAPIEndpoint> all();

} // namespace BLAPIEndpoints
