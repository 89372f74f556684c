/*
 * Implements the pull-to-refresh components. A base class follows a scroll view's offset, size and
 * pan signals, and there is a header placed above the content, a back footer placed below it, and
 * titled and frame-animated header variants. Every offset change first recomputes the component's
 * frame in the scroll view's coordinates. The subclass then derives a pull percentage and moves
 * between Idle, Pulling and Refreshing. Entering Refreshing waits for the next main-queue turn,
 * then enlarges the content inset and runs the callback; leaving it gives back the inset by the
 * delta saved on entry. Headers and footers are found on their scroll view by a role property on
 * direct children.
 */
#include "platform/ui/Refresh.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>

#include <algorithm>

namespace platform {

namespace {
// Role values stored under kRoleProperty; they tell the header and the footer apart among the
// scroll view's direct children.
const char* const kHeaderName = "refreshHeader";
const char* const kFooterName = "refreshFooter";
const char* const kRoleProperty = "_bl_refreshRole";

// Returns the first direct child of type T whose role property equals role. It returns null for a
// null scroll view or no match, and deeper descendants are not searched.
template <class T>
T* findRole(const ScrollView* scrollView, const char* role)
{
    if (!scrollView)
        return nullptr;
    for (T* child : scrollView->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->property(kRoleProperty).toString() == QLatin1String(role))
            return child;
    }
    return nullptr;
}
// Gap kept by RefreshGifHeader between the right edge of its image and the centred text.
constexpr double kLabelLeftInset = 20;
const QColor kTextColor(90, 90, 90);
} // namespace

// ---- RefreshComponent -------------------------------------------------------

RefreshComponent::RefreshComponent()
{
    setBackgroundColor(Qt::transparent);
}

RefreshComponent::~RefreshComponent() = default;

// Runs prepare() at most once per object. Both create<T>() and attachTo call this, so a component
// attached without create is still prepared before it is placed.
void RefreshComponent::ensurePrepared()
{
    if (m_prepared)
        return;
    m_prepared = true;
    prepare();
}

void RefreshComponent::prepare() {}

// The header's position depends on its height and the footer's frame uses it, so the component is
// placed again after every height change.
void RefreshComponent::setComponentHeight(double height)
{
    QRectF f = frame(this);
    f.setHeight(height);
    setFrame(this, f);
    placeOnScrollView();
}

// Connections from the previous scroll view are dropped first so it stops driving this component.
// A null scroll view only detaches and leaves parent and visibility as they were. The inset at
// attach time becomes the original inset; the subclasses re-read it on each offset change outside
// Refreshing.
void RefreshComponent::attachTo(ScrollView* scrollView)
{
    ensurePrepared();
    if (m_scrollView)
        disconnect(m_scrollView, nullptr, this, nullptr);
    m_scrollView = scrollView;
    if (!scrollView)
        return;
    // Becoming a direct child of the scroll view is what findRole looks for, and it ties the
    // component's lifetime to the scroll view's.
    setParent(scrollView);
    m_originalInset = scrollView->contentInset();
    // The frame is recomputed before the subclass sees the offset, because the component's
    // position is in the scroll view's own coordinates and moves with every scroll.
    connect(scrollView, &ScrollView::contentOffsetChanged, this, [this](QPointF offset) {
        placeOnScrollView();
        scrollViewContentOffsetDidChange(offset);
    });
    connect(scrollView, &ScrollView::contentSizeChanged, this, [this](QSizeF size) {
        placeOnScrollView();
        scrollViewContentSizeDidChange(size);
    });
    connect(scrollView, &ScrollView::panStateChanged, this,
            [this](ScrollView::PanState state) { scrollViewPanStateDidChange(state); });
    placeOnScrollView();
    show();
    raise();
}

// Base step of the state machine: it stores the state, lays out the subviews and signals the state
// as an int. The overrides filter out equal states before calling it; this one does not.
void RefreshComponent::setState(State state)
{
    m_state = state;
    placeSubviews();
    emit stateChanged(int(state));
}

// The percent is set to 1 first. When visible and attached, the component enters Refreshing at
// once; otherwise WillRefresh is recorded and showEvent later promotes it. A hidden component that
// is already Refreshing stays so.
void RefreshComponent::beginRefreshing()
{
    m_pullingPercent = 1.0;
    if (isVisible() && m_scrollView) {
        setState(State::Refreshing);
    } else if (m_state != State::Refreshing) {
        setState(State::WillRefresh);
    }
}

void RefreshComponent::showEvent(QShowEvent* event)
{
    View::showEvent(event);
    if (m_state == State::WillRefresh && m_scrollView) {
        // Shown at last: the refresh that was asked for starts now.
        QPointer<RefreshComponent> self(this);
        // Deferred one turn and checked again through QPointer, since the component may be deleted
        // or change state before that turn comes.
        dispatch::mainAsync([self] {
            if (self && self->m_state == State::WillRefresh)
                self->setState(State::Refreshing);
        });
    }
}

// Returning from Idle is skipped so no duplicate stateChanged is sent. Every other state,
// including WillRefresh and NoMoreData, goes back to Idle.
void RefreshComponent::endRefreshing()
{
    if (m_state == State::Idle)
        return;
    setState(State::Idle);
}

void RefreshComponent::setPullingPercent(double percent)
{
    // The base only stores the value; RefreshGifHeader overrides this to pick an idle frame.
    m_pullingPercent = percent;
}

void RefreshComponent::executeRefreshingCallback()
{
    if (m_refreshingBlock)
        m_refreshingBlock();
}

// Subviews follow every resize, including those made by setComponentHeight and placeOnScrollView.
void RefreshComponent::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    placeSubviews();
}

// ---- RefreshHeader ----------------------------------------------------------

void RefreshHeader::prepare()
{
    RefreshComponent::prepare();
    // The role is set here, so a header can be found only after prepare(). It starts with zero
    // width and height kHeight, and placeOnScrollView widens it to the scroll view.
    setProperty(kRoleProperty, QString::fromLatin1(kHeaderName));
    setFrame(this, QRectF(0, 0, 0, kHeight));
}

void RefreshHeader::placeOnScrollView()
{
    ScrollView* sv = scrollView();
    if (!sv)
        return;
    const double h = componentHeight();
    // The header's bottom edge sits at content y equal to -m_ignoredInsetTop. Subtracting the
    // offset turns content coordinates into the scroll view's. Example: h 54, ignored 0 and offset
    // y -100 give frame y -54 + 100 = 46.
    const double contentY = -h - m_ignoredInsetTop;
    setFrame(this, QRectF(-sv->contentOffset().x(), contentY - sv->contentOffset().y(), sv->width(), h));
}

void RefreshHeader::scrollViewContentOffsetDidChange(const QPointF& offset)
{
    ScrollView* sv = scrollView();
    // Nothing is tracked while Refreshing, so the enlarged inset is never taken as the original
    // one.
    if (!sv || state() == State::Refreshing)
        return;
    m_originalInset = sv->contentInset();
    const double offsetY = offset.y();
    const double happenOffsetY = -m_originalInset.top;
    // An offset past the resting position, which is minus the top inset, means the content is
    // being scrolled rather than pulled, so it is ignored.
    if (offsetY > happenOffsetY)
        return;
    const double h = componentHeight();
    const double normalToPulling = happenOffsetY - h;
    // Example: top inset 0, height 54 and offset -27 give percent 0.5. The Pulling threshold is
    // any offset below -54.
    const double percent = h > 0 ? (happenOffsetY - offsetY) / h : 0;
    // While dragging, crossing the threshold toggles between Idle and Pulling. Releasing while
    // Pulling starts the refresh. Otherwise, as the view bounces back, only the percent is
    // updated, and only while it is under 1.
    if (sv->isDragging()) {
        setPullingPercent(percent);
        if (state() == State::Idle && offsetY < normalToPulling)
            setState(State::Pulling);
        else if (state() == State::Pulling && offsetY >= normalToPulling)
            setState(State::Idle);
    } else if (state() == State::Pulling) {
        beginRefreshing();
    } else if (percent < 1) {
        setPullingPercent(percent);
    }
}

void RefreshHeader::setState(State newState)
{
    const State old = state();
    if (newState == old)
        return;
    RefreshComponent::setState(newState);
    ScrollView* sv = scrollView();
    if (newState == State::Idle) {
        // Only a return from Refreshing gives back the inset, and only when attached. The saved
        // delta is added, the percent is reset, and the offset is animated to the resting point if
        // the view is left pulled beyond it and no finger is down.
        if (old != State::Refreshing || !sv)
            return;
        EdgeInsets inset = sv->contentInset();
        inset.top += m_insetTopDelta;
        m_insetTopDelta = 0;
        sv->setContentInset(inset);
        setPullingPercent(0);
        if (!sv->isDragging() && sv->contentOffset().y() < -inset.top)
            sv->setContentOffset(QPointF(sv->contentOffset().x(), -inset.top), true);
    } else if (newState == State::Refreshing) {
        // Next turn: the subclass has finished its own state change (it may
        // have changed the height the room is made for).
        QPointer<RefreshHeader> self(this);
        dispatch::mainAsync([self] {
            if (!self || self->state() != State::Refreshing)
                return;
            if (ScrollView* sv = self->scrollView()) {
                EdgeInsets inset = sv->contentInset();
                // The room is the original top inset plus the current height; the saved delta is
                // the previous top minus this. Example: original 0, height 54 and previous top 0
                // give top 54 and delta -54, which Idle later adds back.
                const double top = self->m_originalInset.top + self->componentHeight();
                self->m_insetTopDelta = inset.top - top;
                inset.top = top;
                sv->setContentInset(inset);
                // The offset is moved to show the header only when no finger is down. The callback
                // runs after the inset is opened, and it runs even when detached.
                if (!sv->isDragging())
                    sv->setContentOffset(QPointF(sv->contentOffset().x(), -top));
            }
            self->executeRefreshingCallback();
        });
    }
}

// ---- RefreshStateHeader -----------------------------------------------------

void RefreshStateHeader::prepare()
{
    // The base prepare runs first so the role and height are in place. Only Idle, Pulling and
    // Refreshing get default titles, so WillRefresh and NoMoreData show an empty text unless
    // setTitle supplies one.
    RefreshHeader::prepare();
    auto makeLabel = [this](double size) {
        auto* label = new Label(this);
        QFont font = label->font();
        font.setPixelSize(int(size));
        font.setBold(true);
        label->setFont(font);
        label->setTextColor(kTextColor);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setBackgroundColor(Qt::transparent);
        return label;
    };
    m_stateLabel = makeLabel(14);
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    m_lastUpdatedTimeLabel = makeLabel(14);
    m_lastUpdatedTimeLabel->setObjectName(QStringLiteral("lastUpdatedTimeLabel"));
    setTitle(QStringLiteral("下拉刷新"), State::Idle);
    setTitle(QStringLiteral("松开刷新"), State::Pulling);
    setTitle(QStringLiteral("正在刷新…"), State::Refreshing);
    m_stateLabel->setText(title(State::Idle));
}

void RefreshStateHeader::setTitle(const QString& title, State state)
{
    // The title is stored even before prepare(). The label changes at once only when the title's
    // state is the current one.
    m_titles.insert(int(state), title);
    if (m_stateLabel && this->state() == state)
        m_stateLabel->setText(title);
}

void RefreshStateHeader::placeSubviews()
{
    RefreshHeader::placeSubviews();
    if (!m_stateLabel)
        return;
    // With the time label hidden, the state label fills the height; otherwise each label takes
    // half. The time label is assumed to exist whenever the state label does, since prepare()
    // makes both.
    const double w = width();
    const double h = height();
    if (m_lastUpdatedTimeLabel->isHidden()) {
        setFrame(m_stateLabel, QRectF(0, 0, w, h));
    } else {
        setFrame(m_stateLabel, QRectF(0, 0, w, h / 2));
        setFrame(m_lastUpdatedTimeLabel, QRectF(0, h / 2, w, h / 2));
    }
}

void RefreshStateHeader::setState(State newState)
{
    const State old = state();
    if (newState == old)
        return;
    RefreshHeader::setState(newState);
    if (m_stateLabel)
        m_stateLabel->setText(m_titles.value(int(newState)));
    // The time label is written only on a return from Refreshing to Idle, using the Clock's
    // current local time as HH:mm, so it stays empty until the first refresh ends.
    if (old == State::Refreshing && newState == State::Idle && m_lastUpdatedTimeLabel) {
        m_lastUpdatedTimeLabel->setText(QStringLiteral("最后更新：")
                                        + Clock::shared().now().toLocalTime().toString(QStringLiteral("HH:mm")));
    }
}

// ---- RefreshGifHeader -------------------------------------------------------

void RefreshGifHeader::prepare()
{
    RefreshStateHeader::prepare();
    m_gifView = new ImageView(this);
    m_gifView->setObjectName(QStringLiteral("gifView"));
    m_gifView->setContentMode(ImageView::ContentMode::Center);
}

void RefreshGifHeader::setImages(const QList<Image>& images, double duration, State state)
{
    // Frames and duration are stored per state. A first frame taller than the header grows the
    // header to fit; the header is never shrunk here.
    m_images.insert(int(state), images);
    m_durations.insert(int(state), duration);
    if (!images.isEmpty() && images.first().size().height() > componentHeight())
        setComponentHeight(images.first().size().height());
}

void RefreshGifHeader::setImages(const QList<Image>& images, State state)
{
    // The default duration is 0.1 s per frame, so ten frames play over one second.
    setImages(images, images.size() * 0.1, state);
}

QList<Image> RefreshGifHeader::images(State state) const
{
    return m_images.value(int(state));
}

void RefreshGifHeader::placeSubviews()
{
    RefreshStateHeader::placeSubviews();
    // This check covers layouts triggered during the base prepare(), before the image view exists.
    if (!m_gifView)
        return;
    const double h = height();
    if (stateLabel()->isHidden() && lastUpdatedTimeLabel()->isHidden()) {
        setFrame(m_gifView, QRectF(0, 0, width(), h));
        return;
    }
    const QFontMetricsF metrics(stateLabel()->font());
    const double textWidth = std::max(metrics.horizontalAdvance(stateLabel()->text()),
                                      lastUpdatedTimeLabel()->isHidden()
                                          ? 0.0
                                          : metrics.horizontalAdvance(lastUpdatedTimeLabel()->text()));
    // The image is a square as tall as the header, ending kLabelLeftInset to the left of the wider
    // of the two centred texts. Example: width 320, text 80 and height 54 give right 100 and x 46.
    // A wide text clamps x at 0.
    const double right = width() / 2 - textWidth / 2 - kLabelLeftInset;
    setFrame(m_gifView, QRectF(std::max(0.0, right - h), 0, h, h));
}

void RefreshGifHeader::setPullingPercent(double percent)
{
    RefreshStateHeader::setPullingPercent(percent);
    const QList<Image> idle = m_images.value(int(State::Idle));
    if (state() != State::Idle || idle.isEmpty() || !m_gifView)
        return;
    m_gifView->stopAnimating();
    // The animation stops and the frame at index size times percent is shown, clamped to the valid
    // range. Example: 10 frames at 0.35 show frame 3, and 1 or more shows frame 9.
    const int index = std::clamp(int(idle.size() * percent), 0, int(idle.size()) - 1);
    m_gifView->setImage(idle[index]);
}

void RefreshGifHeader::setState(State newState)
{
    const State old = state();
    if (newState == old)
        return;
    RefreshStateHeader::setState(newState);
    if (!m_gifView)
        return;
    // A state without frames keeps whatever image was shown. One frame is shown still, and several
    // are played over the stored duration. Idle only stops the animation, leaving the image until
    // setPullingPercent picks an idle frame.
    if (newState == State::Pulling || newState == State::Refreshing) {
        const QList<Image> frames = m_images.value(int(newState));
        if (frames.isEmpty())
            return;
        m_gifView->stopAnimating();
        if (frames.size() == 1) {
            m_gifView->setImage(frames.first());
        } else {
            m_gifView->setAnimationImages(frames);
            m_gifView->setAnimationDuration(m_durations.value(int(newState)));
            m_gifView->startAnimating();
        }
    } else if (newState == State::Idle) {
        m_gifView->stopAnimating();
    }
}

// ---- RefreshBackFooter ------------------------------------------------------

void RefreshBackFooter::prepare()
{
    RefreshComponent::prepare();
    // This mirrors the header: setting the role makes the footer findable, and it starts with
    // height kHeight.
    setProperty(kRoleProperty, QString::fromLatin1(kFooterName));
    setFrame(this, QRectF(0, 0, 0, kHeight));
}

// How much taller the content is than the area between the original insets; the value is negative
// when the content fits. Example: view 600, insets 0 and content 1000 give 400. Requires an
// attached scroll view.
double RefreshBackFooter::heightForContentBreakView() const
{
    ScrollView* sv = scrollView();
    const double visible = sv->height() - m_originalInset.bottom - m_originalInset.top;
    return sv->contentSize().height() - visible;
}

double RefreshBackFooter::happenOffsetY() const
{
    const double deltaH = heightForContentBreakView();
    // The offset at which the footer starts to appear: the bottom of the content, or the resting
    // top when the content is shorter than the view. Example: delta 400 and top 0 give 400.
    return deltaH > 0 ? deltaH - m_originalInset.top : -m_originalInset.top;
}

void RefreshBackFooter::placeOnScrollView()
{
    ScrollView* sv = scrollView();
    if (!sv)
        return;
    // While Refreshing the original inset is used, so the enlarged bottom inset does not push the
    // footer further down. The footer sits below the content, or at the bottom of the visible area
    // when the content is shorter. Example: content 300, view 600 and insets 0 give y 600.
    const EdgeInsets inset = state() == State::Refreshing ? m_originalInset : sv->contentInset();
    const double contentHeight = sv->contentSize().height() + m_ignoredInsetBottom;
    const double scrollHeight = sv->height() - inset.top - inset.bottom + m_ignoredInsetBottom;
    const double y = std::max(contentHeight, scrollHeight);
    setFrame(this, QRectF(-sv->contentOffset().x(), y - sv->contentOffset().y(), sv->width(), componentHeight()));
}

void RefreshBackFooter::scrollViewContentSizeDidChange(const QSizeF&)
{
    placeOnScrollView();
}

void RefreshBackFooter::scrollViewContentOffsetDidChange(const QPointF& offset)
{
    ScrollView* sv = scrollView();
    // A hidden footer is not there to be pulled: a drag that reached it
    // would leave it armed, and it would refresh by itself once shown.
    if (!sv || state() == State::Refreshing || isHidden())
        return;
    m_originalInset = sv->contentInset();
    const double currentOffsetY = offset.y();
    const double happen = happenOffsetY();
    // Only offsets beyond the happen point count, and the percent is measured from there over the
    // footer's height.
    if (currentOffsetY <= happen)
        return;
    const double h = componentHeight();
    const double percent = h > 0 ? (currentOffsetY - happen) / h : 0;
    // In NoMoreData the percent is tracked, but the footer never arms.
    if (state() == State::NoMoreData) {
        setPullingPercent(percent);
        return;
    }
    if (sv->isDragging()) {
        setPullingPercent(percent);
        // The threshold is one full component height past the happen point.
        const double normalToPulling = happen + h;
        if (state() == State::Idle && currentOffsetY > normalToPulling)
            setState(State::Pulling);
        else if (state() == State::Pulling && currentOffsetY <= normalToPulling)
            setState(State::Idle);
    } else if (state() == State::Pulling) {
        beginRefreshing();
    } else if (percent < 1) {
        setPullingPercent(percent);
    }
}

void RefreshBackFooter::setState(State newState)
{
    const State old = state();
    if (newState == old)
        return;
    RefreshComponent::setState(newState);
    ScrollView* sv = scrollView();
    if (!sv)
        return;
    // Leaving Refreshing for Idle or NoMoreData removes the added bottom inset. It then animates
    // the offset back into range unless a finger is down, and places the footer again for the
    // restored inset.
    if ((newState == State::NoMoreData || newState == State::Idle) && old == State::Refreshing) {
        EdgeInsets inset = sv->contentInset();
        inset.bottom -= m_lastBottomDelta;
        m_lastBottomDelta = 0;
        sv->setContentInset(inset);
        const QPointF clamped = sv->clampedOffset(sv->contentOffset());
        if (!sv->isDragging() && clamped != sv->contentOffset())
            sv->setContentOffset(clamped, true);
        placeOnScrollView();
    } else if (newState == State::Refreshing) {
        QPointer<RefreshBackFooter> self(this);
        dispatch::mainAsync([self] {
            if (!self || self->state() != State::Refreshing)
                return;
            if (ScrollView* sv = self->scrollView()) {
                EdgeInsets inset = sv->contentInset();
                double bottom = self->componentHeight() + self->m_originalInset.bottom;
                const double deltaH = self->heightForContentBreakView();
                // When the content is shorter than the view (negative delta), the gap is added
                // too, so that the footer, which sits at the view's bottom, can be reached.
                // Example: delta -300, height 44 and bottom 0 give 344.
                if (deltaH < 0)
                    bottom -= deltaH;
                self->m_lastBottomDelta = bottom - inset.bottom;
                inset.bottom = bottom;
                sv->setContentInset(inset);
                // happenOffsetY plus the height reveals the whole footer.
                if (!sv->isDragging())
                    sv->setContentOffset(QPointF(sv->contentOffset().x(), self->happenOffsetY() + self->componentHeight()));
            }
            self->executeRefreshingCallback();
        });
    }
}

void RefreshBackFooter::setVisible(bool visible)
{
    RefreshComponent::setVisible(visible);
    // Hidden under a finger: the pull it had is dropped, not kept for later.
    if (!visible && (state() == State::Pulling || state() == State::WillRefresh))
        setState(State::Idle);
}

void RefreshBackFooter::endRefreshingWithNoMoreData()
{
    setState(State::NoMoreData);
}

// This goes to Idle from any state; coming from Refreshing it also gives back the inset.
void RefreshBackFooter::resetNoMoreData()
{
    setState(State::Idle);
}

// ---- Attaching --------------------------------------------------------------

namespace {

template <class T>
void replaceComponent(ScrollView* scrollView, T* component, const char* role)
{
    if (!scrollView)
        return;
    T* old = findRole<T>(scrollView, role);
    // Setting the same component again does nothing. The old one is hidden and deleted on a later
    // turn, and its role is cleared at once so findRole stops returning it meanwhile. A null
    // component only removes the old one.
    if (old == component)
        return;
    if (old) {
        old->hide();
        old->deleteLater();
        old->setProperty(kRoleProperty, QVariant());
    }
    // attachTo prepares the component if needed and makes it a child of this scroll view.
    if (component)
        component->attachTo(scrollView);
}

} // namespace

void setRefreshHeader(ScrollView* scrollView, RefreshHeader* header)
{
    replaceComponent(scrollView, header, kHeaderName);
}

RefreshHeader* refreshHeader(const ScrollView* scrollView)
{
    // Only components on which prepare() has run carry a role, so only those are found.
    return findRole<RefreshHeader>(scrollView, kHeaderName);
}

void setRefreshFooter(ScrollView* scrollView, RefreshBackFooter* footer)
{
    replaceComponent(scrollView, footer, kFooterName);
}

RefreshBackFooter* refreshFooter(const ScrollView* scrollView)
{
    return findRole<RefreshBackFooter>(scrollView, kFooterName);
}

} // namespace platform
