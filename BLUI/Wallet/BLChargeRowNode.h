#pragma once
// A gold package row of the charge page: the package, its icon, its extra
// gold line and its price in decimal.
#include "BLBusiness/Models/BLGoods.h"
#include "BLUI/Common/BLTableRowNode.h"

class BLChargeRowNode : public BLTableRowNode {
public:
    const BLGoods& goods() const { return m_goods; }
    void setGoods(const BLGoods& goods) { m_goods = goods; }
    const QString& imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }
    const QString& subTitle() const { return m_subTitle; }
    void setSubTitle(const QString& subTitle) { m_subTitle = subTitle; }
    const QString& price() const { return m_price; }
    void setPrice(const QString& price) { m_price = price; }

private:
    BLGoods m_goods;
    QString m_imageName;
    QString m_subTitle;
    QString m_price;
};
