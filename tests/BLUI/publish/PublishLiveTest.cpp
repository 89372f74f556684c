// The publish page through its widgets: the limits checked on publish, the
// room it sends (start time, default introduction, free price, cover), one
// room for two quick taps, the answers, the room screen it opens, and the
// layout at the four screen sizes.
#include "BLUI/Live/BLLiveViewController.h"
#include "BLUI/Common/BLActionSheet.h"
#include "BLUI/Publish/BLDatePicker.h"
#include "BLUI/Publish/BLLiveActionLabel.h"
#include "BLUI/Publish/BLPublishLiveViewController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include "support/ScopedEnv.h"

#include <QTimeZone>

#include "PublishTestSupport.h"

namespace {

using publishtest::PageTest;
using namespace std::chrono_literals;

// Reply body for a created room. roomId 77 and uid 9 are checked again on the room screen it
// opens.
const QByteArray kCreated = R"({"roomId": 77, "uid": 9, "title": "夜谈", "status": 1, "isImmeStart": true})";

// Every request to the server is answered with created, so a test changes the reply by assigning
// created before it publishes.
class PublishLive : public PageTest {
protected:
    BLPublishLiveViewController* page = nullptr;
    bltest::CannedReply created = bltest::CannedReply::envelope(200, QStringLiteral("ok"), kCreated);

    PublishLive()
    {
        // The lambda reads created when a request arrives, so an assignment made later in a test
        // still applies.
        answer = [this](const bltest::RecordedRequest&) { return created; };
    }
    // The image chooser is static and only the cover test sets it, so it is reset here to keep it
    // out of later tests.
    ~PublishLive() override { platform::ImagePickerController::resetChooser(); }

    void open(const QString& screen = QStringLiteral("375x667@2")) { page = show<BLPublishLiveViewController>(screen); }
    // Waits for every answer and its handling, so the checks that follow see the page after the
    // reply.
    void publish()
    {
        harness->tap(page->publishButton());
        waitForAnswers();
    }
    QList<bltest::RecordedRequest> creates() const { return requestsTo(QStringLiteral("/room/create")); }
    QString sent(const QString& name) const
    {
        return creates().isEmpty() ? QStringLiteral("<none>") : creates().last().field(name).value_or(QString());
    }
    // Null once the date picker has closed.
    BLDatePicker* datePicker() const { return page->view()->findChild<BLDatePicker*>(); }
};

TEST_F(PublishLive, TheLimitsCountUtf16UnitsAndStopBeforeSending)
{
    struct Case {
        int title;
        int introduce;
        QString toast; // empty: sent
    } cases[] = {
        {30, 0, QString()},
        {31, 0, QStringLiteral("标题不能超过30个字")},
        {0, 1000, QString()},
        {0, 1001, QStringLiteral("简介不能超过1000个字")},
        {15, 1001, QStringLiteral("简介不能超过1000个字")},
    };
    // Each case clears the server and the toasts and opens a new page, so counts and toasts belong
    // to that publish only.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("title %1, introduction %2").arg(c.title).arg(c.introduce).toStdString());
        server.clear();
        hud.toasts.clear();
        open();
        // A single BMP character repeated, so the UTF-16 length equals the character count: 31
        // goes past the title limit of 30.
        page->nameTextView()->setText(QString(c.title, QChar(u'夜')));
        page->introduceTextView()->setText(QString(c.introduce, QChar(u'谈')));
        publish();
        if (c.toast.isEmpty()) {
            EXPECT_EQ(creates().size(), 1);
            EXPECT_TRUE(hud.toasts.isEmpty());
        } else {
            EXPECT_TRUE(creates().isEmpty());
            EXPECT_EQ(hud.lastToast(), c.toast);
            EXPECT_FALSE(hud.progressShown);
        }
    }
    open();
    // Each emoji is a surrogate pair, so 16 of them are 32 UTF-16 units and go past the limit of
    // 30.
    page->nameTextView()->setText(QString::fromUtf8("😀").repeated(16)); // 32 units
    publish();
    EXPECT_EQ(hud.lastToast(), QStringLiteral("标题不能超过30个字"));
}

TEST_F(PublishLive, TheDefaultIntroductionFillsNicknameAndTitleInOnePass)
{
    BLUser user = BLUserInfo::user();
    // The nickname holds %2 and the title %1. A second QString::arg pass would replace them, so
    // the literal markers in the expected text show that both were filled in one pass.
    user.setName(QStringLiteral("五折%2电台"));
    BLUserInfo::saveUser(user);
    open();
    harness->type(page->nameTextView(), QStringLiteral("夜谈%1"));
    publish();
    EXPECT_EQ(sent(QStringLiteral("introduce")),
              QStringLiteral("欢迎收听 五折%2电台 的语音直播，本场直播主要内容是： 夜谈%1 ~~~~一定要听完！内容非常精彩！"));
    EXPECT_EQ(sent(QStringLiteral("title")), QStringLiteral("夜谈%1"));

    // An introduction of spaces is sent as typed; so is an empty title.
    open();
    // Spaces alone count as a typed introduction, so the default text is not used.
    harness->type(page->introduceTextView(), QStringLiteral("   "));
    publish();
    EXPECT_EQ(sent(QStringLiteral("introduce")), QStringLiteral("   "));
    EXPECT_EQ(sent(QStringLiteral("title")), QString());
}

TEST_F(PublishLive, NowSendsMinusOneAndASlotItsMillisecondsAsAnInteger)
{
    // A fixed time zone makes the epoch value of the slot the same on every machine.
    bltest::ScopedEnv zone("TZ", "Asia/Shanghai");
    // Refused, so that the page stays for the next publish.
    created = bltest::CannedReply::envelope(1, QStringLiteral("稍后再试"));
    open();
    publish();
    EXPECT_EQ(sent(QStringLiteral("liveStartTime")), QStringLiteral("-1"));
    // The free price goes as a double with six decimals.
    EXPECT_EQ(sent(QStringLiteral("price")), QStringLiteral("0.000000"));
    EXPECT_EQ(sent(QStringLiteral("uid")), QStringLiteral("9"));
    EXPECT_TRUE(creates().last().fileParts().isEmpty()) << "no cover, no file part";

    // Tomorrow, at the slot offered first (the clock reads 20:00 there).
    open();
    harness->tap(page->timeView());
    settle();
    ASSERT_NE(datePicker(), nullptr);
    // Row 0 is "现在". Row 2 of the first component is expected to be the day shown as 3月2日.
    datePicker()->pickerView()->spinComponentToRow(0, 2);
    harness->tap(datePicker()->findChild<QWidget*>(QStringLiteral("okButton")));
    settle();
    EXPECT_EQ(datePicker(), nullptr);
    const QDateTime slot(QDate(2026, 3, 2), QTime(20, 0), QTimeZone("Asia/Shanghai"));
    EXPECT_EQ(page->timeView()->nameLabel()->text(), QStringLiteral("3月2日 20:00"));
    // startTimeInter holds seconds, but the request carries milliseconds, i.e. the same instant
    // times 1000, written as an integer.
    EXPECT_DOUBLE_EQ(page->startTimeInter(), double(slot.toSecsSinceEpoch()));
    publish();
    EXPECT_EQ(sent(QStringLiteral("liveStartTime")), QString::number(slot.toMSecsSinceEpoch()));
    // The refusal toast of this publish must go before the next one is read.
    settle(2s); // the toast goes

    // Back on "现在", whatever was picked before.
    harness->tap(page->timeView());
    settle();
    datePicker()->pickerView()->spinComponentToRow(0, 0);
    harness->tap(datePicker()->findChild<QWidget*>(QStringLiteral("okButton")));
    settle();
    EXPECT_EQ(page->timeView()->nameLabel()->text(), QStringLiteral("现在"));
    publish();
    EXPECT_EQ(sent(QStringLiteral("liveStartTime")), QStringLiteral("-1"));
}

TEST_F(PublishLive, APickedCoverGoesAsTheBackPicturePart)
{
    QImage photo(60, 40, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // The chooser answers any source with the 60×40 red photo.
    platform::ImagePickerController::setChooser([photo](auto) { return std::optional<QImage>(photo); });
    open();
    harness->tap(page->coverButton());
    settle();
    auto* sheet = harness->window().findChild<BLActionSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->buttons()[0]->click();
    // Six settles of 500 ms give the picker three seconds to come and go.
    for (int i = 0; i < 6; ++i) // the picker comes and goes
        settle(500ms);
    ASSERT_FALSE(page->coverImage().isNull());
    // The stored cover is the square edit of the 60×40 photo, with the shorter side, 40, on both
    // edges.
    EXPECT_EQ(page->coverImage().size(), QSize(40, 40)) << "the edited (square) picture";
    auto* hint = harness->child<QWidget>(QStringLiteral("coverLabel"));
    EXPECT_TRUE(hint->isHidden()) << hint->parentWidget()->objectName().toStdString();
    publish();
    const auto files = creates().last().fileParts();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].name, QStringLiteral("backPic"));
    EXPECT_EQ(files[0].fileName, QStringLiteral("backPic.png"));
    EXPECT_EQ(QImage::fromData(files[0].body).size(), QSize(40, 40));
}

TEST_F(PublishLive, TwoQuickTapsCreateOneRoom)
{
    open();
    // The second touch lands before the progress covers the page.
    page->publishButton()->click();
    page->publishButton()->click();
    waitForAnswers();
    EXPECT_EQ(creates().size(), 1);
    EXPECT_FALSE(hud.progressShown);
}

TEST_F(PublishLive, TheRoomScreenOpensOverThePageAsNotPushed)
{
    open();
    publish();
    // progressTexts records each progress text as it is shown; the create request shows the
    // creating-room text first.
    EXPECT_EQ(hud.progressTexts.value(0), QStringLiteral("正在创建直播间"));
    EXPECT_FALSE(hud.progressShown);
    auto* live = qobject_cast<BLLiveViewController*>(top());
    ASSERT_NE(live, nullptr);
    EXPECT_FALSE(live->isPush());
    EXPECT_EQ(live->room().roomID(), 77);
    ASSERT_TRUE(live->anchor().has_value());
    EXPECT_EQ(live->anchor()->uid(), 9);
    // The page stays at the bottom of the stack under the room screen and keeps the created room.
    EXPECT_EQ(harness->navigationController()->viewControllers().first(), page);
    ASSERT_TRUE(page->room().has_value());
}

TEST_F(PublishLive, AnswersWithoutAUsableRoomOpenNothing)
{
    struct Case {
        const char* name;
        bltest::CannedReply reply;
        QString toast;     // empty: the room opens
        qint64 roomId = 0; // of the opened room
    } cases[] = {
        {"refused", bltest::CannedReply::envelope(1, QStringLiteral("只有播主才能创建直播")),
         QStringLiteral("只有播主才能创建直播")},
        {"markup in the message", bltest::CannedReply::envelope(2, QStringLiteral("<i>%1</i>")),
         QStringLiteral("<i>%1</i>")},
        {"empty data", bltest::CannedReply::envelope(200, QStringLiteral("ok"), "{}"), QStringLiteral("数据解析错误")},
        {"a list for data", bltest::CannedReply::envelope(200, QStringLiteral("ok"), "[1]"),
         QStringLiteral("数据解析错误")},
        {"no data", bltest::CannedReply::json(R"({"h": {"code": 200, "msg": "ok", "time": 1}})"),
         QStringLiteral("<any>")},
        {"a room without an id", bltest::CannedReply::envelope(200, QStringLiteral("ok"), R"({"title": "x"})"),
         QStringLiteral("数据解析错误")},
        {"the id as text", bltest::CannedReply::envelope(200, QStringLiteral("ok"), R"({"roomId": "88"})"), QString(),
         88},
        {"an id above 2^53", bltest::CannedReply::envelope(200, QStringLiteral("ok"), R"({"roomId": 9007199254740993})"),
         QString(), 9007199254740993LL},
    };
    // "<any>" checks only that one toast appeared. "88" as text must still give room 88.
    // 9007199254740993 is 2^53+1, which a double rounds to …992, so an exact match means the id
    // was not read through a double.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created = c.reply;
        hud.toasts.clear();
        open();
        publish();
        EXPECT_FALSE(hud.progressShown);
        auto* live = qobject_cast<BLLiveViewController*>(top());
        if (c.toast.isEmpty()) {
            ASSERT_NE(live, nullptr);
            EXPECT_EQ(live->room().roomID(), c.roomId);
            continue;
        }
        EXPECT_EQ(live, nullptr);
        EXPECT_EQ(top(), page);
        ASSERT_EQ(hud.toasts.size(), 1);
        if (c.toast != QStringLiteral("<any>")) {
            EXPECT_EQ(hud.lastToast(), c.toast);
        }
        // The page may publish again.
        created = bltest::CannedReply::envelope(200, QStringLiteral("ok"), kCreated);
        settle(2s); // the toast goes
        publish();
        EXPECT_TRUE(qobject_cast<BLLiveViewController*>(top()));
    }
}

TEST_F(PublishLive, TheProgressHidesWhenTheAnswerComesAfterThePageWent)
{
    created = bltest::CannedReply::envelope(1, QStringLiteral("稍后再试"));
    // A plain screen goes under the page, so popping the page leaves a screen on the stack.
    harness = std::make_unique<bltest::ScreenHarness>();
    harness->show<BLViewController>();
    page = harness->show<BLPublishLiveViewController>();
    harness->tap(page->publishButton());
    EXPECT_TRUE(hud.progressShown);
    // The QPointer goes null once the popped page is destroyed, which happens before the refusal
    // arrives.
    QPointer<BLPublishLiveViewController> gone(page);
    harness->navigationController()->popViewController(false);
    settle();
    bltest::processEvents();
    EXPECT_TRUE(gone.isNull());
    waitForAnswers();
    // The progress shown by the page must not stay on screen after its page is gone, and the
    // refusal toast must still show.
    EXPECT_FALSE(progressOnScreen());
    EXPECT_EQ(hud.lastToast(), QStringLiteral("稍后再试"));
}

class PublishLiveSizes : public PublishLive, public ::testing::WithParamInterface<QString> {};

// For 375 wide, the title spans x 138 to 350 (width 212, height 76), the introduction is 326 wide
// from x 24, and publish is 327 wide.
TEST_P(PublishLiveSizes, TheFormKeepsItsPlacesAndThePriceRowStaysHidden)
{
    open(GetParam());
    const QRectF screen = platform::mainScreenBounds();
    const QRectF cover = platform::frame(page->coverButton());
    EXPECT_EQ(cover, QRectF(24, 70, 98, 98));
    const QRectF title = platform::frame(page->nameTextView());
    EXPECT_EQ(title, QRectF(138, 70, screen.width() - 138 - 25, 98 - 22));
    const QRectF time = platform::frame(page->timeView());
    EXPECT_DOUBLE_EQ(time.left(), 138);
    EXPECT_DOUBLE_EQ(time.top(), title.bottom());
    EXPECT_DOUBLE_EQ(time.bottom(), cover.bottom());
    const QRectF introduce = platform::frame(page->introduceTextView());
    EXPECT_EQ(introduce, QRectF(24, cover.bottom() + 20, title.right() - 24, 136));
    const QRectF publish = platform::frame(page->publishButton());
    EXPECT_EQ(publish, QRectF(24, introduce.bottom() + 14, screen.width() - 48, 44));
    // The price row stays hidden yet still reads 免费.
    EXPECT_FALSE(page->priceView()->isVisibleTo(&harness->window()));
    EXPECT_EQ(page->priceView()->nameLabel()->text(), QStringLiteral("免费"));
    // Saves a screenshot named by size only, e.g. "publish-375x667".
    harness->grab(QStringLiteral("publish-") + GetParam().section(QLatin1Char('@'), 0, 0));
}

// Test names drop the scale, e.g. "320x480@2" becomes "320x480".
INSTANTIATE_TEST_SUITE_P(Screens, PublishLiveSizes, ::testing::ValuesIn(publishtest::kScreens),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });

struct PlaceholderCase {
    const char* screen;
    int lines;
};

class TitlePlaceholder : public PublishLive, public ::testing::WithParamInterface<PlaceholderCase> {};

// Bands of rows, top to bottom, where the light grey of a placeholder is
// drawn in the picture.
static QList<std::pair<int, int>> lightBands(const QImage& picture)
{
    // A row counts as ink if any pixel has all three channels above 130. Rows in a run form one
    // band, e.g. rows 10, 11 and 12 give (10, 12).
    QList<std::pair<int, int>> bands;
    for (int y = 0; y < picture.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < picture.width() && !ink; ++x) {
            const QColor c = picture.pixelColor(x, y);
            ink = c.red() > 130 && c.green() > 130 && c.blue() > 130;
        }
        if (!ink)
            continue;
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

TEST_P(TitlePlaceholder, TheTitlePlaceholderWrapsWholeWhereOneLineIsTooNarrow)
{
    open(QString::fromLatin1(GetParam().screen));
    platform::TextView* title = page->nameTextView();
    QWidget* window = &harness->window();
    // Clearing focus lets the placeholder draw. Only the title's area of the window is grabbed.
    title->clearFocus();
    settle();
    const QImage shown = window->grab(QRect(title->mapTo(window, QPoint(0, 0)), title->size())).toImage();
    // Glyph rows are separated by a few empty rows; bands closer than that
    // belong to one line.
    QList<std::pair<int, int>> lines;
    for (const auto& band : lightBands(shown)) {
        // At scale 2, bands less than 8 device pixels apart are merged into one text line.
        if (!lines.isEmpty() && band.first - lines.last().second < 4 * shown.devicePixelRatio())
            lines.last().second = band.second;
        else
            lines.append(band);
    }
    EXPECT_EQ(lines.size(), GetParam().lines) << "\"输入直播间标题，燃！\" shows whole";
}

// Only the 320-wide screen needs two lines for the placeholder. substr(0, 7) keeps the size, e.g.
// "414x736".
INSTANTIATE_TEST_SUITE_P(Screens, TitlePlaceholder,
                         ::testing::Values(PlaceholderCase{"320x480@2", 2}, PlaceholderCase{"375x667@2", 1},
                                           PlaceholderCase{"414x736@3", 1}),
                         [](const auto& info) { return std::string(info.param.screen).substr(0, 7); });

TEST_F(PublishLive, TheTimeRowIsAsWideAsItsParts)
{
    open();
    auto* row = page->timeView();
    // A longer date must widen the row. The right arrow stays flush with the row's right edge, and
    // the label stays 5 points right of the icon.
    const double narrow = platform::frame(row).width();
    row->nameLabel()->setText(QStringLiteral("3月12日 20:30"));
    settle();
    const double wide = platform::frame(row).width();
    EXPECT_GT(wide, narrow);
    EXPECT_DOUBLE_EQ(platform::frame(row->rightImageView()).right(), wide);
    EXPECT_DOUBLE_EQ(platform::frame(row->nameLabel()).left(), platform::frame(row->imageView()).right() + 5);
}

} // namespace
