// The first-login profile page: the nickname rule, the avatar, the save and
// the way into the application, and the keyboard on small screens.
#include "BLUI/Common/BLActionSheet.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Shell/BLSetUserInfoForFirstViewController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

#include "BLUI/login/LoginTestSupport.h"
#include "support/RoundPicture.h"
#include "support/ScreenGrab.h"

#include <QBuffer>
#include <QImageReader>

using namespace logintest;
using bltest::CannedReply;
using bltest::RecordedRequest;

namespace {

using Page = BLSetUserInfoForFirstViewController;

// Each test starts signed in as user 31 with a token and a signature but no nickname.
class FirstLoginPage : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Signed in as a user without a nickname.
        BLUserInfo::saveAccessToken(QStringLiteral("tok-31"));
        BLUser user;
        user.setUid(31);
        user.setTencentSDKSign(QStringLiteral("sig-31"));
        BLUserInfo::saveUser(user);
    }
    // Builds and shows a fresh page; tests that need the page pushed or presented build it
    // themselves.
    void showPushed()
    {
        page = new Page;
        show(page);
    }
    platform::TextField* field() const { return page->nameField(); }
    // Focuses the name field and inserts the text as typing would.
    void type(const QString& text)
    {
        field()->becomeFirstResponder();
        field()->insertText(text);
    }
    // Every request, not only saves, gets this reply until a new one is set.
    void answerSave(int code, const QString& message, const QByteArray& body)
    {
        server.setHandler([=](const RecordedRequest&) { return CannedReply::envelope(code, message, body); });
    }
    // Only requests to the save endpoint count as saves.
    QList<RecordedRequest> saves() const { return requestsTo(QStringLiteral("/user/setUserInfo")); }

    QPointer<Page> page;
};

// The luminance quantisation table of the JPEG standard, row by row.
const QList<int> kStandardLuminanceTable{
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,  //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,  //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

// The first 8-bit quantisation table (table 0) of a JPEG, row by row; empty
// when there is none.
QList<int> luminanceTable(const QByteArray& jpeg)
{
    // Quantisation tables are stored in zig-zag order, and kZigzag gives the row-major position of
    // each stored value, so the result reads row by row like kStandardLuminanceTable.
    static constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // Reads each byte as unsigned, so values above 127 compare as they stand in the file.
    const auto byte = [&jpeg](qsizetype i) { return int(quint8(jpeg.at(i))); };
    qsizetype at = 2; // after the start marker
    // The walk stops when fewer than four bytes remain for a marker and its length, or when the
    // next byte is not 0xFF, as once scan data begins; either way the result is empty.
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
        const int marker = byte(at + 1);
        // The two length bytes are big-endian and count themselves and the payload but not the
        // marker, hence the step of 2 + length below.
        const qsizetype length = byte(at + 2) * 256 + byte(at + 3);
        // A quantisation segment is read only when its first table is the 8-bit table 0 and its 64
        // values lie inside the data; any other segment, including one whose first table has
        // another id, is skipped whole.
        if (marker == 0xDB && byte(at + 4) == 0 && at + 4 + 1 + 64 <= jpeg.size()) {
            QList<int> table(64);
            for (int i = 0; i < 64; ++i)
                table[kZigzag[i]] = byte(at + 5 + i);
            return table;
        }
        // A quantisation segment holding one table has length 67 (2 + 1 + 64), so from offset 2
        // the next marker is read at offset 71.
        at += 2 + length;
    }
    return {};
}

} // namespace

TEST_F(FirstLoginPage, TheNicknameIsCutAtFifteenOnACharacterBoundary)
{
    showPushed();
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xA4"); // two UTF-16 units
    // Fifteen counts UTF-16 units: twenty Chinese characters keep their first fifteen; after
    // fourteen letters the emoji would take units 15 and 16, so it is dropped whole and 14 units
    // remain; after thirteen letters it ends at unit 15 and stays; spaces alone are kept but leave
    // the button off.
    const struct {
        const char* name;
        QString typed;
        QString kept;
        bool enabled;
    } cases[] = {
        {"twenty pasted", QStringLiteral("一二三四五六七八九十一二三四五六七八九十"),
         QStringLiteral("一二三四五六七八九十一二三四五"), true},
        {"emoji across 15 and 16", QStringLiteral("abcdefghijklmn") + emoji + QStringLiteral("z"),
         QStringLiteral("abcdefghijklmn"), true},
        {"emoji ending at 15", QStringLiteral("abcdefghijklm") + emoji + QStringLiteral("z"),
         QStringLiteral("abcdefghijklm") + emoji, true},
        {"spaces only", QStringLiteral("   "), QStringLiteral("   "), false},
        {"one character", QStringLiteral("名"), QStringLiteral("名"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty field.
        field()->setText(QString());
        type(c.typed);
        EXPECT_EQ(field()->text(), c.kept);
        EXPECT_EQ(page->enterButton()->isEnabled(), c.enabled);
    }
    // Selecting everything and deleting it empties the field.
    field()->selectAll();
    field()->deleteBackward();
    EXPECT_FALSE(page->enterButton()->isEnabled()) << "deleting all turns it off";
}

TEST_F(FirstLoginPage, NothingIsCutWhileAnInputMethodComposes)
{
    showPushed();
    type(QStringLiteral("短"));
    ASSERT_TRUE(page->enterButton()->isEnabled());
    // "短" plus sixteen composed characters makes 17 units, two past the limit.
    field()->setMarkedText(QStringLiteral("zhong"));
    field()->insertText(QStringLiteral("一二三四五六七八九十一二三四五六"));
    EXPECT_EQ(field()->text().size(), 17) << "left alone while composing";
    EXPECT_TRUE(page->enterButton()->isEnabled()) << "unchanged while composing beyond 15";
    field()->unmarkText();
    // Ending the composition cuts the text to fifteen units: 短 and the first fourteen composed
    // characters.
    EXPECT_EQ(field()->text(), QStringLiteral("短一二三四五六七八九十一二三四"));
}

TEST_F(FirstLoginPage, TheNicknameIsSavedTrimmedAndSpacesAloneSaveNothing)
{
    showPushed();
    answerSave(200, QStringLiteral("ok"), R"({"id": 31, "nickname": "名字"})");
    // The button is off for spaces, so the click handler is called directly to show that it still
    // sends nothing.
    type(QStringLiteral("   "));
    page->enterButtonDidClicked();
    waitForAnswers();
    EXPECT_TRUE(saves().isEmpty());

    field()->setText(QString());
    // The padding is trimmed, so the saved nickname is 名字.
    type(QStringLiteral("  名字  "));
    tap(page->enterButton());
    // The save's progress text shows right after the tap, before the answer arrives.
    EXPECT_EQ(hud.progressTexts.last(), QStringLiteral("正在保存用户信息"));
    waitForAnswers();
    ASSERT_EQ(saves().size(), 1);
    EXPECT_EQ(saves().first().field(QStringLiteral("nickname")), QStringLiteral("名字"));
    EXPECT_TRUE(saves().first().fileParts().isEmpty()) << "no avatar was picked";
}

TEST_F(FirstLoginPage, ThePickedAvatarGoesAsAHalfQualityJpeg)
{
    showPushed();
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(QColor(40, 160, 90));
    // The chooser is set to return the solid 300 by 200 photo for any pick.
    platform::ImagePickerController::setChooser([&](auto) { return std::optional<QImage>(photo); });
    tap(page->avatarButton());
    settle();
    auto* sheet = window->findChild<BLActionSheet*>();
    ASSERT_NE(sheet, nullptr);
    // The first button of the action sheet that the avatar button opens starts the pick.
    sheet->buttons()[0]->click();
    settle();
    // The chooser is reset so later tests do not receive this photo.
    platform::ImagePickerController::resetChooser();

    const QByteArray jpeg = page->user().avatarData();
    ASSERT_FALSE(jpeg.isEmpty());
    // QBuffer needs a non-const pointer, but the data is only read here.
    QBuffer buffer(const_cast<QByteArray*>(&jpeg));
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage decoded = reader.read();
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.width(), decoded.height()) << "the picker's square edit";
    // After a pick the upload label is empty and both button states show the picked image.
    EXPECT_EQ(page->uploadLabel()->text(), QString());
    EXPECT_FALSE(page->avatarButton()->image(platform::Button::Normal)->isNull());
    EXPECT_FALSE(page->avatarButton()->image(platform::Button::Highlighted)->isNull());

    answerSave(200, QStringLiteral("ok"), R"({"id": 31, "nickname": "名字", "headImageURL": "http://127.0.0.1/a.jpg"})");
    type(QStringLiteral("名字"));
    tap(page->enterButton());
    waitForAnswers();
    ASSERT_EQ(saves().size(), 1);
    const auto parts = saves().first().fileParts();
    ASSERT_EQ(parts.size(), 1);
    // The file part is named head.png, and its body is exactly the JPEG the page kept.
    EXPECT_EQ(parts.first().fileName, QStringLiteral("head.png"));
    EXPECT_EQ(parts.first().body, jpeg);
}

TEST_F(FirstLoginPage, ThePickedAvatarIsAWholeSmoothCircle)
{
    // Each logical screen size is checked, because the round is measured in the window's pixels at
    // that scale.
    for (const char* screen : {"320x480@2", "375x667@2", "414x736@3"}) {
        SCOPED_TRACE(screen);
        bltest::ScopedScreen logical(QString::fromLatin1(screen));
        showPushed();
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The picture goes straight to the page, without the picker.
        page->didPickAvatar(picture);
        settle();
        platform::Button* avatar = page->avatarButton();
        // The round is measured inside the button's area, in window coordinates.
        const QRectF area(avatar->mapTo(window.get(), QPoint(0, 0)), QSizeF(avatar->size()));
        const bltest::RoundPicture round = bltest::measureRedRound(window.get(), area);
        const double side = Page::kAvatarSize;
        // Each edge of the red round must lie within half a point of the button's square of side
        // kAvatarSize.
        EXPECT_NEAR(round.left, 0, 0.5);
        EXPECT_NEAR(round.right, side, 0.5) << "not flattened on the right";
        EXPECT_NEAR(round.top, 0, 0.5);
        EXPECT_NEAR(round.bottom, side, 0.5);
        EXPECT_GT(round.blendedRimPixels, int(side)) << "a smooth edge";
    }
}

// The JPEG's own luminance table says at what quality it was written:
// quality 50 is the one that writes the standard table unscaled.
TEST_F(FirstLoginPage, TheAvatarIsEncodedAtQualityOneHalf)
{
    showPushed();
    QImage picture(120, 120, QImage::Format_RGB32);
    // A gradient picture gives the encoder varied content; the check covers only the table that
    // the encoder wrote.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x * 2, y * 2, (x * y) % 256));
    page->didPickAvatar(picture);

    const QByteArray jpeg = page->user().avatarData();
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8")) << "a JPEG";
    // Table 0 must equal the standard table, value for value.
    EXPECT_EQ(luminanceTable(jpeg), kStandardLuminanceTable);
    const QImage decoded = QImage::fromData(jpeg, "JPEG");
    // The decode shows that the file is whole and kept its 120 by 120 size.
    ASSERT_EQ(decoded.size(), picture.size());
}

TEST_F(FirstLoginPage, AFailedSaveKeepsNicknameAndAvatar)
{
    showPushed();
    QImage picture(60, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The avatar is picked before the failing save, so the retry can show that it was kept.
    page->didPickAvatar(picture);
    // A 500 with a message makes the save fail, and that message is what the toast shows.
    answerSave(500, QStringLiteral("昵称已被占用"), "null");
    type(QStringLiteral("名字"));
    tap(page->enterButton());
    waitForAnswers();
    EXPECT_EQ(hud.lastToast(), QStringLiteral("昵称已被占用"));
    EXPECT_FALSE(hud.progressShown);
    // No restore means the page did not enter the tabs.
    EXPECT_EQ(app.restoreCount, 0);
    EXPECT_EQ(field()->text(), QStringLiteral("名字"));
    EXPECT_FALSE(page->user().avatarData().isEmpty());
    EXPECT_TRUE(page->enterButton()->isEnabled());

    answerSave(200, QStringLiteral("ok"), R"({"id": 31, "nickname": "名字"})");
    tap(page->enterButton());
    waitForAnswers();
    ASSERT_EQ(saves().size(), 2);
    // The retry sends the avatar again as one file part, and its success enters the tabs once.
    EXPECT_EQ(saves().last().fileParts().size(), 1) << "the avatar goes again";
    EXPECT_EQ(app.restoreCount, 1);
}

TEST_F(FirstLoginPage, ASuccessfulSaveEntersTheTabsThenSaysSoPushedOrPresented)
{
    for (const bool presented : {false, true}) {
        SCOPED_TRACE(presented ? "presented over the tabs" : "pushed after login");
        // Tearing down and setting up again gives each round a new fixture and a freshly stored
        // user.
        TearDown();
        SetUp();
        app.restoreCount = 0;
        hud.toasts.clear();
        QStringList toastsAtRestore;
        // The toasts are copied at the moment of the restore, to show that the success toast only
        // comes after the tabs are entered.
        app.onRestore = [&] { toastsAtRestore = hud.toasts; };
        if (presented) {
            // Presented: the page sits in its own navigation controller over a tabs screen.
            auto* tabs = new BLViewController;
            show(tabs);
            page = new Page;
            tabs->presentViewController(new BLNavigationController(page), false);
            settle();
        } else {
            // Pushed: the page goes onto the login screen's navigation stack.
            auto* login = new BLViewController;
            show(login);
            page = new Page;
            login->navigationController()->pushViewController(page, false);
            settle();
        }
        answerSave(200, QStringLiteral("ok"), R"({"id": 31, "nickname": "名字"})");
        type(QStringLiteral("名字"));
        tap(page->enterButton());
        waitForAnswers();
        EXPECT_EQ(app.restoreCount, 1);
        EXPECT_FALSE(toastsAtRestore.contains(QStringLiteral("设置用户信息成功")));
        EXPECT_EQ(hud.lastToast(), QStringLiteral("设置用户信息成功"));
        // The stored user takes the saved nickname.
        EXPECT_EQ(BLUserInfo::userName(), QStringLiteral("名字"));
        EXPECT_EQ(BLUserInfo::tencentSDKSign(), QStringLiteral("sig-31")) << "the stored user keeps its signature";
        // onRestore captures this round's locals, so it is cleared before they go out of scope.
        app.onRestore = nullptr;
    }
}

TEST_F(FirstLoginPage, TheKeyboardMovesTheAvatarOnSmallScreensOnly)
{
    const struct {
        const char* screen;
        double shownTop;
    } cases[] = {{"320x480@2", 0}, {"320x568@2", 80}, {"375x667@2", 104}, {"414x736@3", 104}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        bltest::ScopedScreen logical(QString::fromLatin1(c.screen));
        // The fixture is rebuilt inside the scoped screen, so each case starts with a fresh
        // fixture while that screen size is set.
        TearDown();
        SetUp();
        showPushed();
        // Lays out first so that the frame read reflects the latest keyboard state.
        auto avatarTop = [&] {
            platform::layoutIfNeeded(page->view());
            return platform::frame(page->avatarButton()).top();
        };
        EXPECT_DOUBLE_EQ(avatarTop(), 104);
        EXPECT_EQ(platform::frame(page->avatarButton()).size(), QSizeF(98, 98));
        platform::Keyboard::postWillShow();
        settle();
        EXPECT_DOUBLE_EQ(avatarTop(), c.shownTop);
        platform::Keyboard::postWillHide();
        settle();
        EXPECT_DOUBLE_EQ(avatarTop(), 104);
        // A screenshot for each screen size, named after the part before '@' (for example
        // first-login-320x480), must come out non-empty.
        EXPECT_FALSE(bltest::grabToPng(window.get(), QStringLiteral("first-login-") +
                                                         QString::fromLatin1(c.screen).section('@', 0, 0))
                         .isEmpty());
    }
}
