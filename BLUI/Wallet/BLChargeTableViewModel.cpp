/*
 * Turns the goods list into one table section, 33 points of header, with one 60-point charge row
 * per package in list order; an empty list still gives one section, with no rows.
 */
#include "BLUI/Wallet/BLChargeTableViewModel.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Wallet/BLChargeRowNode.h"

BLTableSectionArray BLChargeTableViewModel::setupTableData(const QList<BLGoods>& list)
{
    auto section = std::make_shared<BLTableSectionNode>();
    section->setHeaderHeight(kSectionHeaderHeight);
    // The unit is localized once and then used for every row.
    const QString unit = BLLocalizedString(QString::fromUtf8(kGoldUnit));
    for (const BLGoods& goods : list) {
        auto node = std::make_shared<BLChargeRowNode>();
        node->setHeight(kRowHeight);
        node->setGoods(goods);
        node->setImageName(QString::fromLatin1(kRowImageName));
        // The title is the package's gold count with the localized unit appended directly, no
        // space between.
        node->setTitle(QStringLiteral("%1%2").arg(goods.golds()).arg(unit));
        node->setSubTitle(goods.addGoldsDescription());
        // Only the number is stored; the cell adds the currency sign.
        node->setPrice(QString::number(goods.price()));
        section->rowNodeArray().append(node);
    }
    return {section};
}
