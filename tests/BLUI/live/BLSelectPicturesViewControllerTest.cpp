// The host's picture board through its widgets, against the scripted
// picture endpoints: the empty board, the fetch, uploads one at a time
// with their progress texts, a failing upload, the long press that
// deletes, and answers that arrive after the board has gone.
#include "BLUI/Live/BLImagePickerController.h"
#include "BLUI/Live/BLSelectPicturesViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PhotoPickerController.h"

#include "PictureBoardFixture.h"
#include "support/PhotoAlbum.h"

#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Stands in for the room, whose child screen the board is.
class RoomPage : public BLViewController {
public:
    // Wraps addChildViewController so the fixture can make the board a child of this page.
    void adopt(platform::ViewController* child) { addChildViewController(child); }
};

// One call of the board's event block; in these tests kind 0 follows a tap, 1 a deletion and 2 a
// fetched or fully uploaded list.
struct PickerEvent {
    std::optional<BLSelectPictureViewModel> picture;
    int kind;
    QList<BLSelectPictureViewModel> list;
};

// open builds a fresh harness and board each time, while server, hud and events stay for the whole
// test, so a test that opens twice must reset them itself.
class PictureBoard : public ::testing::Test {
protected:
    void open(const QString& screen = QStringLiteral("320x568@2"))
    {
        h = std::make_unique<bltest::ScreenHarness>(screen);
        page = h->show<RoomPage>();
        board = new BLSelectPicturesViewController;
        page->adopt(board);
        BLRoom room;
        room.setRoomID(77);
        board->setRoom(room);
        // Every event the board reports is appended to events in order.
        board->setEventBlock([this](std::optional<BLSelectPictureViewModel> picture, int kind,
                                    const QList<BLSelectPictureViewModel>& list) { events << PickerEvent{picture, kind, list}; });
        board->showInView(page->view());
        settle();
    }
    // Alternates the server and the harness four times, 200 ms each, so a chain of requests, each
    // sent from the previous answer, can run through.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            server.settle();
            h->settle(200ms);
        }
    }
    QStringList urls() const
    {
        QStringList list;
        for (const auto& picture : board->picURLArray())
            list << picture.imageURL();
        return list;
    }
    QList<qint64> indexes() const
    {
        QList<qint64> list;
        for (const auto& picture : board->picURLArray())
            list << picture.index();
        return list;
    }
    void uploadFive()
    {
        board->uploadImageArray(picturetest::PictureServer::images(5), 5);
        settle();
    }
    // The progress texts shown, a text set again on the shown indicator
    // counted once.
    QStringList progressTexts() const
    {
        QStringList list;
        // Collapses adjacent repeats only: ["a", "a", "b", "a"] gives ["a", "b", "a"].
        for (const QString& text : hud.progressTexts)
            if (list.isEmpty() || list.last() != text)
                list << text;
        return list;
    }
    // The grid cell at an index, or nullptr if there is none.
    QWidget* cell(int index) const { return board->collectionView()->cellForItemAtIndexPath({0, index}); }
    // Fails the test and returns nullptr when there is no cell; otherwise long-presses its centre
    // and returns the delete alert, or nullptr when none came up.
    platform::AlertView* longPressCell(int index)
    {
        QWidget* cell = this->cell(index);
        EXPECT_TRUE(cell);
        if (!cell)
            return nullptr;
        longPressAt(cell, cell->rect().center());
        return h->child<platform::AlertView>(QStringLiteral("deleteAlert"));
    }
    // Press, 600 ms held, release, so the press counts as long.
    void longPressAt(QWidget* view, const QPoint& point)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, point);
        h->settle(600ms);
        QTest::mouseRelease(view, Qt::LeftButton, {}, point);
        h->settle();
    }

    picturetest::PictureServer server;
    bltest::RecordingHud hud;
    std::unique_ptr<bltest::ScreenHarness> h;
    RoomPage* page = nullptr;
    QPointer<BLSelectPicturesViewController> board;
    QList<PickerEvent> events;
};

} // namespace

// Before any list comes in the board shows its note and upload button, covers the lower 65% of the
// screen, y 0.35 × 568 = 198.8 and 369.2 high, and dims the room through a cover at alpha 0.3.
TEST_F(PictureBoard, AnEmptyBoardShowsItsNoteAndRisesOverTheRoom)
{
    open();
    EXPECT_EQ(server.count("/room/queryBackgroundPics"), 1);
    EXPECT_TRUE(events.isEmpty()) << "a failed fetch is silent";
    EXPECT_EQ(board->countLabel()->text(), QStringLiteral("0"));
    EXPECT_TRUE(board->emptyView()->isVisibleTo(board->view()));
    EXPECT_FALSE(board->collectionView()->isVisibleTo(board->view()));
    EXPECT_EQ(h->child<platform::Label>(QStringLiteral("emptyLabel"))->text(),
              QStringLiteral("点击下方按钮，上传图片到直播间\n直播过程展示给听众"));
    EXPECT_EQ(h->child<platform::Button>(QStringLiteral("uploadButton"))->currentTitle(), QStringLiteral("上传图片"));
    EXPECT_EQ(platform::frame(board->view()), QRectF(0, 0.35 * 568, 320, 0.65 * 568));
    EXPECT_DOUBLE_EQ(platform::alpha(board->coverButton()), 0.3);
    EXPECT_EQ(board->collectionView()->collectionViewLayout().itemSize, QSizeF(95, 95));
    // itemSide for a 414-wide screen: (414 - 30 - 6) / 3 - 3 = 126 - 3 = 123.
    EXPECT_DOUBLE_EQ(BLSelectPicturesViewController::itemSide(QSizeF(414, 736)), (414 - 30 - 6) / 3.0 - 3);
    h->grab(QStringLiteral("picture-board-empty-320"));

    // Above the board, on the dimmed room.
    QTest::mouseClick(board->coverButton(), Qt::LeftButton, {}, QPoint(160, 60));
    // A click on the cover slides the board below the screen, y 568, and fades and hides the
    // cover; showing it again does not fetch the list a second time.
    h->settle();
    EXPECT_EQ(platform::frame(board->view()).y(), 568);
    EXPECT_DOUBLE_EQ(platform::alpha(board->coverButton()), 0);
    EXPECT_FALSE(board->coverButton()->isVisible()) << "takes none of the room's touches once down";
    board->showInView(page->view());
    settle();
    EXPECT_EQ(server.count("/room/queryBackgroundPics"), 1) << "fetched once";
    EXPECT_EQ(platform::frame(board->view()).y(), 0.35 * 568);
}

// A fetched list gets indexes from 0 in its order and is reported once with kind 2 and no picture.
TEST_F(PictureBoard, TheFetchedListIsNumberedAndReported)
{
    server.list = {QStringLiteral("http://127.0.0.1:1/a.jpg"), QStringLiteral("http://127.0.0.1:1/b.jpg")};
    open();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, 2);
    EXPECT_FALSE(events[0].picture);
    EXPECT_EQ(events[0].list.size(), 2);
    EXPECT_EQ(indexes(), (QList<qint64>{0, 1}));
    EXPECT_EQ(board->countLabel()->text(), QStringLiteral("2"));
    EXPECT_TRUE(board->collectionView()->isVisibleTo(board->view()));
    EXPECT_FALSE(board->emptyView()->isVisibleTo(board->view()));
}

TEST_F(PictureBoard, APickOfThreeUploadsOneAtATimeThenReportsOnce)
{
    open();
    QList<int> listSizeAtUpload;
    // onUpload reads the list's size as each upload arrives; 0, 1, 2 show that each upload is sent
    // only after the previous one's picture joined the list.
    server.onUpload = [this, &listSizeAtUpload](int) { listSizeAtUpload << int(board->picURLArray().size()); };
    board->uploadImageArray(picturetest::PictureServer::images(3), 3);
    settle();
    EXPECT_EQ(listSizeAtUpload, (QList<int>{0, 1, 2})) << "each upload waits for the answer before it";
    // The counter shows (n/total) for the upload in flight, and the indicator is gone afterwards.
    EXPECT_EQ(progressTexts(), (QStringList{"正在上传 (1/3)", "正在上传 (2/3)", "正在上传 (3/3)"}));
    EXPECT_FALSE(hud.progressShown);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, 2);
    // The server's picture addresses count from 1, so the first picture, index 0, is
    // pictureUrl(1).
    EXPECT_EQ(urls(), (QStringList{server.pictureUrl(1), server.pictureUrl(2), server.pictureUrl(3)}));
    EXPECT_EQ(indexes(), (QList<qint64>{0, 1, 2}));
    EXPECT_EQ(board->countLabel()->text(), QStringLiteral("3"));
    EXPECT_TRUE(board->collectionView()->isVisibleTo(board->view()));
    EXPECT_EQ(board->collectionView()->numberOfItemsInSection(0), 3);
    h->grab(QStringLiteral("picture-board-three-320"));
}

// failing is the number of the upload that fails; the toast counts it and all after it, picks -
// failing + 1, so 5 - 3 + 1 = 3, and failing - 1 pictures stay, numbered from 0, with no event.
TEST_F(PictureBoard, AFailingUploadStopsThePickKeepingWhatWentUp)
{
    const struct {
        int picks;
        int failing;
        const char* toast;
        int kept;
    } cases[] = {{5, 3, "3张图片上传失败，请重试", 2}, {1, 1, "1张图片上传失败，请重试", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picks);
        // Each case opens a new board but reuses the server and hud, so their counts are reset
        // first.
        server.uploads = 0;
        server.failUpload = c.failing;
        events.clear();
        hud.toasts.clear();
        open();
        board->uploadImageArray(picturetest::PictureServer::images(c.picks), c.picks);
        settle();
        EXPECT_EQ(server.uploads, c.failing) << "nothing after the failure";
        EXPECT_EQ(hud.toasts, QStringList{QString::fromUtf8(c.toast)});
        EXPECT_FALSE(hud.progressShown);
        EXPECT_TRUE(events.isEmpty());
        EXPECT_EQ(board->picURLArray().size(), c.kept);
        QList<qint64> expected;
        for (int i = 0; i < c.kept; ++i)
            expected << i;
        EXPECT_EQ(indexes(), expected);
        EXPECT_EQ(board->countLabel()->text(), QString::number(c.kept));
    }
}

// A long press below the cells brings no alert, and cancelling the alert from a cell sends no
// deletion and leaves the list as it was.
TEST_F(PictureBoard, ALongPressOffACellOrEndedByCancelChangesNothing)
{
    open();
    board->uploadImageArray(picturetest::PictureServer::images(2), 2);
    settle();
    events.clear();
    // Below the two cells, inside the grid.
    longPressAt(board->collectionView(), QPoint(150, 250));
    EXPECT_FALSE(h->child<platform::AlertView>(QStringLiteral("deleteAlert")));

    platform::AlertView* alert = longPressCell(1);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QStringLiteral("删除这张图片"));
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), QStringLiteral("取消"));
    h->tap(alert->buttonAtIndex(alert->cancelButtonIndex()));
    settle();
    EXPECT_EQ(server.count("/room/deleteBackgroundPics"), 0);
    EXPECT_EQ(board->picURLArray().size(), 2);
    EXPECT_TRUE(events.isEmpty());
}

// Long-pressing cell 1 and confirming deletes the picture at pictureUrl(2); the event keeps its
// index from before, 1, while the list left behind is renumbered 0 to 3.
TEST_F(PictureBoard, ADeletionReindexesLowersTheCountAndReportsTheOldIndex)
{
    open();
    uploadFive();
    events.clear();
    hud.progressTexts.clear();
    platform::AlertView* alert = longPressCell(1);
    ASSERT_TRUE(alert);
    // The alert has two buttons, so 1 - cancelButtonIndex is the other one: 1 when cancel is 0, 0
    // when cancel is 1.
    h->tap(alert->buttonAtIndex(1 - alert->cancelButtonIndex()));
    settle();
    EXPECT_EQ(progressTexts(), QStringList{"图片删除中..."});
    EXPECT_FALSE(hud.progressShown);
    // The deletion's own request: a picture's download may come in after it.
    const auto requests = server.server.requests();
    // Searching from the end finds the last deletion request.
    const auto deletion = std::find_if(requests.rbegin(), requests.rend(), [](const auto& request) {
        return request.path.endsWith(QStringLiteral("/room/deleteBackgroundPics"));
    });
    ASSERT_NE(deletion, requests.rend());
    EXPECT_EQ(deletion->field(QStringLiteral("picNames")), server.pictureUrl(2));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, 1);
    EXPECT_EQ(events[0].picture->imageURL(), server.pictureUrl(2));
    EXPECT_EQ(events[0].picture->index(), 1) << "the index from before the deletion";
    EXPECT_EQ(events[0].list.size(), 4);
    EXPECT_EQ(indexes(), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(board->countLabel()->text(), QStringLiteral("4"));
}

// A failed deletion toasts, keeps all five and reports nothing; deleteImage with no picture sends
// no request, so the count stays at 1.
TEST_F(PictureBoard, AFailedDeletionKeepsThePicture)
{
    open();
    uploadFive();
    events.clear();
    server.failDelete = true;
    board->deleteImage(board->picURLArray().at(0));
    settle();
    EXPECT_EQ(hud.toasts.last(), QStringLiteral("删除图片失败"));
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(board->picURLArray().size(), 5);
    EXPECT_TRUE(events.isEmpty());
    board->deleteImage(std::nullopt);
    settle();
    EXPECT_EQ(server.count("/room/deleteBackgroundPics"), 1);
}

// A tap reports kind 0 with the tapped picture, index 2, and the whole list of five.
TEST_F(PictureBoard, ATapReportsThePictureAndTheList)
{
    open();
    uploadFive();
    events.clear();
    h->tap(cell(2));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, 0);
    EXPECT_EQ(events[0].picture->index(), 2);
    EXPECT_EQ(events[0].list.size(), 5);
}

// The indicator comes up as soon as a pick starts, before any settle; deleting the board mid-pick
// hides it and sends only the first upload.
TEST_F(PictureBoard, TheProgressIndicatorIsHiddenAlsoWhenTheBoardHasGone)
{
    open();
    board->uploadImageArray(picturetest::PictureServer::images(2), 2);
    EXPECT_TRUE(hud.progressShown);
    delete board.data();
    settle();
    EXPECT_FALSE(hud.progressShown);
    EXPECT_EQ(server.uploads, 1) << "the rest of the pick goes with the board";
}

// With four photos in the album the upload button presents the picker page; ticking photos 3 and 1
// and tapping done uploads two pictures and dismisses the picker.
TEST_F(PictureBoard, PicksFromTheAlbumThroughThePickerPage)
{
    bltest::PhotoAlbum album;
    album.fill(4);
    open();
    h->tap(QStringLiteral("uploadButton"));
    h->settle();
    auto* picker = qobject_cast<BLImagePickerController*>(page->navigationController()->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(h->child<QWidget>(QStringLiteral("photoCell"), 3) != nullptr, true);
    picker->pickViewController()->toggleTick(3);
    picker->pickViewController()->toggleTick(1);
    h->tap(QStringLiteral("doneButton"));
    settle();
    EXPECT_EQ(server.uploads, 2);
    EXPECT_EQ(board->picURLArray().size(), 2);
    EXPECT_EQ(page->navigationController()->presentedViewController(), nullptr) << "the picker closed itself";
}
