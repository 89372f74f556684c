/*
 * Helpers that drive a client through its automation channel: each sends a named command (get,
 * rows, tap, drag, scroll, hook, alert) with a JSON object and reads fields such as ok, text,
 * visible, rect and row from the answer. The reading helpers build on one another: visibleRowTexts
 * feeds rowContaining, which feeds scrollToRowContaining and openRowContaining, so a list search
 * only sees rows that are on screen at the time it looks. Waiting is done by polling, either with
 * bltest::waitUntil or with the client's own wait, because the client's screens move on their own
 * time. The room, alert, photo-album and picture-board helpers keep no state from one call to the
 * next.
 */
#include "e2e/support/ClientActions.h"

#include "e2e/support/ClientProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QPointF>
#include <QThread>

#include <algorithm>

namespace e2etest {

namespace {

// A missing or non-array value gives an empty list, because toArray returns an empty array for it.
QStringList strings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& each : value.toArray())
        list << each.toString();
    return list;
}

} // namespace

bool ok(const QJsonObject& answer)
{
    return answer.value(QStringLiteral("ok")).toBool();
}

QString textOf(ClientProcess& client, const QString& name, int index)
{
    return client.call(QStringLiteral("get"), {{"name", name}, {"index", index}}).value(QStringLiteral("text")).toString();
}

// Rows are placed by their row number, and the rows above the first visible one stay as empty
// lists. For example, visible rows 3 and 4 give a list of five whose indexes 0 to 2 are empty.
QList<QStringList> visibleRowTexts(ClientProcess& client, const QString& name, int section)
{
    const QJsonObject rows = client.call(QStringLiteral("rows"), {{"name", name}, {"section", section}});
    QList<QStringList> texts;
    for (const QJsonValue& row : rows.value(QStringLiteral("visible")).toArray()) {
        const int index = row.toObject().value(QStringLiteral("row")).toInt();
        if (texts.size() <= index)
            texts.resize(index + 1);
        texts[index] = strings(row.toObject().value(QStringLiteral("texts")));
    }
    return texts;
}

// A row's texts are joined with newlines so the search covers every text in it. Rows off screen
// have no texts, so they are never found.
int rowContaining(ClientProcess& client, const QString& name, const QString& text)
{
    const QList<QStringList> rows = visibleRowTexts(client, name);
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).join(QLatin1Char('\n')).contains(text))
            return row;
    }
    return -1;
}

int scrollToRowContaining(ClientProcess& client, const QString& name, const QString& text)
{
    // Twenty screens caps the number of drags; a row further down than that gives -1 even when it
    // exists.
    constexpr int kMostScreens = 20;
    client.call(QStringLiteral("scroll"), {{"name", name}, {"to", "top"}});
    for (int screen = 0; screen < kMostScreens; ++screen) {
        const int row = rowContaining(client, name, text);
        if (row >= 0)
            return row;
        // The end is the last row on screen; a drag that did not move the
        // list (one during a refresh, say) is no end.
        const QJsonObject rows = client.call(QStringLiteral("rows"), {{"name", name}});
        const QJsonArray visible = rows.value(QStringLiteral("visible")).toArray();
        const int lastShown = visible.isEmpty() ? -1 : visible.last().toObject().value(QStringLiteral("row")).toInt();
        // The list has ended when the last visible row is count - 1; for example, a count of 30
        // with row 29 shown stops the search. An empty visible array reads as -1, which ends the
        // search only when the count is 0.
        if (lastShown >= rows.value(QStringLiteral("count")).toInt() - 1)
            return -1;
        // Element 3 of rect is the height. A drag of 60% of it moves less than a screen, so no row
        // goes by unseen between two looks; for example, a 500-point list is dragged up 300
        // points.
        const double height = client.call(QStringLiteral("get"), {{"name", name}}).value(QStringLiteral("rect")).toArray().at(3).toDouble();
        client.call(QStringLiteral("drag"), {{"name", name}, {"dx", 0}, {"dy", -height * 0.6}, {"ms", 600}});
    }
    return -1;
}

bool openRowContaining(ClientProcess& client, const QString& name, const QString& text,
                       const std::function<void()>& shown, QElapsedTimer* tapped, std::chrono::milliseconds timeout)
{
    // A tap has to change this starting screen name; left() polls the top screen for up to three
    // seconds after each tap.
    const QString screen = client.call(QStringLiteral("top")).value(QStringLiteral("screen")).toString();
    const auto left = [&] {
        return bltest::waitUntil(
            [&] { return client.call(QStringLiteral("top")).value(QStringLiteral("screen")).toString() != screen; },
            std::chrono::seconds(3));
    };
    // Once the row has been found, seen stops the pull to refresh from being repeated and keeps
    // shown from running a second time.
    bool seen = false;
    return bltest::waitUntil(
        [&] {
            if (!seen) {
                // Scrolling to the top and then dragging down 220 points pulls the list to
                // refresh. This repeats on every attempt until the row is found.
                client.call(QStringLiteral("scroll"), {{"name", name}, {"to", "top"}});
                client.call(QStringLiteral("drag"), {{"name", name}, {"dx", 0}, {"dy", 220}, {"ms", 400}});
            }
            // A row still on screen is tapped where it is: scrolling again
            // would set the list gliding again.
            int row = rowContaining(client, name, text);
            if (row < 0)
                row = scrollToRowContaining(client, name, text);
            if (row < 0)
                return false;
            if (!seen && shown)
                shown();
            seen = true;
            if (tapped)
                tapped->start();
            client.call(QStringLiteral("tapRow"), {{"name", name}, {"row", row}});
            // When the screen has not changed within three seconds, waitUntil runs this again and
            // the row is tapped again, until the timeout.
            return left();
        },
        timeout);
}

QStringList roomLines(ClientProcess& client)
{
    return strings(client.call(QStringLiteral("hook"), {{"name", "roomMessages"}}).value(QStringLiteral("lines")));
}

bool waitForLine(ClientProcess& client, const QString& line, std::chrono::milliseconds timeout)
{
    // Each poll fetches the whole comment list through the roomMessages hook, and the line must
    // match exactly.
    return bltest::waitUntil([&] { return roomLines(client).contains(line); }, timeout);
}

void comment(ClientProcess& client, const QString& text)
{
    // The input has to be opened before typing, and Return is what sends the comment.
    client.call(QStringLiteral("tap"), {{"name", "messageButton"}});
    client.call(QStringLiteral("type"), {{"name", "textView"}, {"text", text}});
    client.call(QStringLiteral("key"), {{"name", "textView"}, {"key", "Return"}});
}

bool tapUntil(ClientProcess& client, const QString& name, const QJsonObject& condition, std::chrono::milliseconds timeout)
{
    constexpr int kTaps = 3;
    // The timeout is split evenly over the three taps; for example, the 20 s default gives each
    // tap 6666 ms for the condition to hold.
    const int waitMs = int(timeout.count() / kTaps);
    for (int tap = 0; tap < kTaps; ++tap) {
        client.call(QStringLiteral("tap"), {{"name", name}});
        if (client.waitFor(condition, waitMs))
            return true;
    }
    return false;
}

bool waitUntilStill(ClientProcess& client, const QString& name, int index, std::chrono::milliseconds timeout)
{
    QJsonValue last;
    return bltest::waitUntil(
        [&] {
            const QJsonObject widget = client.call(QStringLiteral("get"), {{"name", name}, {"index", index}});
            const QJsonValue rect = widget.value(QStringLiteral("rect"));
            // Still means visible and in the same rect as on the previous look. The first look
            // compares with an empty value and never counts, so at least two looks are needed.
            const bool still = widget.value(QStringLiteral("visible")).toBool() && rect == last;
            last = rect;
            if (!still)
                QThread::msleep(20); // a frame
            return still;
        },
        timeout);
}

QString roomIntroduction(ClientProcess& client)
{
    client.call(QStringLiteral("tap"), {{"name", "introduceButton"}});
    // A sheet that never settles gives a marker text instead of the introduction, so a test
    // comparing texts fails with a readable value.
    if (!waitUntilStill(client, QStringLiteral("introduceSheetButton")))
        return QStringLiteral("<no sheet>");
    return textOf(client, QStringLiteral("introductionTextView"));
}

bool closeRoomIntroduction(ClientProcess& client)
{
    // The tap at (20, 20) of the introduction view lands on the dimmed room above the sheet, which
    // closes it.
    client.call(QStringLiteral("tap"), {{"name", "liveIntroduceView"}, {"x", 20}, {"y", 20}});
    return client.waitFor({{"gone", "introduceSheetButton"}});
}

bool tapAlertButton(ClientProcess& client, const QString& title)
{
    const QStringList buttons = strings(client.call(QStringLiteral("alert")).value(QStringLiteral("buttons")));
    // Titles must match exactly, and the first button with the title is the one tapped.
    const qsizetype index = buttons.indexOf(title);
    if (index < 0)
        return false;
    return ok(client.call(QStringLiteral("alertTap"), {{"button", int(index)}}));
}

bool fillPhotoAlbum(ClientProcess& client, int count)
{
    const QString folder = client.profileDir() + QStringLiteral("/Photos");
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        // The hue steps by 100 degrees modulo 360, so neighbouring pictures differ: 0, 100, 200,
        // 300, 40 and so on. A count of 0 writes nothing but still creates the folder.
        image.fill(QColor::fromHsv(i * 100 % 360, 200, 220));
        if (!image.save(folder + QStringLiteral("/photo-%1.jpg").arg(i), "JPEG"))
            return false;
    }
    return true;
}

bool openPictureBoard(ClientProcess& host, int timeoutMs)
{
    host.call(QStringLiteral("tap"), {{"name", "pictureOrGiftButton"}});
    // The board finishes rising before its cells are measured.
    return host.waitFor({{"visible", "uploadButton"}}, timeoutMs) && waitUntilStill(host, QStringLiteral("uploadButton"));
}

QList<int> pictureBoardCells(ClientProcess& host)
{
    QList<QPair<QPointF, int>> cells;
    // At most twelve cells are read, and reading stops at the first one that is missing or hidden,
    // so any later indexes are ignored.
    for (int i = 0; i < 12; ++i) {
        const QJsonObject cell = host.call(QStringLiteral("get"), {{"name", "BLLivePictureCell"}, {"index", i}});
        if (!ok(cell) || !cell.value(QStringLiteral("visible")).toBool())
            break;
        const QJsonArray rect = cell.value(QStringLiteral("rect")).toArray();
        cells << qMakePair(QPointF(rect.at(0).toDouble(), rect.at(1).toDouble()), i);
    }
    // Sorting by y and then by x gives the places' order, row by row from left to right, whatever
    // order the widgets were indexed in. Cells in one row must share exactly the same y.
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QList<int> order;
    for (const auto& cell : cells)
        order << cell.second;
    return order;
}

int picturePagerIndex(ClientProcess& host)
{
    // The pager is the first visible collection at the origin, at least 600 points tall, among the
    // first eight; 0 is returned when none matches.
    for (int i = 0; i < 8; ++i) {
        const QJsonObject view = host.call(QStringLiteral("get"), {{"name", "collectionView"}, {"index", i}});
        if (!ok(view))
            break;
        const QJsonArray rect = view.value(QStringLiteral("rect")).toArray();
        if (view.value(QStringLiteral("visible")).toBool() && rect.at(0).toDouble() == 0 && rect.at(1).toDouble() == 0
            && rect.at(3).toDouble() >= 600)
            return i;
    }
    return 0;
}

bool swipeToNextPicture(ClientProcess& host)
{
    // The pager's page when it shows exactly one, else -1.
    const auto page = [&host] {
        const QJsonArray shown = host.call(QStringLiteral("rows"),
                                           {{"name", "collectionView"}, {"index", picturePagerIndex(host)}})
                                     .value(QStringLiteral("visible"))
                                     .toArray();
        // A page counts only when exactly one row is visible, so a pager caught mid-swipe reads
        // -1.
        return shown.size() == 1 ? shown.first().toObject().value(QStringLiteral("row")).toInt() : -1;
    };
    const int before = page();
    for (int swipe = 0; swipe < 3; ++swipe) {
        // Each swipe drags the pager 300 points to the left, with no vertical move.
        host.call(QStringLiteral("drag"),
                  {{"name", "collectionView"}, {"index", picturePagerIndex(host)}, {"dx", -300}, {"dy", 0}});
        // The page has turned when a single page other than the one before is shown; if before was
        // -1, any single page counts.
        if (bltest::waitUntil([&] { const int now = page(); return now >= 0 && now != before; }, std::chrono::seconds(3)))
            return true;
    }
    return false;
}

QString shownPicture(ClientProcess& client)
{
    const QJsonObject picture = client.call(QStringLiteral("get"), {{"name", "pictureView"}});
    // A hidden picture view gives an empty string, the same as when no picture is shown.
    return picture.value(QStringLiteral("visible")).toBool() ? picture.value(QStringLiteral("image")).toString()
                                                             : QString();
}

QString pictureAddress(const QJsonObject& peerLine)
{
    // A missing level (message, c or imageUrl) gives "", because toObject on a non-object gives an
    // empty object.
    return peerLine.value(QStringLiteral("message"))
        .toObject()
        .value(QStringLiteral("c"))
        .toObject()
        .value(QStringLiteral("imageUrl"))
        .toString();
}

} // namespace e2etest
