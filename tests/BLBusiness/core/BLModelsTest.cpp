// The records, their key tables, the two readers of a user and the mapper's
// conversions.
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include "BLBusiness/Models/BLAd.h"
#include "BLBusiness/Models/BLAnthor.h"
#include "BLBusiness/Models/BLCarousel.h"
#include "BLBusiness/Models/BLDiscovery.h"
#include "BLBusiness/Models/BLFriend.h"
#include "BLBusiness/Models/BLGoods.h"
#include "BLBusiness/Models/BLInviteCode.h"
#include "BLBusiness/Models/BLLiveEnd.h"
#include "BLBusiness/Models/BLRecord.h"
#include "BLBusiness/Models/BLReordContent.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLSelectPictureViewModel.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLBusiness/Push/BLRemoteNotification.h"
#include "BLBusiness/core/BusinessTestSupport.h"
#include "BLCore/BLJsonDocument.h"

using namespace bltest;

namespace {

// Parses a JSON text into an object. An invalid text fails the current test through EXPECT but
// still returns an empty object, so a case loop goes on.
QJsonObject modelJson(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

} // namespace

// Parsing a null value gives a default-constructed user: sinaUid "0", loginType -1 and a default
// statistic record. Parsing an empty object instead gives the values used for missing keys: an
// empty sinaUid, loginType 0 and no statistic record.
TEST(BLUserTest, ParseOfNothingIsTheDefaultUserAndOfAnEmptyDictionaryTheGettersDefaults)
{
    const BLUser none = BLUser::parse(QJsonValue());
    EXPECT_EQ(none.uid(), 0);
    EXPECT_EQ(none.sinaUid(), QStringLiteral("0"));
    EXPECT_EQ(none.loginType(), -1);
    ASSERT_TRUE(none.statisticInfo().has_value());
    EXPECT_EQ(*none.statisticInfo(), BLStatisticInfo());

    const BLUser empty = BLUser::parse(QJsonObject());
    EXPECT_EQ(empty.uid(), 0);
    EXPECT_EQ(empty.sinaUid(), QStringLiteral(""));
    EXPECT_EQ(empty.loginType(), 0);
    EXPECT_FALSE(empty.statisticInfo().has_value());
}

// Ids and flags accept both texts and numbers. 9007199254740993 is above 2^53, so it comes back
// exact only if it is never held as a double. "true", "YES" and 1 read as anchor; 0, null and "no"
// do not. An array id reads as 0.
TEST(BLUserTest, ParseReadsFlagsAndIdsFromTextsAndNumbers)
{
    const struct {
        const char* text;
        qint64 uid;
        bool anchor;
    } cases[] = {
        {R"({"id":"123","isAnchor":"true"})", 123, true},
        {R"({"id":123,"isAnchor":1})", 123, true},
        {R"({"id":9007199254740993,"isAnchor":"YES"})", 9007199254740993LL, true},
        {R"({"id":"9223372036854775807","isAnchor":0})", 9223372036854775807LL, false},
        {R"({"id":null,"isAnchor":null})", 0, false},
        {R"({"id":[1],"isAnchor":"no"})", 0, false},
    };
    for (const auto& c : cases) {
        const BLUser user = BLUser::parse(modelJson(c.text));
        EXPECT_EQ(user.uid(), c.uid) << c.text;
        EXPECT_EQ(user.isAnchor(), c.anchor) << c.text;
    }
}

// Every setter is used, so that toDictionary, then parse, then toDictionary again give the same
// dictionary. Fans are written under "followerNumber", and the uid above 2^53 must survive the
// round trip.
TEST(BLUserTest, DictionaryFormRoundTripsEveryStoredField)
{
    BLUser user;
    user.setUid(9007199254740993LL);
    user.setName(QStringLiteral("小明"));
    user.setHeadImageURL(QStringLiteral("https://p/a.png"));
    user.setSex(2);
    user.setLoginType(3);
    user.setIntroduction(QStringLiteral("intro"));
    user.setPhone(QStringLiteral("13800138000"));
    user.setTencentSDKSign(QStringLiteral("sig"));
    user.setSinaUid(QStringLiteral("w1"));
    user.setSinaNickname(QStringLiteral("wn"));
    user.setSinaHeadImageURL(QStringLiteral("https://w/a.png"));
    user.setAnchor(true);
    user.setFollowed(true);
    user.setStatus(true);
    BLStatisticInfo info;
    info.setDiamond(1);
    info.setGold(2);
    info.setRoom(3);
    info.setFollow(4);
    info.setFans(5);
    user.setStatisticInfo(info);

    const QJsonObject dict = user.toDictionary();
    EXPECT_EQ(dict.value("id").toInteger(), 9007199254740993LL);
    EXPECT_EQ(dict.value("statisticInfo").toObject().value("followerNumber").toInteger(), 5);
    const BLUser back = BLUser::parse(dict);
    EXPECT_EQ(back.toDictionary(), dict);
    EXPECT_EQ(back.uid(), user.uid());
    EXPECT_EQ(back.name(), user.name());
    EXPECT_EQ(back.tencentSDKSign(), user.tencentSDKSign());
    EXPECT_TRUE(back.isAnchor() && back.isFollowed() && back.status());
    EXPECT_EQ(*back.statisticInfo(), info);
}

// The mapper keeps the default-constructed values for absent keys: loginType stays -1, sinaUid
// stays "0" and the statistic record stays present. Parsing {} gives 0, "" and no record instead.
// The number 12 becomes the text "12", and the text "1" becomes the sex 1.
TEST(BLUserTest, MapperKeepsDefaultsForMissingKeysUnlikeParse)
{
    const QJsonObject dict = modelJson(R"({"id":5,"nickname":12,"gender":"1"})");
    const BLUser mapped = BLModelMapper::object<BLUser>(dict);
    EXPECT_EQ(mapped.uid(), 5);
    EXPECT_EQ(mapped.name(), QStringLiteral("12")) << "a number for a text field becomes its text";
    EXPECT_EQ(mapped.sex(), 1);
    EXPECT_EQ(mapped.loginType(), -1);
    EXPECT_EQ(mapped.sinaUid(), QStringLiteral("0"));
    EXPECT_TRUE(mapped.statisticInfo().has_value());
}

// Each service key feeds its getter. "shortRoomId" given as the text "77" reads 77, the price text
// "9.9" reads 9.9, and "paid" set to "yes" reads true. "actualTime" feeds liveRealStartTime and
// "backPicSmall" feeds the thumbnail. The last check makes the dictionary form round-trip.
TEST(BLRoomTest, KeyTableReadsEveryField)
{
    const auto room = BLRoom::parse(modelJson(R"({"roomId":9007199254740993,"shortRoomId":"77","uid":42,"title":"T",
        "introduce":"I","price":"9.9","liveStartTime":1,"actualTime":2,"liveEndTime":3,"backPic":"b","backPicSmall":"s",
        "costTime":"1:00","status":4,"payNumber":5,"diamonds":6,"watchNumber":7,"paid":"yes","videoUrl":"v",
        "pushFlow":"rtmp://p","likeCount":8,"isImmeStart":true,"onlineNumber":9})"));
    ASSERT_TRUE(room.has_value());
    EXPECT_EQ(room->roomID(), 9007199254740993LL);
    EXPECT_EQ(room->shortRoomID(), 77);
    EXPECT_EQ(room->anthorUID(), 42);
    EXPECT_EQ(room->title(), QStringLiteral("T"));
    EXPECT_DOUBLE_EQ(room->price(), 9.9);
    EXPECT_EQ(room->liveRealStartTime(), 2);
    EXPECT_EQ(room->liveEndTime(), 3);
    EXPECT_EQ(room->thumbImageURLString(), QStringLiteral("s"));
    EXPECT_EQ(room->liveTimeString(), QStringLiteral("1:00"));
    EXPECT_EQ(room->roomState(), 4);
    EXPECT_EQ(room->boughtUserCount(), 5);
    EXPECT_EQ(room->joinedUserCount(), 7);
    EXPECT_TRUE(room->isPaid());
    EXPECT_EQ(room->pushFlow(), QStringLiteral("rtmp://p"));
    EXPECT_EQ(room->praiseCount(), 8);
    EXPECT_TRUE(room->startNow());
    EXPECT_EQ(room->onlineUserCount(), 9);
    EXPECT_EQ(BLRoom::parse(room->toDictionary())->toDictionary(), room->toDictionary());
}

// parse gives nothing for a text or an array. With only roomId present, status reads 0 and title
// stays a null string, which toDictionary leaves out instead of writing an empty text.
TEST(BLRoomTest, ParseNeedsADictionaryAndAMissingStatusReadsZero)
{
    EXPECT_FALSE(BLRoom::parse(QJsonValue("text")).has_value());
    EXPECT_FALSE(BLRoom::parse(QJsonArray{}).has_value());
    const auto room = BLRoom::parse(modelJson(R"({"roomId":1})"));
    EXPECT_EQ(room->roomState(), 0);
    EXPECT_TRUE(room->title().isNull());
    EXPECT_FALSE(room->toDictionary().contains("title")) << "absent texts are left out";
}

// priceString drops trailing zeros: 5.0 gives "5", 12.5 gives "12.5" and 0 gives "0". isFree holds
// only for a price of 0.
TEST(BLRoomTest, PriceTextsUseAsFewDecimalsAsNeeded)
{
    const struct {
        double price;
        const char* text;
    } cases[] = {{0, "0"}, {5.0, "5"}, {9.9, "9.9"}, {0.25, "0.25"}, {12.5, "12.5"}, {0.1, "0.1"}};
    for (const auto& c : cases) {
        BLRoom room;
        room.setPrice(c.price);
        EXPECT_EQ(room.priceString(), QString::fromLatin1(c.text)) << c.price;
        EXPECT_EQ(room.isFree(), c.price == 0);
    }
}

// desc keeps the first 20 UTF-16 units. 25 letters are cut to 20, and exactly 20 stay whole. With
// 19 letters and then an emoji, the cut at unit 20 would split the emoji's surrogate pair, so the
// emoji and everything after it are dropped, leaving 19.
TEST(BLRoomTest, DescriptionIsCutAtTwentyUnitsButNeverInsideACharacter)
{
    BLRoom room;
    room.setIntroduce(QString(25, QLatin1Char('a')));
    EXPECT_EQ(room.desc(), QString(20, QLatin1Char('a')));
    room.setIntroduce(QString(20, QLatin1Char('b')));
    EXPECT_EQ(room.desc(), QString(20, QLatin1Char('b')));
    room.setIntroduce(QString(19, QLatin1Char('c')) + QStringLiteral("😀tail"));
    EXPECT_EQ(room.desc(), QString(19, QLatin1Char('c')));
}

// isAnthor compares the room's host uid with the uid of the saved user, 42. The session is reset
// before and after, so the saved user neither comes from nor leaks into another test.
TEST(BLRoomTest, HostIsTheSignedInUser)
{
    resetSession();
    BLUser me;
    me.setUid(42);
    BLUserInfo::saveUser(me);
    BLRoom room;
    room.setAnthorUID(42);
    EXPECT_TRUE(room.isAnthor());
    room.setAnthorUID(43);
    EXPECT_FALSE(room.isAnthor());
    EXPECT_EQ(room.anthorUIDString(), QStringLiteral("43"));
    resetSession();
}

// The "golds" key feeds icons and "likeCount" feeds praiseCount, and costTime is kept as given. A
// default record's liveTimeString is empty, and parsing a null value gives nothing.
TEST(BLModelsTest, LiveEndFiguresFromTheirKeys)
{
    const auto end = BLLiveEnd::parse(modelJson(R"({"roomId":1,"uid":2,"payNumber":3,"diamonds":4,"watchNumber":5,
        "golds":6,"costTime":"01:02:03","likeCount":7})"));
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->icons(), 6);
    EXPECT_EQ(end->liveTimeString(), QStringLiteral("01:02:03"));
    EXPECT_EQ(end->praiseCount(), 7);
    EXPECT_EQ(BLLiveEnd().liveTimeString(), QStringLiteral(""));
    EXPECT_FALSE(BLLiveEnd::parse(QJsonValue()).has_value());
}

// Entries read the user from "userResp" and the room from "roomResq". The text entry is skipped,
// so four inputs give three entries. paid 1 reads true, status "4" reads 4, a missing room stays
// absent, and a room given as a JSON text is parsed like a dictionary.
TEST(BLModelsTest, FeedEntryReadsUserAndRoomFromTheirKeysSpelledAsTheServerDoes)
{
    const auto entries = BLDiscovery::parseWithDiscoveryDictArray(QJsonDocument::fromJson(R"([
        {"paid":1,"userResp":{"id":"7","nickname":"主播"},"roomResq":{"roomId":11,"status":"4"}},
        {"paid":false,"userResp":{"id":8}},
        "not an entry",
        {"roomResq":"{\"roomId\":12}"}])").array());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].isPaid());
    EXPECT_EQ(entries[0].user()->uid(), 7);
    EXPECT_EQ(entries[0].user()->name(), QStringLiteral("主播"));
    EXPECT_EQ(entries[0].room()->roomID(), 11);
    EXPECT_EQ(entries[0].room()->roomState(), 4);
    EXPECT_FALSE(entries[1].room().has_value());
    EXPECT_EQ(entries[2].room()->roomID(), 12) << "a JSON text where a record is expected";
}

// Equality compares room ids, and a missing room counts as id 0. Two empty entries are equal, a
// room with id 0 still equals no room, and id 5 differs.
TEST(BLModelsTest, FeedEntriesAreEqualByRoomIdAndWithoutRoomsCountAsZero)
{
    BLDiscovery a, b;
    EXPECT_TRUE(a.isEqual(b));
    BLRoom room;
    room.setRoomID(0);
    a.setRoom(room);
    EXPECT_TRUE(a == b);
    room.setRoomID(5);
    b.setRoom(room);
    EXPECT_FALSE(a == b);
}

// An upcoming entry without "userResp" holds a default-constructed user, as its loginType of -1
// shows, and a number gives nothing. A friend's "follow" text "1" reads true, while a default
// friend is not followed.
TEST(BLModelsTest, UpcomingEntriesAndFriendsKeepDefaultRecordsForMissingKeys)
{
    const auto entry = BLAnthor::parse(modelJson(R"({"roomResq":{"roomId":3}})"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->room().roomID(), 3);
    EXPECT_EQ(entry->user().loginType(), -1);
    EXPECT_FALSE(BLAnthor::parse(QJsonValue(3)).has_value());

    const auto friendEntry = BLFriend::parse(modelJson(R"({"user":{"id":4,"isFollowed":true},"follow":"1"})"));
    EXPECT_EQ(friendEntry->user().uid(), 4);
    EXPECT_TRUE(friendEntry->user().isFollowed());
    EXPECT_TRUE(friendEntry->isFollow());
    EXPECT_FALSE(BLFriend().isFollow());
}

// The params text is JSON with a uid. It gives a user with that uid and a room hosted by that uid
// with room id 0. A uid given as text above 2^53 stays exact. An empty, array or non-JSON text
// gives no room, and an empty one gives uid 0.
TEST(BLModelsTest, BannerParametersNameARoomOrAUser)
{
    BLAd ad;
    ad.setParams(QStringLiteral(R"({"uid":123})"));
    EXPECT_EQ(ad.user().uid(), 123);
    ASSERT_TRUE(ad.room().has_value());
    EXPECT_EQ(ad.room()->anthorUID(), 123);
    EXPECT_EQ(ad.room()->roomID(), 0);

    ad.setParams(QStringLiteral(R"({"uid":"9007199254740993"})"));
    EXPECT_EQ(ad.user().uid(), 9007199254740993LL);

    ad.setParams(QString());
    EXPECT_FALSE(ad.room().has_value());
    EXPECT_EQ(ad.user().uid(), 0);
    ad.setParams(QStringLiteral("[1,2]"));
    EXPECT_FALSE(ad.room().has_value());
    ad.setParams(QStringLiteral("not json"));
    EXPECT_FALSE(ad.room().has_value());
}

// Counts accept a text or a number. The stray number 5 in advInfoList is skipped, leaving one
// banner, and linkType 2 reads as WebPage. Without advInfoList the list is absent rather than
// empty, and it is left out of the dictionary.
TEST(BLModelsTest, HeaderReadsItsBannersAsBannerRecords)
{
    const auto header = BLCarousel::parse(modelJson(R"({"liveHostCount":"3","previewLiveCount":4,
        "advInfoList":[{"id":1,"advId":2,"picUrl":"https://p/b.png","link":"https://l","linkType":2,"params":""}, 5]})"));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->liveHostCount(), 3);
    EXPECT_EQ(header->previewLiveCount(), 4);
    ASSERT_TRUE(header->adArray().has_value());
    ASSERT_EQ(header->adArray()->size(), 1);
    EXPECT_EQ(header->adArray()->at(0).imageURL(), QStringLiteral("https://p/b.png"));
    EXPECT_EQ(header->adArray()->at(0).linkType(), BLAd::WebPage);
    EXPECT_FALSE(BLCarousel::parse(modelJson(R"({"liveHostCount":1})"))->adArray().has_value());
    EXPECT_FALSE(BLCarousel::parse(modelJson(R"({"liveHostCount":1})"))->toDictionary().contains("advInfoList"));
}

// typeId 1 reads as Gift and the price text "10" as 10. "discountDesc" and "addGoldsDesc" feed the
// longer getter names, and with no "sender" key the sender stays absent. Invite code times read as
// doubles from either a number or a text.
TEST(BLModelsTest, GoodsAndInviteCodesReadThroughTheirKeyTables)
{
    const auto goods = BLModelMapper::objectArray<BLGoods>(QJsonDocument::fromJson(R"([{"id":3,"typeId":1,
        "name":"玫瑰","price":"10","discount":1,"discountDesc":"d","golds":100,"addGolds":5,"addGoldsDesc":"a",
        "pic":"https://p/r.png","remark":"r"}])").array());
    ASSERT_EQ(goods.size(), 1);
    EXPECT_EQ(goods[0].ID(), 3);
    EXPECT_EQ(goods[0].goodsType(), BLGoods::Gift);
    EXPECT_EQ(goods[0].price(), 10);
    EXPECT_EQ(goods[0].discountDescription(), QStringLiteral("d"));
    EXPECT_EQ(goods[0].addGoldsDescription(), QStringLiteral("a"));
    EXPECT_FALSE(goods[0].sender().has_value());

    const auto codes = BLModelMapper::objectArray<BLInviteCode>(QJsonDocument::fromJson(
        R"([{"inviteCode":"ABC","ownerUid":1,"inviteUid":0,"createTime":1700000000000,"updateTime":"1.5"}])").array());
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes[0].inviteCode(), QStringLiteral("ABC"));
    EXPECT_EQ(codes[0].inviteUid(), 0);
    EXPECT_DOUBLE_EQ(codes[0].createTime(), 1700000000000.0);
    EXPECT_DOUBLE_EQ(codes[0].updateTime(), 1.5);
}

// Each row's index is its position in the array, and every row starts unselected. A row with the
// same URL but index 9 still equals row 1, so equality here does not depend on the index.
TEST(BLModelsTest, PictureRowsTakeTheirPositionAsIndex)
{
    const auto rows = BLSelectPictureViewModel::parseWithSelectImageArray(QJsonArray{"a.png", "b.png", "c.png"});
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].index(), i);
        EXPECT_FALSE(rows[i].isSelected());
    }
    BLSelectPictureViewModel other;
    other.setImageURL(QStringLiteral("b.png"));
    other.setIndex(9);
    EXPECT_TRUE(rows[1] == other);
}

// The text "15" and the number 15.9 both give 15, 1e300 clamps to the largest qint64, and "-7x"
// gives -7 from its leading digits. paid reads true for "true", "yes" and 2, and false for "no"
// and {}. An unreadable price gives 0. title takes the text of 5 and of true ("1"); an array or
// object leaves it a null string.
TEST(BLModelMapperTest, ValuesConvertToTheFieldTypes)
{
    const struct {
        const char* text;
        qint64 room;
        bool paid;
        double price;
        QString title;
    } cases[] = {
        {R"({"roomId":"15","paid":"true","price":3,"title":5})", 15, true, 3, "5"},
        {R"({"roomId":15.9,"paid":"no","price":"2.5","title":true})", 15, false, 2.5, "1"},
        {R"({"roomId":1e300,"paid":"yes","price":"abc","title":"t"})", 9223372036854775807LL, true, 0, "t"},
        {R"({"roomId":"-7x","paid":2,"price":false,"title":[1]})", -7, true, 0, QString()},
        {R"({"roomId":{"a":1},"paid":{},"price":[],"title":{}})", 0, false, 0, QString()},
    };
    for (const auto& c : cases) {
        const BLRoom room = BLModelMapper::object<BLRoom>(modelJson(c.text));
        EXPECT_EQ(room.roomID(), c.room) << c.text;
        EXPECT_EQ(room.isPaid(), c.paid) << c.text;
        EXPECT_DOUBLE_EQ(room.price(), c.price) << c.text;
        EXPECT_EQ(room.title(), c.title) << c.text;
        EXPECT_EQ(room.title().isNull(), c.title.isNull()) << c.text;
    }
}

namespace {

// The sorted keys of a record's key table, so that tables can be compared whatever their order.
template<class T>
QStringList keysOf()
{
    QStringList keys;
    for (const auto& field : T::keyTable())
        keys << QString::fromLatin1(field.key);
    keys.sort();
    return keys;
}

QStringList sortedList(QStringList keys)
{
    keys.sort();
    return keys;
}

} // namespace

// Both sides are sorted, so each case checks the set of service keys and not their order. A
// renamed, missing or extra key fails; for example, fans must be read from "followerNumber".
TEST(BLModelMapperTest, KeyTablesUseTheServiceSpelling)
{
    const struct {
        const char* model;
        QStringList keys;
        QStringList expected;
    } cases[] = {
        {"BLUser", keysOf<BLUser>(),
         {"statisticInfo", "id", "cellphone", "headPortraitUrl", "introduction", "nickname", "gender", "source",
          "outerId", "thirdNickname", "thirdHeadPortraitUrl", "txSign", "isAnchor", "status", "isFollowed",
          "followStatus", "enterLiveTime", "praiseCount", "selected"}},
        {"BLStatisticInfo", keysOf<BLStatisticInfo>(),
         {"diamondNumber", "gold", "roomNumber", "concernNumber", "followerNumber"}},
        {"BLRoom", keysOf<BLRoom>(),
         {"roomId", "shortRoomId", "uid", "title", "introduce", "price", "liveStartTime", "actualTime", "liveEndTime",
          "backPic", "backPicSmall", "costTime", "status", "payNumber", "diamonds", "watchNumber", "paid", "videoUrl",
          "pushFlow", "likeCount", "isImmeStart", "onlineNumber"}},
        {"BLLiveEnd", keysOf<BLLiveEnd>(),
         {"roomId", "uid", "payNumber", "diamonds", "watchNumber", "golds", "costTime", "likeCount"}},
        {"BLDiscovery", keysOf<BLDiscovery>(), {"paid", "userResp", "roomResq"}},
        {"BLAnthor", keysOf<BLAnthor>(), {"userResp", "roomResq"}},
        {"BLFriend", keysOf<BLFriend>(), {"user", "follow"}},
        {"BLAd", keysOf<BLAd>(), {"id", "advId", "picUrl", "link", "linkType", "params"}},
        {"BLCarousel", keysOf<BLCarousel>(), {"liveHostCount", "previewLiveCount", "advInfoList"}},
        {"BLGoods", keysOf<BLGoods>(),
         {"id", "typeId", "name", "price", "discount", "discountDesc", "golds", "addGolds", "addGoldsDesc", "pic",
          "remark", "sender"}},
        {"BLInviteCode", keysOf<BLInviteCode>(), {"inviteCode", "ownerUid", "inviteUid", "createTime", "updateTime"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.keys.join(','), sortedList(c.expected).join(',')) << c.model;
}

// A record is read in one walk over its dictionary, so each key must lead to
// one field only.
TEST(BLModelMapperTest, EveryKeyTableNamesEachKeyOnce)
{
    const struct {
        const char* model;
        QStringList keys;
    } cases[] = {
        {"BLUser", keysOf<BLUser>()},           {"BLStatisticInfo", keysOf<BLStatisticInfo>()},
        {"BLRoom", keysOf<BLRoom>()},           {"BLLiveEnd", keysOf<BLLiveEnd>()},
        {"BLDiscovery", keysOf<BLDiscovery>()}, {"BLAnthor", keysOf<BLAnthor>()},
        {"BLFriend", keysOf<BLFriend>()},       {"BLAd", keysOf<BLAd>()},
        {"BLCarousel", keysOf<BLCarousel>()},   {"BLGoods", keysOf<BLGoods>()},
        {"BLInviteCode", keysOf<BLInviteCode>()}, {"BLRecord", keysOf<BLRecord>()},
        {"BLReordContent", keysOf<BLReordContent>()}, {"BLRemoteNotification", keysOf<BLRemoteNotification>()},
    };
    // removeDuplicates shrinks the list only when some key occurs twice, so equal sizes mean each
    // key is named once.
    for (const auto& c : cases) {
        QStringList unique = c.keys;
        unique.removeDuplicates();
        EXPECT_EQ(unique.size(), c.keys.size()) << c.model << ": " << c.keys.join(',').toStdString();
    }
}

// Key order and unknown keys such as "zzz" do not change the result. When a key repeats, the last
// one wins: roomId 1 then 2 reads 2, and title "c" then null leaves a null title. The nested
// "roomResq" roomId 5 does not set the room's own id. The same text read as an upcoming entry
// takes its host only from "userResp".
TEST(BLModelMapperTest, ReadingIgnoresKeyOrderAndUnknownKeysAndTakesTheLastOfARepeatedKey)
{
    const struct {
        const char* text;
        qint64 room;
        QString title;
        qint64 host;
    } cases[] = {
        {R"({"roomId":9007199254740993,"title":"a","userResp":{"id":9007199254740995}})", 9007199254740993LL, "a",
         9007199254740995LL},
        {R"({"zzz":1,"userResp":{"nickname":"n","id":"7"},"title":"b","aaa":[],"roomId":"12"})", 12, "b", 7},
        {R"({"roomId":1,"roomId":2,"title":"c","title":null})", 2, QString(), 0},
        {R"({"roomId":null,"title":"d","roomResq":{"roomId":5}})", 0, "d", 0},
    };
    for (const auto& c : cases) {
        const BLRoom room = BLModelMapper::object<BLRoom>(modelJson(c.text));
        EXPECT_EQ(room.roomID(), c.room) << c.text;
        EXPECT_EQ(room.title(), c.title) << c.text;
        EXPECT_EQ(room.title().isNull(), c.title.isNull()) << c.text;
        const BLAnthor anchor = BLModelMapper::object<BLAnthor>(modelJson(c.text));
        EXPECT_EQ(anchor.user().uid(), c.host) << c.text;
    }
}

// Texts longer than kMaxTextLength are cut to that length, and a text exactly at the limit is
// kept. A surrogate pair that the cut would split is dropped whole, leaving kMaxTextLength - 1
// units. Each case is read both from a QJsonObject and in place from a BLJsonDocument.
TEST(BLModelMapperTest, OversizedTextsAndListsAreCutWhereTheyAreRead)
{
    using BLModelMapper::kMaxListItems;
    using BLModelMapper::kMaxTextLength;
    const QString emoji = QStringLiteral("\U0001F600");
    const struct {
        const char* what;
        QString title;
        QString kept;
    } texts[] = {
        {"300,000 characters", QString(300000, QLatin1Char('x')), QString(kMaxTextLength, QLatin1Char('x'))},
        {"a pair across the cut", QString(kMaxTextLength - 1, QLatin1Char('x')) + emoji + "tail",
         QString(kMaxTextLength - 1, QLatin1Char('x'))},
        {"just at the limit", QString(kMaxTextLength, QLatin1Char('y')), QString(kMaxTextLength, QLatin1Char('y'))},
    };
    for (const auto& c : texts) {
        const QJsonObject answer{{"roomId", 1}, {"title", c.title}};
        const QString read = BLModelMapper::object<BLRoom>(answer).title();
        EXPECT_EQ(read, c.kept) << c.what;
        // A cut text holds only what it keeps, not the buffer of the whole.
        EXPECT_LE(read.capacity(), kMaxTextLength) << c.what;
        const QByteArray text = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        const BLJsonDocument parsed(text);
        BLRoom inPlace;
        BLModelMapper::fill(inPlace, parsed.root());
        EXPECT_EQ(inPlace.title(), c.kept) << c.what << " (read in place)";
        EXPECT_LE(inPlace.title().capacity(), kMaxTextLength) << c.what << " (read in place)";
    }

    // There are 20000 rooms with ids from 1 upward. Only the first kMaxListItems are kept, in
    // order, so the last kept id equals kMaxListItems. The same limit applies when reading from a
    // BLJsonDocument.
    QJsonArray rooms;
    for (int i = 0; i < 20000; ++i)
        rooms.append(QJsonObject{{"roomId", i + 1}});
    const QList<BLRoom> read = BLModelMapper::objectArray<BLRoom>(rooms);
    ASSERT_EQ(read.size(), kMaxListItems);
    EXPECT_EQ(read.last().roomID(), kMaxListItems) << "the first ones, in order";
    const BLJsonDocument parsed(QJsonDocument(rooms).toJson(QJsonDocument::Compact));
    EXPECT_EQ(BLModelMapper::objectArray<BLRoom>(parsed.root()).size(), kMaxListItems);
    // Lists of nested records too.
    const BLCarousel header = BLModelMapper::object<BLCarousel>(QJsonObject{{"advInfoList", rooms}});
    ASSERT_TRUE(header.adArray().has_value());
    EXPECT_EQ(header.adArray()->size(), kMaxListItems);
}

namespace {

// One record class's array forms: reading skips what is not a dictionary and
// keeps the order; writing gives each record's dictionary, which reads back
// to the same dictionaries.
struct ModelArrayForms {
    const char* what;
    // Reads an array of dictionaries into records, then writes them back as an array of
    // dictionaries.
    std::function<QJsonArray(const QJsonArray&)> readThenWrite;
    const char* entries; // two dictionaries and a stray number, as JSON
    const char* key;     // "outer" or "outer/inner"
    // The values expected at key in the first and the second written dictionary.
    QJsonValue first, second;
};

// Builds readThenWrite from a record class's reading function and its writing function.
template<class T>
std::function<QJsonArray(const QJsonArray&)> throughModelArrayForms(QList<T> (*read)(const QJsonArray&),
                                                         QJsonArray (*write)(const QList<T>&))
{
    return [read, write](const QJsonArray& array) { return write(read(array)); };
}

// Follows a slash-separated key path. A missing step gives an undefined value, which compares
// unequal to any expected value.
QJsonValue modelArrayValueAt(const QJsonValue& dictionary, const QString& path)
{
    QJsonValue value = dictionary;
    for (const QString& key : path.split(QLatin1Char('/')))
        value = value.toObject().value(key);
    return value;
}

} // namespace

// The stray 3 is dropped, so two records are written. A second record without the key writes its
// default: likeCount 0, room id 0 for an upcoming entry, and paid false. The push payload's type
// text "4" is written as 4. Reading and writing again must give the same array, and an empty array
// gives an empty one.
TEST(BLModelsTest, ArrayFormsReadDictionariesAndWriteThemBack)
{
    const ModelArrayForms cases[] = {
        {"room", throughModelArrayForms(&BLRoom::parseWithRoomDictArray, &BLRoom::parseWithRoomModelArray),
         R"([{"roomId":1,"title":"一"},3,{"roomId":"2"}])", "roomId", 1, 2},
        {"end figures", throughModelArrayForms(&BLLiveEnd::parseWithLiveEndDictArray, &BLLiveEnd::parseWithLiveEndModelArray),
         R"([{"roomId":5,"likeCount":9},3,{"roomId":6}])", "likeCount", 9, 0},
        {"banner", throughModelArrayForms(&BLAd::parseWithAdDictArray, &BLAd::parseWithAdModelArray),
         R"([{"advId":7,"link":"https://a.example/"},3,{"advId":8}])", "advId", 7, 8},
        {"upcoming entry", throughModelArrayForms(&BLAnthor::parseWithAnthorDictArray, &BLAnthor::parseWithAnthorModelArray),
         R"([{"roomResq":{"roomId":11}},3,{"userResp":{"id":4}}])", "roomResq/roomId", 11, 0},
        {"feed entry",
         throughModelArrayForms(&BLDiscovery::parseWithDiscoveryDictArray, &BLDiscovery::parseWithDiscoveryModelArray),
         R"([{"paid":1,"roomResq":{"roomId":12}},3,{"paid":false}])", "paid", true, false},
        {"friend", throughModelArrayForms(&BLFriend::parseWithFriendDictArray, &BLFriend::parseWithFriendModelArray),
         R"([{"user":{"id":4},"follow":"1"},3,{"user":{"id":5}}])", "user/id", 4, 5},
        {"push payload",
         throughModelArrayForms(&BLRemoteNotification::parseWithRemoteNotificationDictArray,
                      &BLRemoteNotification::parseWithRemoteNotificationModelArray),
         R"([{"type":"4","content":"https://a.example/"},3,{"type":1,"roomInfo":{"roomId":13}}])", "type", 4, 1},
    };
    for (const ModelArrayForms& c : cases) {
        const QJsonArray written = c.readThenWrite(QJsonDocument::fromJson(c.entries).array());
        ASSERT_EQ(written.size(), 2) << c.what;
        EXPECT_EQ(modelArrayValueAt(written[0], QString::fromLatin1(c.key)), c.first) << c.what;
        EXPECT_EQ(modelArrayValueAt(written[1], QString::fromLatin1(c.key)), c.second) << c.what;
        EXPECT_EQ(c.readThenWrite(written), written) << c.what << ": written dictionaries read back the same";
        EXPECT_TRUE(c.readThenWrite(QJsonArray()).isEmpty()) << c.what;
    }
}
