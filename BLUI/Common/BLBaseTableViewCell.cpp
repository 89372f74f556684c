/*
 * Prepares cells made by the class loaders: a clear look and an emptied content view, followed by
 * the derived class's build hook.
 */
#include "BLUI/Common/BLBaseTableViewCell.h"

#include "BLUI/Common/BLClassName.h"
#include "BLUI/Common/BLColors.h"
#include "platform/ui/View.h"

BLBaseTableViewCell::BLBaseTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : platform::TableViewCell(Style::Default, reuseIdentifier, parent)
{
}

BLBaseTableViewCell::~BLBaseTableViewCell() = default;

QString BLBaseTableViewCell::classNameOf(const std::type_info& type)
{
    return BLClassName(type);
}

void BLBaseTableViewCell::prepareLoadedCell()
{
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);
    // Only direct children are deleted, and their own children go with them, so the hook builds
    // into an empty content view.
    for (QWidget* child : contentView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    // Reaches initializeOnCellLoaded through the Pre step.
    initializeOnCellLoadedPre();
}

void BLBaseTableViewCell::initializeOnCellLoadedPre()
{
    initializeOnCellLoaded();
}

void BLBaseTableViewCell::setBLCellSelectedStyle()
{
    setSelectionStyle(SelectionStyle::Gray);
    auto* background = new platform::View;
    background->setBackgroundColor(BLColors::kPressedBackground);
    setSelectedBackgroundView(background);
    // The frame is taken from the cell's bounds at the time of the call.
    platform::setFrame(background, platform::bounds(this));
}
