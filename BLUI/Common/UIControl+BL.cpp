#include "BLUI/Common/UIControl+BL.h"

namespace BLControl {

namespace {

// Keeps the control's one handler; a child of the control, so it goes with
// it.
class ActionHandler : public QObject {
public:
    explicit ActionHandler(platform::Control* control)
        : QObject(control)
    {
        setObjectName(QStringLiteral("BLActionHandler"));
        connect(control, &QAbstractButton::clicked, this, [this, control] {
            auto run = handler; // the handler may replace itself
            if (run)
                run(control);
        });
    }
    std::function<void(platform::Control*)> handler;
};

} // namespace

void addActionHandler(platform::Control* control, std::function<void(platform::Control*)> handler)
{
    if (!control)
        return;
    auto* holder = control->findChild<ActionHandler*>(QStringLiteral("BLActionHandler"), Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new ActionHandler(control);
    holder->handler = std::move(handler);
}

} // namespace BLControl
