/*
 * Positions each subview of a widget from per-attribute constraints, each either a constant or an
 * anchor's value times a multiplier plus a constant. Constraints builds them and hands them to the
 * parent's ConstraintLayout, made on first use, which keeps one Item per constrained view with at
 * most one constraint per attribute. On setGeometry, layoutNow runs a Solver over the items:
 * anchors to constrained siblings are solved recursively and each result is written with setFrame.
 * sizeHint runs the same Solver in fitting mode, where the superview's size is unknown, to
 * estimate how large the superview must be.
 */
#include "platform/ui/ConstraintLayout.h"

#include "platform/ui/View.h"

#include <QWidget>
#include <QWidgetItem>

#include <cmath>

namespace platform {

// Each helper pairs a view with one attribute; a constraint reads the anchored view's value for
// it.
Anchor leftOf(QWidget* view) { return {view, Attribute::Left}; }
Anchor rightOf(QWidget* view) { return {view, Attribute::Right}; }
Anchor topOf(QWidget* view) { return {view, Attribute::Top}; }
Anchor bottomOf(QWidget* view) { return {view, Attribute::Bottom}; }
Anchor centerXOf(QWidget* view) { return {view, Attribute::CenterX}; }
Anchor centerYOf(QWidget* view) { return {view, Attribute::CenterY}; }
Anchor widthOf(QWidget* view) { return {view, Attribute::Width}; }
Anchor heightOf(QWidget* view) { return {view, Attribute::Height}; }

namespace {

// Example, frame (10, 20, 100, 40): Right 110, Bottom 60, CenterX 60, CenterY 40.
double valueOf(const QRectF& frame, Attribute attribute)
{
    switch (attribute) {
    case Attribute::Left: return frame.left();
    case Attribute::Right: return frame.left() + frame.width();
    case Attribute::Top: return frame.top();
    case Attribute::Bottom: return frame.top() + frame.height();
    case Attribute::CenterX: return frame.left() + frame.width() / 2;
    case Attribute::CenterY: return frame.top() + frame.height() / 2;
    case Attribute::Width: return frame.width();
    case Attribute::Height: return frame.height();
    }
    // Reached only for a value outside the enum.
    return 0;
}

bool isHorizontal(Attribute attribute)
{
    // fittingSize uses this to add a constraint's need to the width or to the height.
    return attribute == Attribute::Left || attribute == Attribute::Right || attribute == Attribute::CenterX
        || attribute == Attribute::Width;
}

// Attributes of the superview that are unknown while its fitting size is
// being worked out.
bool dependsOnExtent(Attribute attribute)
{
    // Left and Top of the superview are 0 in its own coordinates whatever its size, so only those
    // two stay usable in fitting mode.
    return attribute != Attribute::Left && attribute != Attribute::Top;
}

} // namespace

// One pass over the subviews: each frame solved once, siblings first when a
// constraint names them; a cycle falls back to the sibling's current frame.
struct ConstraintLayout::Solver {
    const ConstraintLayout& layout;
    QWidget* superview;
    // The superview's size as a rect at the origin; empty while fitting.
    QSizeF extent;
    bool fitting; // the superview's width and height are unknown

    // done caches a solved frame; busy marks a frame being solved, so meeting it again means a
    // cycle.
    struct Entry {
        QRectF frame;
        bool done = false;
        bool busy = false;
    };
    QHash<const QWidget*, Entry> entries;

    std::optional<double> anchorValue(const Anchor& anchor)
    {
        // A destroyed anchor view makes the constraint unknown, and its attribute is treated as
        // unconstrained.
        QWidget* view = anchor.view.data();
        if (!view)
            return std::nullopt;
        if (view == superview) {
            if (fitting && dependsOnExtent(anchor.attribute))
                return std::nullopt;
            return valueOf(QRectF(QPointF(0, 0), extent), anchor.attribute);
        }
        // A constrained sibling is solved first (or taken from the cache) so its new frame, not
        // its old one, is read.
        if (const Item* item = layout.find(view))
            return valueOf(solve(*item), anchor.attribute);
        QRectF other = frame(view);
        // An unconstrained view under another parent is mapped through global coordinates into the
        // superview's coordinates.
        if (view->parentWidget() != superview && view->parentWidget()) {
            const QPoint origin = superview->mapFromGlobal(view->parentWidget()->mapToGlobal(QPoint(0, 0)));
            other.translate(origin);
        }
        return valueOf(other, anchor.attribute);
    }

    // Example: Width anchored to a sibling 200 wide with multiplier 0.5 and constant 10 gives 110;
    // a constraint without anchor returns its constant and ignores the multiplier.
    std::optional<double> value(const Item& item, Attribute attribute)
    {
        auto it = item.constraints.constFind(int(attribute));
        if (it == item.constraints.constEnd())
            return std::nullopt;
        const Constraint& c = *it;
        if (!c.hasAnchor)
            return c.constant;
        const auto base = anchorValue(c.anchor);
        if (!base)
            return std::nullopt;
        return *base * c.multiplier + c.constant;
    }

    // Origin and extent along one axis from what is known.
    static std::pair<double, double> axis(std::optional<double> lead, std::optional<double> trail,
                                          std::optional<double> centre, std::optional<double> size,
                                          double intrinsic, double currentOrigin)
    {
        // Two known positions fix origin and extent; e.g. lead 10 and centre 60 give width 100,
        // trail 110 and centre 60 give origin 10, width 100.
        if (lead && trail)
            return {*lead, *trail - *lead};
        if (lead && centre)
            return {*lead, 2 * (*centre - *lead)};
        if (trail && centre) {
            const double extent = 2 * (*trail - *centre);
            return {*trail - extent, extent};
        }
        // With at most one position known, the explicit size wins over the intrinsic one; with no
        // position the view keeps its current origin.
        const double extent = size ? *size : intrinsic;
        if (lead)
            return {*lead, extent};
        if (trail)
            return {*trail - extent, extent};
        if (centre)
            return {*centre - extent / 2, extent};
        return {currentOrigin, extent};
    }

    QRectF solve(const Item& item)
    {
        QWidget* view = item.view.data();
        // operator[] inserts a fresh entry on first sight of a view.
        Entry& entry = entries[view];
        if (entry.done)
            return entry.frame;
        // A cycle: the view's current frame is returned and nothing is cached, so the outer solve
        // still finishes this view.
        if (entry.busy)
            return frame(view);
        entry.busy = true;
        const QRectF current = frame(view);
        // A negative hint component means none, and the current size is used instead.
        const QSize hint = view->sizeHint();

        const auto left = value(item, Attribute::Left);
        const auto right = value(item, Attribute::Right);
        const auto centerX = value(item, Attribute::CenterX);
        const auto width = value(item, Attribute::Width);
        const double intrinsicWidth = hint.width() >= 0 ? hint.width() : current.width();
        const auto [x, w] = axis(left, right, centerX, width, intrinsicWidth, current.x());

        const auto top = value(item, Attribute::Top);
        const auto bottom = value(item, Attribute::Bottom);
        const auto centerY = value(item, Attribute::CenterY);
        const auto height = value(item, Attribute::Height);
        double intrinsicHeight = hint.height() >= 0 ? hint.height() : current.height();
        // Height for width uses the width just solved, rounded and clamped at zero.
        if (view->hasHeightForWidth())
            intrinsicHeight = view->heightForWidth(int(std::lround(std::max(0.0, w))));
        const auto [y, h] = axis(top, bottom, centerY, height, intrinsicHeight, current.y());

        Entry& done = entries[view]; // the hash may have grown meanwhile
        // Extents are clamped at zero, e.g. when a right edge solves to the left of the left edge.
        done.frame = QRectF(x, y, std::max(0.0, w), std::max(0.0, h));
        done.busy = false;
        done.done = true;
        return done.frame;
    }
};

ConstraintLayout::ConstraintLayout(QWidget* superview)
    : QLayout(superview)
{
    setContentsMargins(0, 0, 0, 0);
    // No margins, and SetNoConstraint keeps the layout from imposing its minimum or maximum size
    // on the superview.
    setSizeConstraint(QLayout::SetNoConstraint);
}

ConstraintLayout::~ConstraintLayout()
{
    // The layout owns the QWidgetItem of every item.
    for (Item& item : m_items)
        delete item.item;
}

// Reuses the superview's ConstraintLayout, refuses one that already has another layout, and
// otherwise creates one; null in gives null out.
ConstraintLayout* ConstraintLayout::of(QWidget* superview)
{
    if (!superview)
        return nullptr;
    if (auto* existing = qobject_cast<ConstraintLayout*>(superview->layout()))
        return existing;
    if (superview->layout()) {
        qWarning("platform: %s already has a layout; constraints ignored", superview->metaObject()->className());
        return nullptr;
    }
    return new ConstraintLayout(superview);
}

ConstraintLayout::Item* ConstraintLayout::find(const QWidget* view)
{
    for (Item& item : m_items) {
        if (item.view == view)
            return &item;
    }
    return nullptr;
}

const ConstraintLayout::Item* ConstraintLayout::find(const QWidget* view) const
{
    for (const Item& item : m_items) {
        if (item.view == view)
            return &item;
    }
    return nullptr;
}

// Items are stored by value, so the returned reference lasts only until the next insertion.
ConstraintLayout::Item& ConstraintLayout::ensure(QWidget* view)
{
    if (Item* item = find(view))
        return *item;
    Item item;
    item.item = new QWidgetItem(view);
    item.view = view;
    m_items.push_back(item);
    return m_items.back();
}

void ConstraintLayout::setConstraint(QWidget* view, const Constraint& constraint)
{
    // Only direct children of the layout's widget can be constrained.
    if (!view || view->parentWidget() != parentWidget()) {
        qWarning("platform: a constraint needs the view to be a subview first");
        return;
    }
    // Keyed by attribute, so a second constraint for the same attribute replaces the first.
    ensure(view).constraints.insert(int(constraint.attribute), constraint);
    invalidate();
}

void ConstraintLayout::removeConstraints(QWidget* view)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        // Drops the view's item and all its constraints; a view that has none is a no-op.
        if (it->view == view) {
            delete it->item;
            m_items.erase(it);
            invalidate();
            return;
        }
    }
}

std::optional<Constraint> ConstraintLayout::constraint(QWidget* view, Attribute attribute) const
{
    const Item* item = find(view);
    if (!item)
        return std::nullopt;
    auto it = item->constraints.constFind(int(attribute));
    if (it == item->constraints.constEnd())
        return std::nullopt;
    return *it;
}

void ConstraintLayout::addItem(QLayoutItem* item)
{
    // Views join through setConstraint(); anything else is not ours.
    if (QWidget* view = item ? item->widget() : nullptr) {
        ensure(view);
        delete item;
        invalidate();
        return;
    }
    delete item;
}

QLayoutItem* ConstraintLayout::itemAt(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[index].item : nullptr;
}

QLayoutItem* ConstraintLayout::takeAt(int index)
{
    // The caller takes ownership of the returned item.
    if (index < 0 || index >= int(m_items.size()))
        return nullptr;
    QLayoutItem* item = m_items[index].item;
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

int ConstraintLayout::count() const
{
    return int(m_items.size());
}

QSize ConstraintLayout::minimumSize() const
{
    return QSize(0, 0);
}

QSize ConstraintLayout::sizeHint() const
{
    const QSizeF size = fittingSize();
    // Rounds up, but the 1e-6 slack keeps 100.0000001 at 100 while 100.3 becomes 101.
    return QSize(int(std::ceil(size.width() - 1e-6)), int(std::ceil(size.height() - 1e-6)));
}

// Only constraints to the superview with multiplier 1 add to the size. Example: Right anchored to
// the superview's Right with constant -20 and a solved right edge of 180 needs width 200; CenterX
// with constant 15 on a view 100 wide needs 130.
QSizeF ConstraintLayout::fittingSize() const
{
    QWidget* superview = parentWidget();
    if (!superview)
        return {};
    Solver solver{*this, superview, QSizeF(), true, {}};
    double width = 0;
    double height = 0;
    for (const Item& item : m_items) {
        if (!item.view)
            continue;
        const QRectF f = solver.solve(item);
        for (const Constraint& c : item.constraints) {
            if (!c.hasAnchor || c.anchor.view != superview || c.multiplier != 1)
                continue;
            const bool horizontal = isHorizontal(c.attribute);
            double& need = horizontal ? width : height;
            switch (c.anchor.attribute) {
            case Attribute::Right:
            case Attribute::Bottom:
                need = std::max(need, valueOf(f, c.attribute) - c.constant);
                break;
            case Attribute::CenterX:
            case Attribute::CenterY:
                need = std::max(need, (horizontal ? f.width() : f.height()) + 2 * std::abs(c.constant));
                break;
            case Attribute::Width:
            case Attribute::Height:
                need = std::max(need, valueOf(f, c.attribute) - c.constant);
                break;
            default:
                break;
            }
        }
    }
    return QSizeF(width, height);
}

void ConstraintLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    layoutNow();
}

void ConstraintLayout::layoutNow()
{
    QWidget* superview = parentWidget();
    // m_inLayout blocks re-entry from frame changes made during the pass.
    if (!superview || m_inLayout)
        return;
    m_inLayout = true;
    // The superview's model size: while it animates, its subviews take
    // their final frames at once, as the platform's layers do.
    const QSizeF extent = superview->isWindow() ? QSizeF(superview->size()) : frame(superview).size();
    Solver solver{*this, superview, extent, false, {}};
    // Iterates a copy, so frame changes that alter m_items cannot disturb the loop.
    const std::vector<Item> items = m_items; // frames may change the list
    for (const Item& item : items) {
        if (item.view)
            setFrame(item.view, solver.solve(item));
    }
    m_inLayout = false;
}

Constraints::Constraints(QWidget* view)
    : m_view(view)
    , m_layout(view ? ConstraintLayout::of(view->parentWidget()) : nullptr)
{
}

Constraints Constraints::make(QWidget* view)
{
    return Constraints(view);
}

Constraints Constraints::remake(QWidget* view)
{
    // Removes all earlier constraints of the view before new ones are added.
    remove(view);
    return Constraints(view);
}

void Constraints::remove(QWidget* view)
{
    if (!view || !view->parentWidget())
        return;
    if (auto* layout = qobject_cast<ConstraintLayout*>(view->parentWidget()->layout()))
        layout->removeConstraints(view);
}

Constraints& Constraints::toSuperview(Attribute attribute, double offset)
{
    // Anchors the same attribute of the parent with multiplier 1.
    return toAnchor(attribute, Anchor{m_view ? m_view->parentWidget() : nullptr, attribute}, 1, offset);
}

Constraints& Constraints::toAnchor(Attribute attribute, const Anchor& anchor, double multiplier, double offset)
{
    // Without a layout or view the call is dropped and the chain carries on.
    if (m_layout && m_view) {
        Constraint c;
        c.attribute = attribute;
        c.hasAnchor = true;
        c.anchor = anchor;
        c.multiplier = multiplier;
        c.constant = offset;
        m_layout->setConstraint(m_view, c);
    }
    return *this;
}

Constraints& Constraints::constant(Attribute attribute, double value)
{
    if (m_layout && m_view) {
        Constraint c;
        c.attribute = attribute;
        c.constant = value;
        m_layout->setConstraint(m_view, c);
    }
    return *this;
}

Constraints& Constraints::left(double offset) { return toSuperview(Attribute::Left, offset); }
Constraints& Constraints::left(const Anchor& a, double offset) { return toAnchor(Attribute::Left, a, 1, offset); }
Constraints& Constraints::right(double offset) { return toSuperview(Attribute::Right, offset); }
Constraints& Constraints::right(const Anchor& a, double offset) { return toAnchor(Attribute::Right, a, 1, offset); }
Constraints& Constraints::top(double offset) { return toSuperview(Attribute::Top, offset); }
Constraints& Constraints::top(const Anchor& a, double offset) { return toAnchor(Attribute::Top, a, 1, offset); }
Constraints& Constraints::bottom(double offset) { return toSuperview(Attribute::Bottom, offset); }
Constraints& Constraints::bottom(const Anchor& a, double offset) { return toAnchor(Attribute::Bottom, a, 1, offset); }
Constraints& Constraints::centerX(double offset) { return toSuperview(Attribute::CenterX, offset); }
Constraints& Constraints::centerX(const Anchor& a, double offset) { return toAnchor(Attribute::CenterX, a, 1, offset); }
Constraints& Constraints::centerY(double offset) { return toSuperview(Attribute::CenterY, offset); }
Constraints& Constraints::centerY(const Anchor& a, double offset) { return toAnchor(Attribute::CenterY, a, 1, offset); }
Constraints& Constraints::width(double value) { return constant(Attribute::Width, value); }
Constraints& Constraints::width(const Anchor& a, double m, double offset) { return toAnchor(Attribute::Width, a, m, offset); }
Constraints& Constraints::height(double value) { return constant(Attribute::Height, value); }
Constraints& Constraints::height(const Anchor& a, double m, double offset) { return toAnchor(Attribute::Height, a, m, offset); }

Constraints& Constraints::size(double width, double height)
{
    // Fixed width and height as constants, not anchors.
    return this->width(width).height(height);
}

Constraints& Constraints::center(double dx, double dy)
{
    return centerX(dx).centerY(dy);
}

Constraints& Constraints::edges(const EdgeInsets& insets)
{
    // Right and bottom offsets are negated so insets push inward: a right inset of 8 puts the
    // view's right edge 8 left of the superview's.
    return left(insets.left).top(insets.top).right(-insets.right).bottom(-insets.bottom);
}

} // namespace platform
