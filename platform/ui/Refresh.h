#pragma once
// Pull-to-refresh: a header shown above a scroll view's content and a
// footer shown when the content is pulled up past its bottom, each a state
// machine driven by the content offset:
//
//   idle -> pulling      dragged past the threshold (the component's height)
//   pulling -> idle      dragged back
//   pulling -> refreshing released past the threshold
//   refreshing -> idle   endRefreshing()
//   any -> will refresh  beginRefreshing() while not on screen; refreshing
//                        once shown
//   footer: no more data endRefreshingWithNoMoreData(), until
//                        resetNoMoreData()
//
// Entering refreshing opens room for the component (the content inset
// grows by its height, taken at the next turn of the main queue so that a
// subclass may resize itself in setState) and then runs the refreshing
// callback. A state equal to the current one is ignored.
//
// Subclasses override prepare() (once, when made through create<T>()),
// placeSubviews() (every layout) and setState() (calling the base first),
// like the hooks of the usual pull-to-refresh packages. Main thread only.
#include "platform/ui/ScrollView.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

namespace platform {

class ImageView;
class Label;
class Image;

class RefreshComponent : public View {
    Q_OBJECT
public:
    enum class State { Idle = 1, Pulling = 2, Refreshing = 3, WillRefresh = 4, NoMoreData = 5 };
    using RefreshingBlock = std::function<void()>;

    static constexpr double kSlowAnimationDuration = 0.4;

    // The way to make one: the object, its callback, then prepare().
    template <class T>
    static T* create(RefreshingBlock block)
    {
        T* component = new T;
        component->setRefreshingBlock(std::move(block));
        component->ensurePrepared();
        return component;
    }

    ~RefreshComponent() override;

    RefreshingBlock refreshingBlock() const { return m_refreshingBlock; }
    void setRefreshingBlock(RefreshingBlock block) { m_refreshingBlock = std::move(block); }

    State state() const { return m_state; }
    virtual void setState(State state);
    bool isRefreshing() const { return m_state == State::Refreshing || m_state == State::WillRefresh; }
    void beginRefreshing();
    void endRefreshing();

    double pullingPercent() const { return m_pullingPercent; }
    virtual void setPullingPercent(double percent);

    ScrollView* scrollView() const { return m_scrollView; }
    EdgeInsets scrollViewOriginalInset() const { return m_originalInset; }

    // The component's height (its frame's).
    double componentHeight() const { return frame(this).height(); }
    void setComponentHeight(double height);

    // Puts the component on the scroll view (replacing none: headers and
    // footers are set through setHeader / setFooter below).
    void attachTo(ScrollView* scrollView);
    void ensurePrepared();

    virtual void prepare();
    virtual void placeSubviews() {}
    virtual void scrollViewContentOffsetDidChange(const QPointF& offset) {}
    virtual void scrollViewContentSizeDidChange(const QSizeF& size) {}
    virtual void scrollViewPanStateDidChange(ScrollView::PanState state) {}

signals:
    void stateChanged(int state);

protected:
    RefreshComponent();
    void executeRefreshingCallback();
    virtual void placeOnScrollView() = 0;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    EdgeInsets m_originalInset;

private:
    State m_state = State::Idle;
    RefreshingBlock m_refreshingBlock;
    double m_pullingPercent = 0;
    QPointer<ScrollView> m_scrollView;
    bool m_prepared = false;
};

class RefreshHeader : public RefreshComponent {
    Q_OBJECT
public:
    static constexpr double kHeight = 54;

    void prepare() override;
    void setState(State state) override;
    void scrollViewContentOffsetDidChange(const QPointF& offset) override;

    // Part of the inset that the header leaves alone (a bar over the
    // content, say).
    double ignoredScrollViewContentInsetTop() const { return m_ignoredInsetTop; }
    void setIgnoredScrollViewContentInsetTop(double value) { m_ignoredInsetTop = value; }

protected:
    void placeOnScrollView() override;

private:
    double m_ignoredInsetTop = 0;
    double m_insetTopDelta = 0;
};

// A header with a state text and a last-updated text.
class RefreshStateHeader : public RefreshHeader {
    Q_OBJECT
public:
    Label* stateLabel() const { return m_stateLabel; }
    Label* lastUpdatedTimeLabel() const { return m_lastUpdatedTimeLabel; }
    void setTitle(const QString& title, State state);
    QString title(State state) const { return m_titles.value(int(state)); }

    void prepare() override;
    void placeSubviews() override;
    void setState(State state) override;

private:
    Label* m_stateLabel = nullptr;
    Label* m_lastUpdatedTimeLabel = nullptr;
    QHash<int, QString> m_titles;
};

// A state header with a frame animation per state (the animated-image
// header): idle shows the frame that matches how far it is pulled, the
// other states play their frames.
class RefreshGifHeader : public RefreshStateHeader {
    Q_OBJECT
public:
    ImageView* gifView() const { return m_gifView; }
    void setImages(const QList<Image>& images, double duration, State state);
    void setImages(const QList<Image>& images, State state);
    QList<Image> images(State state) const;

    void prepare() override;
    void placeSubviews() override;
    void setState(State state) override;
    void setPullingPercent(double percent) override;

private:
    ImageView* m_gifView = nullptr;
    QHash<int, QList<Image>> m_images;
    QHash<int, double> m_durations;
};

// The footer that shows when the content is pulled up past its bottom.
class RefreshBackFooter : public RefreshComponent {
    Q_OBJECT
public:
    static constexpr double kHeight = 44;

    void prepare() override;
    void setState(State state) override;
    void scrollViewContentOffsetDidChange(const QPointF& offset) override;
    void scrollViewContentSizeDidChange(const QSizeF& size) override;
    // A hidden footer follows no drag; hiding it drops a pull not yet
    // released or a refresh waiting to be shown.
    void setVisible(bool visible) override;

    void endRefreshingWithNoMoreData();
    void resetNoMoreData();

    double ignoredScrollViewContentInsetBottom() const { return m_ignoredInsetBottom; }
    void setIgnoredScrollViewContentInsetBottom(double value) { m_ignoredInsetBottom = value; }

protected:
    void placeOnScrollView() override;

private:
    double heightForContentBreakView() const;
    double happenOffsetY() const;

    double m_ignoredInsetBottom = 0;
    double m_lastBottomDelta = 0;
};

// The scroll view's header and footer: a new one replaces (and releases)
// the old; null removes it.
void setRefreshHeader(ScrollView* scrollView, RefreshHeader* header);
RefreshHeader* refreshHeader(const ScrollView* scrollView);
void setRefreshFooter(ScrollView* scrollView, RefreshBackFooter* footer);
RefreshBackFooter* refreshFooter(const ScrollView* scrollView);

} // namespace platform
