#pragma once
// What end-to-end tests do on a client again and again, as its user would:
// read a widget's text, find a row by its texts, comment in the open live
// room and read its comment list, tap an alert's button by its title.
//
//   e2etest::comment(listener, QStringLiteral("大家好"));
//   EXPECT_TRUE(e2etest::waitForLine(host, nickname + QStringLiteral("：大家好")));
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace e2etest {

class ClientProcess;

bool ok(const QJsonObject& answer);
// The text of the first widget of the name ("" when none).
QString textOf(ClientProcess& client, const QString& name, int index = 0);
// The texts of each row on screen of a table or collection, by row.
QList<QStringList> visibleRowTexts(ClientProcess& client, const QString& name, int section = 0);
// The first row on screen whose texts contain the text; -1 when none.
int rowContaining(ClientProcess& client, const QString& name, const QString& text);
// The same, scrolling the list down a screen at a time from its top until
// the row shows or the list ends.
int scrollToRowContaining(ClientProcess& client, const QString& name, const QString& text);
// Opens the row holding the text in a list, as a user does: the list is
// pulled down to refresh once, scrolled to the row and the row tapped, and
// tapped again while the screen stays (a tap on a list still gliding only
// stops it). `shown` runs once when the row is first on screen; `tapped`,
// when given, is restarted at each tap. Whether another screen came up.
bool openRowContaining(ClientProcess& client, const QString& name, const QString& text,
                       const std::function<void()>& shown = {}, QElapsedTimer* tapped = nullptr,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The open live room's comment list, every line ("name：text"), oldest first.
QStringList roomLines(ClientProcess& client);
bool waitForLine(ClientProcess& client, const QString& line, std::chrono::milliseconds timeout = std::chrono::seconds(15));
// Opens the comment input, types the text and sends it with Return.
void comment(ClientProcess& client, const QString& text);

// The open live room's introduction as its sheet shows it (opened from the
// tool bar; the sheet stays open), and the sheet closed by a tap on the
// dimmed room above it.
QString roomIntroduction(ClientProcess& client);
bool closeRoomIntroduction(ClientProcess& client);

// Waits until the widget is on screen and stands still (the same place on
// two looks a frame apart): a sheet or board has finished rising and its
// completion has run. Whether it did within the time.
bool waitUntilStill(ClientProcess& client, const QString& name, int index = 0,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Taps the widget until the condition holds, as a user taps again when a
// screen did not answer, a few times at most; whether it came to hold.
bool tapUntil(ClientProcess& client, const QString& name, const QJsonObject& condition,
              std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Taps the button of the alert shown whose title is the text; whether
// there was one.
bool tapAlertButton(ClientProcess& client, const QString& title);

// Fills the client's photo album (its profile's Photos folder) with
// pictures of different colours; whether they were written.
bool fillPhotoAlbum(ClientProcess& client, int count);

// The host's picture board in the room: opens it and waits until it has
// risen; its cells in their places' order (row by row), as indexes among
// the widgets named "BLLivePictureCell".
bool openPictureBoard(ClientProcess& host, int timeoutMs = 30000);
QList<int> pictureBoardCells(ClientProcess& host);
// The full-screen pager of the host's pictures among the collections.
int picturePagerIndex(ClientProcess& host);
// Swipes the host's pager to the next picture, again (up to three swipes)
// while it stays on its page: on a loaded machine the finger's moves come
// late and a swipe can read as too slow to turn the page. Whether it
// turned.
bool swipeToNextPicture(ClientProcess& host);
// The address of the picture a room screen shows, "" when none shows.
QString shownPicture(ClientProcess& client);
// The picture's address in a 300 (show picture) line of bmpeer.
QString pictureAddress(const QJsonObject& peerLine);

} // namespace e2etest
