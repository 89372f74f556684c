#pragma once
// The live room's comments: the input above the keyboard, sending through
// the room flow, and the comment list with its limits. The list reloads on
// the room's state timer (reloadCommentTableView), never while a finger drags it.
// It shows whole lines only: where its top edge would cut through a line,
// the strip down to that line's end is hidden, so a short list (36 points
// under the gift row of a 480-point screen) shows no cut glyphs. A view it
// must keep clear (the planned start time of a live not on air, which the
// list reaches behind on the short screens) gets the same: the lines start
// below it and scroll away under a hidden strip, the list's frame staying
// as drawn.
//
//     auto comments = std::make_unique<BLLiveComments>(*flow);
//     comments->setUptextView(parent);   // hidden until showTextView()
//     comments->setupCommentTableView(parent);
//     comments->addMessage(message);  // a line; the next tick shows it
//
// Lifetime and threads: main thread; owned by the room screen, which
// outlives nothing of it: detach() ends what the views and the keyboard
// may still call. It is the delegate of its own views (the list's source
// and delegate, the input's delegate, its cells' delegate).
#include "realtime/BLMessage.h"
#include "BLUI/Live/BLLiveCommentCellDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>

class BLLiveRoomFlow;

class BLLiveComments final : public QObject,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public platform::TextViewDelegate,
                             public BLLiveCommentCellDelegate {
    Q_OBJECT
public:
    // The longest comment, in characters: with the keys it fits the IM
    // hub's 8 KiB at any escaping.
    static constexpr int kMaxCommentCharacters = 500;
    static constexpr double kTextViewHeight = 35.5;
    static constexpr double kMaxTextViewHeight = 80;

    explicit BLLiveComments(BLLiveRoomFlow& flow, QObject* parent = nullptr);

    void setUptextView(QWidget* parent);
    void setupCommentTableView(QWidget* parent);
    platform::TableView* listView() const { return m_listView; }

    void showTextView();
    void hideTextView();

    // Comments leave through the flow's sender like every room message.
    void sendText(const QString& comment);
    // A line of the list (at most 301; a trim leaves 202), shown at the
    // next tick; a line made of a message and its text.
    void addMessage(const BLMessage& message);
    void addLine(BLMessage message, const QString& line);
    // Any room message reloads the list at the next tick.
    void markForReload() { m_needToReloading = true; }
    void reloadCommentTableView();
    const QList<BLMessage>& messageArray() const { return m_messageArray; }
    // When the return key last sent a comment, and when the newest line
    // entered the list (automation times the path between two clients).
    std::chrono::steady_clock::time_point lastSentAt() const { return m_lastSentAt; }
    std::chrono::steady_clock::time_point lastLineAddedAt() const { return m_lastLineAddedAt; }

    // The input rides above the keyboard.
    void keyboardWillShow(const platform::Notification& note);
    void keyboardWillHide(const platform::Notification& note);
    void moveTextViewWithKeyBordHeight(double height, double duration);
    void clearTextView();
    void scrollToBottomAnimated(bool animated);
    // Lines show only below the view, a sibling of the list, for as long as
    // it shows (it may go at any time).
    void keepLinesBelow(QWidget* view);

    // The room closes down: the views and the keyboard no longer call in.
    void detach();

    // How far down from the top of the lines shown (the list's top edge,
    // or below the view kept clear) the line it cuts through ends (hidden);
    // 0 when it cuts no line.
    double cutLineHeight() const;

    // platform::TableViewDataSource and TableViewDelegate
    int numberOfRowsInSection(platform::TableView*, int) override { return int(m_messageArray.size()); }
    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* table, const platform::IndexPath& path) override;
    double heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath& path) override;
    double heightForHeaderInSection(platform::TableView*, int) override { return 0; }
    void didSelectRowAtIndexPath(platform::TableView* table, const platform::IndexPath& path) override;
    void scrollViewWillBeginDragging(platform::ScrollView*) override { m_canScroll = false; }
    void scrollViewDidEndDragging(platform::ScrollView*, bool) override { m_canScroll = true; }
    void scrollViewDidEndDecelerating(platform::ScrollView*) override { m_canScroll = true; }
    void scrollViewDidEndScrollingAnimation(platform::ScrollView*) override { m_canScroll = true; }
    // platform::TextViewDelegate: the return key sends.
    bool textViewShouldChangeTextInRange(platform::TextView* input, const platform::TextRange& range,
                                         const QString& replacement) override;
    void textViewDidChange(platform::TextView*) override;
    // BLLiveCommentCellDelegate: a tapped name.
    void commentCell(BLLiveCommentCell* cell, qint64 didSelectUser) override;

signals:
    // The return key sent a comment: the room puts its input away.
    void commentSent();
    void nameTapped(qint64 uid);

protected:
    // The list's resizes and moves, and those of the view kept clear.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double textViewContentHeight() const;
    void showWholeLinesOnly();
    void placeLinesBelowKeptView();
    void placeTextView(double keyboardHeight);

    BLLiveRoomFlow& m_flow;
    // The lines of the list, oldest first.
    QList<BLMessage> m_messageArray;
    // The rows' measured heights, by row; -1 where not measured yet.
    QList<double> m_rowHeights;
    // Lines arrived since the list was last reloaded.
    bool m_needToReloading = false;
    bool m_canScroll = true;
    std::chrono::steady_clock::time_point m_lastSentAt;
    std::chrono::steady_clock::time_point m_lastLineAddedAt;
    QPointer<platform::TableView> m_listView;
    QPointer<QWidget> m_keptClear;
    // Where the lines shown start, from the list's top edge.
    double m_linesTop = 0;
    QPointer<platform::TextView> m_input;
    QPointer<platform::View> m_inputBar;
    double m_inputHeight = kTextViewHeight;
    double m_keyboardHeight = 0;
    platform::ObserverToken m_keyboardShowObserver;
    platform::ObserverToken m_keyboardHideObserver;
};
