// Comments: the input above the keyboard, sending, and the comment list
// with its limits and its reload on the state timer.
#include "BLUI/Live/BLLiveViewController.h"

#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLLocalization.h"
#include "BLCore/UIColor+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Live/BLLiveCommentCell.h"
#include "BLUI/Live/BLLiveRoomSender.h"
#include "platform/Fonts.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "realtime/BLLiveRoomFlow.h"
#include "realtime/BLRoomMessage.h"

#include <algorithm>
#include <cmath>

namespace {

// The list keeps at most this many lines; one more drops the oldest
// kTrimmedLines at once.
constexpr int kMaxLines = 300;
// With kMaxLines, addMessage appends while the list holds at most 300 lines, so it can reach 301;
// the next message then removes 100 and appends, leaving 202.
constexpr int kTrimmedLines = 100;

// The list is inset 12 on the left and 50 on the right, so on a 375-point-wide screen
// commentListWidth gives 375 - 12 - 50 = 313.
constexpr double kListLeft = 12;
constexpr double kListRight = 50;
constexpr double kListBottom = 50;
// Used instead of kListHeight only when BLScreenSize reports the H568 kind.
constexpr double kShortListHeight = 120;
constexpr double kListHeight = 143;

constexpr const char* kPlaceholder = "说点什么";
constexpr double kInputFontSize = 16;
// kInputLeft insets the input on both sides; kInputGap is both the space under the input and the
// bar's margin above and below it.
constexpr double kInputLeft = 12;
constexpr double kInputGap = 10;
constexpr const char* kInputBorderColor = "#C7C7C7";

} // namespace

// The comment list's source and delegate and the input's delegate: the
// screen decides, this only forwards (the screen's own scroll delegate is
// its page's).
class BLLiveViewController::CommentHandlers final : public platform::TableViewDataSource,
                                                    public platform::TableViewDelegate,
                                                    public platform::TextViewDelegate {
public:
    // Only a reference to the screen is kept; the screen owns these handlers through
    // m_commentHandlers, while the table and input hold raw pointers that detachCommentTableView
    // clears.
    explicit CommentHandlers(BLLiveViewController& screen) : m_screen(screen) {}

    // The list has a single section, whose rows are exactly m_messageArray, so the section index
    // is ignored.
    int numberOfRowsInSection(platform::TableView*, int) override { return int(m_screen.m_messageArray.size()); }
    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* table, const platform::IndexPath& path) override
    {
        return m_screen.commentCell(table, path.row);
    }
    double heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath& path) override
    {
        return m_screen.commentRowHeight(path.row);
    }
    double heightForHeaderInSection(platform::TableView*, int) override { return 0; }
    void didSelectRowAtIndexPath(platform::TableView* table, const platform::IndexPath& path) override
    {
        // The row is deselected at once, so nothing stays highlighted; a tapped name reaches the
        // screen through the cell's delegate, not through row selection.
        table->deselectRowAtIndexPath(path, true);
    }
    // While the user drags, reloadCommentTableView does nothing, and its pending reload is kept
    // for a later call.
    void scrollViewWillBeginDragging(platform::ScrollView*) override { m_screen.m_canScroll = false; }
    // The end of a drag allows reloads again whatever the decelerate flag says; the two handlers
    // below cover a deceleration or an animated scroll ending afterwards.
    void scrollViewDidEndDragging(platform::ScrollView*, bool) override { m_screen.m_canScroll = true; }
    void scrollViewDidEndDecelerating(platform::ScrollView*) override { m_screen.m_canScroll = true; }
    void scrollViewDidEndScrollingAnimation(platform::ScrollView*) override { m_screen.m_canScroll = true; }

    bool textViewShouldChangeTextInRange(platform::TextView* input, const platform::TextRange& range,
                                         const QString& replacement) override
    {
        return m_screen.textViewShouldChangeTextInRange(input, range, replacement);
    }
    void textViewDidChange(platform::TextView*) override { m_screen.textViewDidChange(); }

private:
    BLLiveViewController& m_screen;
};

// ---- Sending -----------------------------------------------------------------------

void BLLiveViewController::sendText(const QString& comment)
{
    // Without a flow the comment is dropped without notice.
    if (!m_flow)
        return;
    // The sender is rebuilt from the signed-in user on every send, so a changed name or picture
    // goes out with the next comment.
    const BLRoomMessage::Sender sender{BLUserInfo::uidString(), BLUserInfo::userName(), BLUserInfo::userHeadImage()};
    m_flow->sendRaw(BLRoomMessage::build(BLRoomMessageTypeComment, sender, QJsonValue(comment)));
}

// Other message types go through m_sender rather than the flow, and are dropped when there is no
// sender.
void BLLiveViewController::sendMessage(qint32 type, const std::optional<QJsonValue>& content)
{
    if (m_sender)
        m_sender->send(type, content);
}

// ---- The input --------------------------------------------------------------------

void BLLiveViewController::setUptextView(QWidget* parent)
{
    // The handlers are created here, and setupCommentTableView hands the same pointer to the list,
    // so this must run first or the list gets a null source and delegate.
    m_commentHandlers = std::make_shared<CommentHandlers>(*this);

    auto* bar = new platform::View;
    bar->setObjectName(QStringLiteral("textViewBackgroundView"));
    bar->setBackgroundColor(Qt::white);
    platform::addSubview(parent, bar);
    bar->hide();
    m_textViewBackgroundView = bar;

    auto* input = new platform::TextView;
    input->setObjectName(QStringLiteral("textView"));
    input->setPlaceholder(BLLocalizedString(kPlaceholder));
    input->setFont(platform::systemFont(kInputFontSize));
    input->setBackgroundColor(Qt::transparent);
    input->setTintColor(BLColors::kTheme);
    input->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 0.5px solid %1; border-radius: 2px; }")
                             .arg(QString::fromLatin1(kInputBorderColor)));
    input->setDelegate(m_commentHandlers.get());
    platform::addSubview(parent, input);
    // The bar and the input stay hidden until showTextView.
    input->hide();
    m_textView = input;
    // With keyboard height 0 the input sits just above the screen's bottom at its current
    // m_textViewHeight.
    placeTextView(0);

    auto& center = platform::NotificationCenter::defaultCenter();
    // The lambdas capture this; the tokens are reset in detachCommentTableView so the keyboard
    // notifications stop reaching a closed screen.
    m_keyboardShowObserver = platform::ObserverToken(center.addObserver(
        QString::fromLatin1(platform::Keyboard::kWillShowNotification),
        [this](const platform::Notification& note) { keyboardWillShow(note); }));
    m_keyboardHideObserver = platform::ObserverToken(center.addObserver(
        QString::fromLatin1(platform::Keyboard::kWillHideNotification),
        [this](const platform::Notification& note) { keyboardWillHide(note); }));
}

void BLLiveViewController::showTextView()
{
    if (!m_textView || !m_textViewBackgroundView)
        return;
    m_textViewBackgroundView->show();
    m_textView->show();
    // Raising the bar before the input keeps the input above its own bar.
    m_textViewBackgroundView->raise();
    m_textView->raise();
    // Taking focus brings up the keyboard, whose will-show notification moves the input above it.
    m_textView->becomeFirstResponder();
}

void BLLiveViewController::resetSubviewState()
{
    if (m_textView) {
        m_textView->hide();
        // Losing focus hides the keyboard, and its will-hide notification moves the input back to
        // height 0; the text itself is kept.
        m_textView->resignFirstResponder();
    }
    if (m_textViewBackgroundView)
        m_textViewBackgroundView->hide();
    if (m_scrollView)
        m_scrollView->setScrollEnabled(true);
}

// The return key sends; a line break never enters the input.
bool BLLiveViewController::textViewShouldChangeTextInRange(platform::TextView* input, const platform::TextRange& range,
                                                           const QString& replacement)
{
    // Only a replacement that is exactly one line break counts as the return key; pasted text
    // containing line breaks goes through the length check below.
    if (replacement == QLatin1String("\n")) {
        const QString comment = input->text();
        if (!comment.isEmpty()) {
            // Recorded before sending, so the time is set even when sendText drops the comment for
            // lack of a flow.
            m_lastCommentSentAt = std::chrono::steady_clock::now();
            sendText(comment);
            // The text was already read into comment, so hiding and then clearing (which also
            // resets the height) cannot lose it.
            resetSubviewState();
            clearTextView();
        }
        // The line break is refused in both cases, so return on an empty input does nothing.
        return false;
    }
    // The input stops at the longest comment, but never cuts into what the
    // input method is still composing.
    if (input->hasMarkedText())
        return true;
    const QString current = input->text();
    // The edit is judged on the text it would produce: before the range, the replacement, then
    // after the range.
    const QString after = current.left(range.location) + replacement + current.mid(range.location + range.length);
    // A deletion is always allowed, even when the text is already over the limit.
    return characterCount(after) <= kMaxCommentCharacters || replacement.isEmpty();
}

void BLLiveViewController::textViewDidChange()
{
    if (!m_textView)
        return;
    // Text that got past the check, such as a finished composition, is cut back to the limit here.
    if (!m_textView->hasMarkedText() && characterCount(m_textView->text()) > kMaxCommentCharacters)
        m_textView->setText(cutToCharacters(m_textView->text(), kMaxCommentCharacters));
    if (m_textView->text().isEmpty())
        return clearTextView();
    const double needed = textViewContentHeight();
    if (needed != kMaxTextViewHeight) {
        // Growth stops at kMaxTextViewHeight; beyond that the input scrolls, and
        // ensureCursorVisible keeps the caret in view.
        m_textViewHeight = std::min(needed, kMaxTextViewHeight);
        placeTextView(m_keyboardHeight);
    }
    m_textView->ensureCursorVisible();
}

void BLLiveViewController::clearTextView()
{
    if (m_textView)
        m_textView->setText(QString());
    // Back to one-line height, placed above the keyboard's last known height.
    m_textViewHeight = kTextViewHeight;
    placeTextView(m_keyboardHeight);
}

double BLLiveViewController::textViewContentHeight() const
{
    const double lineHeight = std::ceil(QFontMetricsF(m_textView->font()).lineSpacing());
    const double margins = m_textView->document()->documentMargin() * 2 + m_textView->frameWidth() * 2;
    // The document height is treated as a line count, at least 1. With 3 lines, a line spacing of
    // 19.2 (ceiling 20) and margins of 10, the result is 70, never less than kTextViewHeight.
    const double lines = std::max<qreal>(1, m_textView->document()->size().height());
    return std::max(kTextViewHeight, lines * lineHeight + margins);
}

int BLLiveViewController::characterCount(const QString& text)
{
    // Counts code points, so an emoji made of two UTF-16 units counts as one character.
    return int(text.toUcs4().size());
}

QString BLLiveViewController::cutToCharacters(const QString& text, int count)
{
    int units = 0;
    // Each kept character advances one unit, or two for a high surrogate followed by another unit.
    // "a😀b" cut to 2 keeps units 1 + 2 = 3, giving "a😀"; a pair is never split.
    for (int kept = 0; kept < count && units < text.size(); ++kept)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

void BLLiveViewController::keyboardWillShow(const platform::Notification& note)
{
    moveTextViewWithKeyBordHeight(platform::Keyboard::frameEnd(note).height(),
                                  platform::Keyboard::animationDuration(note));
}

void BLLiveViewController::keyboardWillHide(const platform::Notification& note)
{
    moveTextViewWithKeyBordHeight(0, platform::Keyboard::animationDuration(note));
}

void BLLiveViewController::moveTextViewWithKeyBordHeight(double height, double duration)
{
    // Stored so that later height changes from textViewDidChange and clearTextView are placed
    // above the keyboard, not at the bottom.
    m_keyboardHeight = height;
    platform::animate(duration, [this] { placeTextView(m_keyboardHeight); });
}

// The input's bottom 10 points above the keyboard (or the screen's bottom),
// its bar 10 points around it.
void BLLiveViewController::placeTextView(double keyboardHeight)
{
    if (!m_textView || !m_textViewBackgroundView)
        return;
    const QSizeF screen = platform::mainScreenBounds().size();
    // On a 667-point screen with a 260-point keyboard and a 36-point input, top is 667 - 260 - 36
    // - 10 = 361, and the bar spans 351 to 407.
    const double top = screen.height() - keyboardHeight - m_textViewHeight - kInputGap;
    platform::setFrame(m_textView, QRectF(kInputLeft, top, screen.width() - 2 * kInputLeft, m_textViewHeight));
    platform::setFrame(m_textViewBackgroundView,
                       QRectF(0, top - kInputGap, screen.width(), m_textViewHeight + 2 * kInputGap));
}

// ---- The list ---------------------------------------------------------------------

double BLLiveViewController::commentListWidth()
{
    return platform::mainScreenBounds().width() - kListLeft - kListRight;
}

void BLLiveViewController::setupCommentTableView(QWidget* parent)
{
    auto* table = new platform::TableView(platform::TableView::Style::Plain);
    table->setObjectName(QStringLiteral("commentTableView"));
    table->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    table->setShowsVerticalScrollIndicator(false);
    table->setBackgroundColor(Qt::transparent);
    table->setSectionHeaderHeight(0);
    // The cells are created by this factory under the identifier that commentCell dequeues with.
    table->registerCellClass(QString::fromLatin1(BLLiveCommentCell::kReuseIdentifier),
                             [](const QString& identifier) {
                                 return new BLLiveCommentCell(platform::TableViewCell::Style::Default, identifier);
                             });
    table->setDataSource(m_commentHandlers.get());
    table->setTableDelegate(m_commentHandlers.get());
    platform::addSubview(parent, table);
    const double height =
        BLScreenSize::current() == BLScreenSize::Kind::H568 ? kShortListHeight : kListHeight;
    // The right and bottom insets are negative offsets from the parent's edges.
    platform::Constraints::make(table)
        .left(kListLeft)
        .right(-kListRight)
        .bottom(-kListBottom)
        .height(height);
    m_commentTableView = table;
}

platform::TableViewCell* BLLiveViewController::commentCell(platform::TableView* table, int row)
{
    // The cast relies on the one class registered under this identifier in setupCommentTableView.
    auto* cell = static_cast<BLLiveCommentCell*>(
        table->dequeueReusableCellWithIdentifier(QString::fromLatin1(BLLiveCommentCell::kReuseIdentifier),
                                                 platform::IndexPath{0, row}));
    // This is the same width commentRowHeight measures with.
    cell->setWidth(commentListWidth());
    cell->setMessage(m_messageArray.at(row));
    // Setting the screen as delegate routes a tapped name to commentCell(BLLiveCommentCell*,
    // qint64).
    cell->setDelegate(this);
    return cell;
}

// A line's height is measured once: every reload asks for all rows, and
// lines never change (the list's width is the screen's).
double BLLiveViewController::commentRowHeight(int row)
{
    // Rows outside the list get height 0.
    if (row < 0 || row >= m_messageArray.size())
        return 0;
    // The cache grows lazily to the list's size, and -1 marks a height not yet measured.
    if (m_commentRowHeights.size() < m_messageArray.size())
        m_commentRowHeights.resize(m_messageArray.size(), -1);
    double& height = m_commentRowHeights[row];
    if (height < 0)
        height = BLLiveCommentCell::heightForCellWithMessage(m_messageArray.at(row), commentListWidth());
    return height;
}

void BLLiveViewController::addMessage(const BLMessage& message)
{
    // The time is stamped for every line, whether or not trimming follows.
    m_lastLineAddedAt = std::chrono::steady_clock::now();
    if (m_messageArray.size() <= kMaxLines) {
        m_messageArray.append(message);
        return;
    }
    m_messageArray.remove(0, kTrimmedLines);
    // The oldest heights go too, keeping the cache indices aligned with the rows; the cache may be
    // shorter than 100, hence the minimum.
    m_commentRowHeights.remove(0, std::min<qsizetype>(kTrimmedLines, m_commentRowHeights.size()));
    m_messageArray.append(message);
    // Row indices shifted, so the list reloads at once; the flag asks the next
    // reloadCommentTableView call to scroll to the bottom.
    if (m_commentTableView)
        m_commentTableView->reloadData();
    m_needToReloading = true;
}

void BLLiveViewController::reloadCommentTableView()
{
    // While dragging, the flag stays set, so a later call retries.
    if (!m_needToReloading || !m_canScroll)
        return;
    if (m_commentTableView) {
        m_commentTableView->reloadData();
        scrollToBottomAnimated(true);
    }
    m_needToReloading = false;
}

void BLLiveViewController::scrollToBottomAnimated(bool animated)
{
    // An empty list would give row -1, so nothing scrolls.
    if (!m_commentTableView || m_messageArray.isEmpty())
        return;
    m_commentTableView->scrollToRowAtIndexPath(platform::IndexPath{0, int(m_messageArray.size()) - 1},
                                               platform::ScrollView::ScrollPosition::Bottom, animated);
}

// The room's user pages open a tapped name.
void BLLiveViewController::commentCell(BLLiveCommentCell*, qint64 didSelectUser)
{
    // The cell is ignored; only the user id is passed on.
    commentCellDidSelectUser(didSelectUser);
}

// The screen closes down: the list no longer asks it for rows.
void BLLiveViewController::detachCommentTableView()
{
    if (m_commentTableView) {
        // Clearing the raw pointers means the list and input no longer call into handlers tied to
        // this screen.
        m_commentTableView->setDataSource(nullptr);
        m_commentTableView->setTableDelegate(nullptr);
    }
    if (m_textView)
        m_textView->setDelegate(nullptr);
    // Resetting the tokens removes the keyboard observers whose lambdas capture this.
    m_keyboardShowObserver.reset();
    m_keyboardHideObserver.reset();
}
