#pragma once
// A small constraint builder in the platform's manner:
//
//     Constraints::make(bar).left().top().right().height(64);
//     Constraints::make(back).left(leftOf(bar), 0).centerY(centerYOf(bar), 10).size(44, 44);
//     Constraints::make(title).centerX().centerY(10);   // to the superview
//
// Each attribute of a view equals an anchor (an attribute of the superview
// or of another view) times a multiplier plus an offset, or a constant;
// offsets follow the axis, so `right(-16)` keeps 16 points from the right
// edge. Setting an attribute again replaces it (constraints are updatable);
// remake() starts afresh. A view's frame comes from two of left / right /
// centre / width per axis (left and right first), and a missing size from
// the view's own size hint. The constraints of a superview's subviews are
// resolved together whenever the superview is laid out or resized.
//
// The superview's size hint is its fitting size: the smallest size its
// constraints to its own right and bottom edges allow.
#include "platform/ui/Geometry.h"

#include <QHash>
#include <QLayout>
#include <QPointer>
#include <QSizeF>

#include <optional>
#include <vector>

class QWidgetItem;

namespace platform {

enum class Attribute { Left, Right, Top, Bottom, CenterX, CenterY, Width, Height };

struct Anchor {
    QPointer<QWidget> view;
    Attribute attribute = Attribute::Left;
};

Anchor leftOf(QWidget* view);
Anchor rightOf(QWidget* view);
Anchor topOf(QWidget* view);
Anchor bottomOf(QWidget* view);
Anchor centerXOf(QWidget* view);
Anchor centerYOf(QWidget* view);
Anchor widthOf(QWidget* view);
Anchor heightOf(QWidget* view);

struct Constraint {
    Attribute attribute = Attribute::Left;
    bool hasAnchor = false; // false: the value is the constant alone
    Anchor anchor;
    double multiplier = 1;
    double constant = 0;
};

// The layout that resolves the constraints of a view's subviews.
class ConstraintLayout : public QLayout {
    Q_OBJECT
public:
    explicit ConstraintLayout(QWidget* superview);
    ~ConstraintLayout() override;

    // The superview's constraint layout, created on first use. Null when
    // the view already has a layout of another kind.
    static ConstraintLayout* of(QWidget* superview);

    void setConstraint(QWidget* view, const Constraint& constraint);
    void removeConstraints(QWidget* view);
    std::optional<Constraint> constraint(QWidget* view, Attribute attribute) const;

    // Resolves and applies every frame now.
    void layoutNow();

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // The size the subviews' constraints give the superview.
    QSizeF fittingSize() const;

private:
    struct Item {
        QWidgetItem* item = nullptr;
        QPointer<QWidget> view;
        QHash<int, Constraint> constraints;
    };
    struct Solver;

    Item* find(const QWidget* view);
    const Item* find(const QWidget* view) const;
    Item& ensure(QWidget* view);

    std::vector<Item> m_items;
    bool m_inLayout = false;
};

// The builder: binds to one view whose superview gets a ConstraintLayout.
class Constraints {
public:
    static Constraints make(QWidget* view);
    static Constraints remake(QWidget* view);
    static void remove(QWidget* view);

    Constraints& left(double offset = 0);
    Constraints& left(const Anchor& anchor, double offset = 0);
    Constraints& right(double offset = 0);
    Constraints& right(const Anchor& anchor, double offset = 0);
    Constraints& top(double offset = 0);
    Constraints& top(const Anchor& anchor, double offset = 0);
    Constraints& bottom(double offset = 0);
    Constraints& bottom(const Anchor& anchor, double offset = 0);
    Constraints& centerX(double offset = 0);
    Constraints& centerX(const Anchor& anchor, double offset = 0);
    Constraints& centerY(double offset = 0);
    Constraints& centerY(const Anchor& anchor, double offset = 0);
    Constraints& width(double value);
    Constraints& width(const Anchor& anchor, double multiplier = 1, double offset = 0);
    Constraints& height(double value);
    Constraints& height(const Anchor& anchor, double multiplier = 1, double offset = 0);
    Constraints& size(double width, double height);
    Constraints& size(const QSizeF& size) { return this->size(size.width(), size.height()); }
    // Centre in the superview, offset by (dx, dy).
    Constraints& center(double dx = 0, double dy = 0);
    // Every edge on the superview's, inset by the insets.
    Constraints& edges(const EdgeInsets& insets = {});

private:
    explicit Constraints(QWidget* view);
    Constraints& toSuperview(Attribute attribute, double offset);
    Constraints& toAnchor(Attribute attribute, const Anchor& anchor, double multiplier, double offset);
    Constraints& constant(Attribute attribute, double value);

    QPointer<QWidget> m_view;
    ConstraintLayout* m_layout = nullptr;
};

} // namespace platform
