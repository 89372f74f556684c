/*
 * Runs the live room's comment input and comment list. The input and its white bar sit hidden at
 * the screen's bottom until showTextView. They ride above the keyboard through the two keyboard
 * observers, grow with their text up to kMaxTextViewHeight, and send on the return key through the
 * room flow. Lines enter m_messageArray through addMessage, their heights are cached by row in
 * m_rowHeights, and the list reloads in reloadCommentTableView, which waits out a drag. After each
 * scroll, resize or inset change, showWholeLinesOnly masks the strip at the list's top that would
 * show a cut line or overlap the view kept clear.
 */
#include "BLUI/Live/BLLiveComments.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/UIColor+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLScreenSize.h"
#include "BLUI/Live/BLLiveCommentCell.h"
#include "platform/Fonts.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Keyboard.h"
#include "realtime/BLLiveRoomFlow.h"

#include <QEvent>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

// The look: sizes and gaps in points, font sizes, colours and the texts
// shown.
constexpr struct {
    double listLeft = 12;
    double listRight = 50;
    double listBottom = 50;
    double shortListHeight = 120;
    double listHeight = 143;
    // Between a view the list keeps clear and the first line below it.
    double gapBelowKeptView = 4;

    const char* placeholder = "说点什么";
    double inputFontSize = 16;
    double inputLeft = 12;
    double inputGap = 10;
    QColor inputBorderColor = BLColors::kLine;
    double inputBorderWidth = 0.5;
    double inputCornerRadius = 2;
} kLiveCommentsStyle;

// How many lines the list keeps, apart from the look: at most maxLines;
// one more drops the oldest trimmedLines at once.
constexpr struct {
    int maxLines = 300;
    int trimmedLines = 100;
} kLiveCommentsLimits;

// Matches the list's constraints, 12 points in from the left and 50 from the right: a 375-point
// screen gives 313, the width every cell and row height is laid out at.
double commentListWidth()
{
    return platform::mainScreenBounds().width() - kLiveCommentsStyle.listLeft - kLiveCommentsStyle.listRight;
}

int characterCount(const QString& text)
{
    // Counts code points, so a character made of a surrogate pair counts once against the limit.
    return int(text.toUcs4().size());
}

QString cutToCharacters(const QString& text, int count)
{
    int units = 0;
    // Advances one code point per turn, two UTF-16 units when a high surrogate has a unit after
    // it; "a", an emoji, "b" cut to 2 keeps 3 units, so a pair is never split.
    for (int kept = 0; kept < count && units < text.size(); ++kept)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

} // namespace

// The flow is held by reference and must outlive this object.
BLLiveComments::BLLiveComments(BLLiveRoomFlow& flow, QObject* parent) : QObject(parent), m_flow(flow) {}

// ---- The input --------------------------------------------------------------------

void BLLiveComments::setUptextView(QWidget* parent)
{
    auto* bar = new platform::View;
    bar->setObjectName(QStringLiteral("textViewBackgroundView"));
    bar->setBackgroundColor(Qt::white);
    platform::addSubview(parent, bar);
    // Bar and input start hidden; showTextView brings them up.
    bar->hide();
    m_inputBar = bar;

    auto* input = new platform::TextView;
    input->setObjectName(QStringLiteral("textView"));
    input->setPlaceholder(BLLocalizedString(kLiveCommentsStyle.placeholder));
    input->setFont(platform::systemFont(kLiveCommentsStyle.inputFontSize));
    input->setBackgroundColor(Qt::transparent);
    input->setTintColor(BLColors::kTheme);
    input->setStyleSheet(QStringLiteral("QPlainTextEdit { border: %1px solid %2; border-radius: %3px; }")
                             .arg(kLiveCommentsStyle.inputBorderWidth)
                             .arg(kLiveCommentsStyle.inputBorderColor.name())
                             .arg(kLiveCommentsStyle.inputCornerRadius));
    // Routes edits to textViewShouldChangeTextInRange and textViewDidChange here.
    input->setDelegate(this);
    platform::addSubview(parent, input);
    input->hide();
    m_input = input;
    // Places them at the screen's bottom at the one-line height before any keyboard shows.
    placeTextView(0);

    auto& center = platform::NotificationCenter::defaultCenter();
    // The observer lambdas capture this; the tokens are kept so detach can reset them.
    m_keyboardShowObserver = platform::ObserverToken(center.addObserver(
        QString::fromLatin1(platform::Keyboard::kWillShowNotification),
        [this](const platform::Notification& note) { keyboardWillShow(note); }));
    m_keyboardHideObserver = platform::ObserverToken(center.addObserver(
        QString::fromLatin1(platform::Keyboard::kWillHideNotification),
        [this](const platform::Notification& note) { keyboardWillHide(note); }));
}

void BLLiveComments::showTextView()
{
    if (!m_input || !m_inputBar)
        return;
    m_inputBar->show();
    m_input->show();
    // The input is raised after its bar, so it stays above it.
    m_inputBar->raise();
    m_input->raise();
    m_input->becomeFirstResponder();
}

void BLLiveComments::hideTextView()
{
    if (m_input) {
        m_input->hide();
        m_input->resignFirstResponder();
    }
    if (m_inputBar)
        m_inputBar->hide();
}

void BLLiveComments::sendText(const QString& comment)
{
    m_flow.sendText(comment);
}

// The return key sends; a line break never enters the input.
bool BLLiveComments::textViewShouldChangeTextInRange(platform::TextView* input, const platform::TextRange& range,
                                                     const QString& replacement)
{
    // A bare line break is the return key; an empty input sends nothing, yet the break is still
    // refused.
    if (replacement == QLatin1String("\n")) {
        const QString comment = input->text();
        if (!comment.isEmpty()) {
            // Stamped just before the send, for lastSentAt.
            m_lastSentAt = std::chrono::steady_clock::now();
            sendText(comment);
            emit commentSent();
            // Clearing also drops the input back to its one-line height.
            clearTextView();
        }
        return false;
    }
    // The input stops at the longest comment, but never cuts into what the
    // input method is still composing.
    if (input->hasMarkedText())
        return true;
    const QString current = input->text();
    // Builds the text as it would be after the edit: with 499 characters, typing 2 more makes 501
    // and is refused.
    const QString after = current.left(range.location) + replacement + current.mid(range.location + range.length);
    // A deletion is always let through, even while the text is still over the limit.
    return characterCount(after) <= kMaxCommentCharacters || replacement.isEmpty();
}

void BLLiveComments::textViewDidChange(platform::TextView*)
{
    if (!m_input)
        return;
    // Catches text that grew past 500 while composing and keeps its first 500 characters.
    if (!m_input->hasMarkedText() && characterCount(m_input->text()) > kMaxCommentCharacters)
        m_input->setText(cutToCharacters(m_input->text(), kMaxCommentCharacters));
    // An emptied input goes back to one line at once.
    if (m_input->text().isEmpty())
        return clearTextView();
    const double needed = textViewContentHeight();
    // Content from 35.5 to 80 points sets a height that fits it; anything taller is held at 80,
    // and the cursor is kept in view.
    if (needed != kMaxTextViewHeight) {
        m_inputHeight = std::min(needed, kMaxTextViewHeight);
        placeTextView(m_keyboardHeight);
    }
    m_input->ensureCursorVisible();
}

void BLLiveComments::clearTextView()
{
    if (m_input)
        m_input->setText(QString());
    m_inputHeight = kTextViewHeight;
    placeTextView(m_keyboardHeight);
}

double BLLiveComments::textViewContentHeight() const
{
    const double lineHeight = std::ceil(QFontMetricsF(m_input->font()).lineSpacing());
    const double margins = m_input->document()->documentMargin() * 2 + m_input->frameWidth() * 2;
    // The document's height is taken as a count of lines, at least 1; with 19-point lines and 10
    // points of margins, 3 lines need 67 points.
    const double lines = std::max<qreal>(1, m_input->document()->size().height());
    // Never less than the 35.5-point one-line height.
    return std::max(kTextViewHeight, lines * lineHeight + margins);
}

void BLLiveComments::keyboardWillShow(const platform::Notification& note)
{
    // Only the height of the keyboard's end frame is used; its animation time is reused so the
    // input moves with the keyboard.
    moveTextViewWithKeyBordHeight(platform::Keyboard::frameEnd(note).height(),
                                platform::Keyboard::animationDuration(note));
}

void BLLiveComments::keyboardWillHide(const platform::Notification& note)
{
    moveTextViewWithKeyBordHeight(0, platform::Keyboard::animationDuration(note));
}

void BLLiveComments::moveTextViewWithKeyBordHeight(double height, double duration)
{
    // Stored first, so later relayouts from typing or clearing keep the input above the keyboard.
    m_keyboardHeight = height;
    platform::animate(duration, [this] { placeTextView(m_keyboardHeight); });
}

// The input's bottom 10 points above the keyboard (or the screen's bottom),
// its bar 10 points around it.
void BLLiveComments::placeTextView(double keyboardHeight)
{
    if (!m_input || !m_inputBar)
        return;
    const QSizeF screen = platform::mainScreenBounds().size();
    const double left = kLiveCommentsStyle.inputLeft;
    const double gap = kLiveCommentsStyle.inputGap;
    // On a 667-point screen with a 260-point keyboard and a 35.5-point input, the input's top is
    // 361.5 and its bar runs from 351.5 to 407, the keyboard's top.
    const double top = screen.height() - keyboardHeight - m_inputHeight - gap;
    platform::setFrame(m_input, QRectF(left, top, screen.width() - 2 * left, m_inputHeight));
    platform::setFrame(m_inputBar, QRectF(0, top - gap, screen.width(), m_inputHeight + 2 * gap));
}

// ---- The list ---------------------------------------------------------------------

void BLLiveComments::setupCommentTableView(QWidget* parent)
{
    auto* table = new platform::TableView(platform::TableView::Style::Plain);
    table->setObjectName(QStringLiteral("commentTableView"));
    table->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    table->setShowsVerticalScrollIndicator(false);
    table->setBackgroundColor(Qt::transparent);
    table->setSectionHeaderHeight(0);
    // Every cell made for this identifier is a BLLiveCommentCell, which cellForRowAtIndexPath
    // relies on when it casts.
    table->registerCellClass(QString::fromLatin1(BLLiveCommentCell::kReuseIdentifier),
                             [](const QString& identifier) {
                                 return new BLLiveCommentCell(platform::TableViewCell::Style::Default, identifier);
                             });
    table->setDataSource(this);
    table->setTableDelegate(this);
    platform::addSubview(parent, table);
    // Screens of kind H568 get a 120-point list, all others a 143-point one.
    const bool shortScreen = BLScreenSize::current() == BLScreenSize::Kind::H568;
    const double height = shortScreen ? kLiveCommentsStyle.shortListHeight : kLiveCommentsStyle.listHeight;
    platform::Constraints::make(table)
        .left(kLiveCommentsStyle.listLeft)
        .right(-kLiveCommentsStyle.listRight)
        .bottom(-kLiveCommentsStyle.listBottom)
        .height(height);
    m_listView = table;
    // Scrolling and content growth change which line the top edge cuts, so the mask is redone.
    connect(table, &platform::ScrollView::contentOffsetChanged, this, &BLLiveComments::showWholeLinesOnly);
    connect(table, &platform::ScrollView::contentSizeChanged, this, &BLLiveComments::showWholeLinesOnly);
    table->installEventFilter(this);
}

bool BLLiveComments::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool moved = type == QEvent::Resize || type == QEvent::Move;
    // A resize or move of the list changes where the kept view's bottom falls on it and how tall
    // the list is, so the inset is redone before the mask.
    if (watched == m_listView && moved) {
        placeLinesBelowKeptView();
        showWholeLinesOnly();
    } else if (watched == m_keptClear && (moved || type == QEvent::Show || type == QEvent::Hide)) {
        placeLinesBelowKeptView();
    }
    // Events are only watched, never consumed.
    return QObject::eventFilter(watched, event);
}

void BLLiveComments::keepLinesBelow(QWidget* view)
{
    // Only one view is kept clear at a time; the previous one stops being watched.
    if (m_keptClear)
        m_keptClear->removeEventFilter(this);
    m_keptClear = view;
    if (view) {
        view->installEventFilter(this);
        // Its destruction also triggers a recompute of where the lines start.
        connect(view, &QObject::destroyed, this, &BLLiveComments::placeLinesBelowKeptView);
    }
    // Applied at once, also for a null view, which puts the lines back at the list's top.
    placeLinesBelowKeptView();
}

// The lines start below the view kept clear while it shows, through the
// list's top inset; the strip above them is hidden with the cut lines.
void BLLiveComments::placeLinesBelowKeptView()
{
    if (!m_listView)
        return;
    double top = 0;
    if (m_keptClear && !m_keptClear->isHidden()) {
        const QWidget* window = m_listView->window();
        // Both edges are mapped into the window, so the two views may have different parents.
        const int keptBottom = m_keptClear->mapTo(window, QPoint(0, m_keptClear->height())).y();
        const int listTop = m_listView->mapTo(window, QPoint(0, 0)).y();
        top = std::clamp(keptBottom - listTop + kLiveCommentsStyle.gapBelowKeptView, 0.0,
                         double(m_listView->height()));
    }
    // An unchanged top leaves the inset and the scroll position alone.
    if (top == m_linesTop)
        return;
    m_linesTop = top;
    m_listView->setContentInset({.top = top});
    // A new inset moves the content, so the list goes back to its start, or to its newest line
    // when it has one.
    if (m_messageArray.isEmpty())
        m_listView->setContentOffset(m_listView->minimumContentOffset(), false);
    else
        scrollToBottomAnimated(false);
    showWholeLinesOnly();
}

// Hides the strip at the list's top that holds a cut line, and the one
// above the lines kept below a view. The mask is never an empty region,
// which would show the whole list.
void BLLiveComments::showWholeLinesOnly()
{
    if (!m_listView)
        return;
    // The hidden strip covers the inset plus the rest of the cut line: a 24-point inset with 7.3
    // points of cut line hides the top 32 points.
    const int hidden = int(std::ceil(m_linesTop + cutLineHeight()));
    const QSize size = m_listView->size();
    if (hidden <= 0) {
        if (!m_listView->mask().isEmpty())
            m_listView->clearMask();
        return;
    }
    // A list hidden in full gets a 1-by-1 region outside its bounds, which hides every pixel.
    if (hidden >= size.height())
        m_listView->setMask(QRegion(-1, -1, 1, 1));
    else
        m_listView->setMask(QRegion(0, hidden, size.width(), size.height() - hidden));
}

double BLLiveComments::cutLineHeight() const
{
    if (!m_listView)
        return 0;
    // The top of the lines shown, in content coordinates.
    const double top = m_listView->contentOffset().y() + m_linesTop;
    const std::optional<platform::IndexPath> path = m_listView->indexPathForRowAtPoint(QPointF(0, top));
    // No row at that point, or a row index outside the lines, cuts nothing.
    if (!path || path->row < 0 || path->row >= m_messageArray.size())
        return 0;
    const QRectF row = m_listView->rectForRowAtIndexPath(*path);
    const double into = top - row.top();
    // Rounding leaves a hair of a row above its top: no line is cut there.
    constexpr double hair = 1e-6;
    if (into <= hair)
        return 0;
    // A row that is not plain text is hidden down to its bottom.
    if (m_messageArray.at(path->row).showType != 0)
        return row.bottom() - top;
    // The text part of a comment row, without the 8 points below it.
    const double text = row.height() - BLLiveCommentCell::kSpaceBelow;
    if (into >= text)
        return 0; // in the space below the row's text
    const double line = BLLiveCommentCell::lineHeight();
    // Ends at the next multiple of the line height: with 19-point lines, 25 points into a row
    // gives 38 and hides 13; at exactly 38 the hair keeps the next line from counting, giving 0.
    const double lineEnd = std::min(std::ceil(into / line - hair) * line, text);
    return std::max(0.0, lineEnd - into);
}

platform::TableViewCell* BLLiveComments::cellForRowAtIndexPath(platform::TableView* table,
                                                               const platform::IndexPath& path)
{
    // The list has one section, so only the row is taken over.
    auto* cell = static_cast<BLLiveCommentCell*>(table->dequeueReusableCellWithIdentifier(
        QString::fromLatin1(BLLiveCommentCell::kReuseIdentifier), platform::IndexPath{0, path.row}));
    // Width first, because setMessage lays out the label at it.
    cell->setWidth(commentListWidth());
    cell->setMessage(m_messageArray.at(path.row));
    // Set on every reuse, so taps on any cell reach this object.
    cell->setDelegate(this);
    return cell;
}

// A line's height is measured once: every reload asks for all rows, and
// lines never change (the list's width is the screen's).
double BLLiveComments::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath& path)
{
    const int row = path.row;
    if (row < 0 || row >= m_messageArray.size())
        return 0;
    if (m_rowHeights.size() < m_messageArray.size())
        m_rowHeights.resize(m_messageArray.size(), -1);
    double& height = m_rowHeights[row];
    // Measured at the same width the cells are laid out at.
    if (height < 0)
        height = BLLiveCommentCell::heightForCellWithMessage(m_messageArray.at(row), commentListWidth());
    return height;
}

void BLLiveComments::didSelectRowAtIndexPath(platform::TableView* table, const platform::IndexPath& path)
{
    // A row keeps no selected look.
    table->deselectRowAtIndexPath(path, true);
}

void BLLiveComments::addLine(BLMessage message, const QString& line)
{
    message.contentText = line;
    // Forced to a plain text line, so it gets the wrapped layout and the tappable name.
    message.showType = 0;
    addMessage(message);
}

void BLLiveComments::addMessage(const BLMessage& message)
{
    m_lastLineAddedAt = std::chrono::steady_clock::now();
    // Appends while the list holds 300 or fewer lines, so it reaches 301; the next line drops the
    // oldest 100 and leaves 202.
    if (m_messageArray.size() <= kLiveCommentsLimits.maxLines) {
        m_messageArray.append(message);
        return;
    }
    m_messageArray.remove(0, kLiveCommentsLimits.trimmedLines);
    // Cached heights drop in step with the lines, clamped because the cache may be shorter than
    // the list.
    m_rowHeights.remove(0, std::min<qsizetype>(kLiveCommentsLimits.trimmedLines, m_rowHeights.size()));
    m_messageArray.append(message);
    // The rows have shifted, so the list reloads now; the flag also makes the next tick scroll to
    // the newest line.
    if (m_listView)
        m_listView->reloadData();
    m_needToReloading = true;
}

void BLLiveComments::reloadCommentTableView()
{
    // Runs only when something new arrived and no finger is on the list; during a drag the flag
    // stays set for a later tick.
    if (!m_needToReloading || !m_canScroll)
        return;
    if (m_listView) {
        m_listView->reloadData();
        scrollToBottomAnimated(true);
    }
    m_needToReloading = false;
}

void BLLiveComments::scrollToBottomAnimated(bool animated)
{
    // An empty list has no last row to scroll to.
    if (!m_listView || m_messageArray.isEmpty())
        return;
    m_listView->scrollToRowAtIndexPath(platform::IndexPath{0, int(m_messageArray.size()) - 1},
                                       platform::ScrollView::ScrollPosition::Bottom, animated);
}

void BLLiveComments::commentCell(BLLiveCommentCell*, qint64 didSelectUser)
{
    // Passes the tapped sender's id on as a signal.
    emit nameTapped(didSelectUser);
}

void BLLiveComments::detach()
{
    // Cuts the list's, the input's and the keyboard's callbacks into this object, so none arrive
    // once the room lets it go.
    if (m_listView) {
        m_listView->setDataSource(nullptr);
        m_listView->setTableDelegate(nullptr);
    }
    if (m_input)
        m_input->setDelegate(nullptr);
    m_keyboardShowObserver.reset();
    m_keyboardHideObserver.reset();
}
