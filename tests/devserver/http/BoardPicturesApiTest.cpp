// Board pictures pass the same checks as avatars before they are kept:
// every crafted picture (support/CraftedPictures.h) uploaded to a room's
// board gets the answer it gets as an avatar, the one its row says, and
// one taken is kept as it came (the board and the listeners' pages show it
// at full size). Kept as it came, a picture whose colour profile is past
// what a decode keeps is refused as too complex, though its avatar is
// stored without the profile.
#include "devserver/support/SharedServer.h"
#include "support/CraftedPictures.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace devservertest;

TEST(BoardPictures, EachCraftedPictureGetsTheAnswerAnAvatarGetsAndOneTakenIsKeptAsItCame)
{
    SharedServer& server = SharedServer::get();
    const Session host = server.makeHost();
    const qint64 roomId = server.createRoom(host).value("roomId").toInteger();
    // An avatar's answer, but where a row says otherwise.
    QHash<QString, int> boardCodes;
    for (const bltest::ColourProfileRow& row : bltest::colourProfileRows())
        boardCodes.insert(row.picture.name, row.boardCode);
    for (const bltest::CraftedPicture& row : bltest::craftedPictures()) {
        SCOPED_TRACE(row.name.toStdString());
        const Answer avatar = api().upload("/user/setUserInfo", {},
                                           {{"multipartFile", "head.bin", "image/jpeg", row.bytes}}, host.token);
        const int filesBefore = server.storedFileCount();
        const Answer board = api().upload("/room/uploadBackgroundPics", {{"roomId", text(roomId)}},
                                          {{"picFiles", "board.bin", "image/jpeg", row.bytes}}, host.token);
        const int boardCode = boardCodes.value(row.name, row.code);
        EXPECT_EQ(avatar.code, row.code) << avatar.raw.toStdString();
        EXPECT_EQ(board.code, boardCode) << board.raw.toStdString();
        if (boardCode != 200) {
            EXPECT_EQ(board.msg, row.code != 200 ? avatar.msg : QStringLiteral("图片过于复杂，请换一张图片"));
            EXPECT_EQ(server.storedFileCount(), filesBefore) << "nothing kept";
            continue;
        }
        const QString address = board.list("picUrls").first().toString();
        EXPECT_EQ(api().get(address.mid(address.indexOf("/files/"))).raw, row.bytes);
    }
}
