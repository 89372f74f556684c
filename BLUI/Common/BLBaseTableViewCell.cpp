#include "BLUI/Common/BLBaseTableViewCell.h"

#include "BLCore/UIColor+BL.h"
#include "platform/ui/View.h"

#include <cxxabi.h>

#include <cstdlib>

BLBaseTableViewCell::BLBaseTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : platform::TableViewCell(Style::Default, reuseIdentifier, parent)
{
}

BLBaseTableViewCell::~BLBaseTableViewCell() = default;

QString BLBaseTableViewCell::classNameOf(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

void BLBaseTableViewCell::prepareLoadedCell()
{
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);
    for (QWidget* child : contentView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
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
    background->setBackgroundColor(BLColor::colorWithHexString(QString::fromLatin1(kSelectedBackgroundColor)));
    setSelectedBackgroundView(background);
    platform::setFrame(background, platform::bounds(this));
}
