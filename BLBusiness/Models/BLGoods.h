/*
 * Describes one purchasable item: a gift, or a package of gold coins with possible bonus golds. It
 * has a key table but does not derive from BLModelForms, so it is read and written through the
 * BLModelMapper functions themselves. Integer fields accept numbers, numeric texts and booleans.
 * Text fields keep at most kMaxTextLength units.
 */
#pragma once
// A gift (type 1) or a gold-coin package (type 2).
#include <QString>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/Models/BLUser.h"

class BLGoods {
public:
    // Values of goodsType; the field can hold other numbers, since reading does not check it.
    enum Type : qint64 { Gift = 1, GoldPackage = 2 };

    BL_MODEL_PROPERTY(qint64, ID, ID, setID)
    BL_MODEL_PROPERTY(qint64, goodsType, goodsType, setGoodsType)
    BL_MODEL_PROPERTY(QString, name, name, setName)
    BL_MODEL_PROPERTY(qint64, price, price, setPrice)
    BL_MODEL_PROPERTY(qint64, discount, discount, setDiscount)
    BL_MODEL_PROPERTY(QString, discountDescription, discountDescription, setDiscountDescription)
    BL_MODEL_PROPERTY(qint64, golds, golds, setGolds)
    BL_MODEL_PROPERTY(qint64, addGolds, addGolds, setAddGolds)
    BL_MODEL_PROPERTY(QString, addGoldsDescription, addGoldsDescription, setAddGoldsDescription)
    BL_MODEL_PROPERTY(QString, pic, pic, setPic)
    BL_MODEL_PROPERTY(QString, remark, remark, setRemark)
    // The sender of a gift received in the live room (set by the room).
    BL_MODEL_PROPERTY(std::optional<BLUser>, sender, sender, setSender)

    static std::span<const BLModelField<BLGoods>> keyTable();

private:
    qint64 m_ID = 0;
    qint64 m_goodsType = 0;
    // A text never set stays a null QString and is left out when the record is written.
    QString m_name;
    qint64 m_price = 0;
    qint64 m_discount = 0;
    QString m_discountDescription;
    qint64 m_golds = 0;
    qint64 m_addGolds = 0;
    QString m_addGoldsDescription;
    QString m_pic;
    QString m_remark;
    // Set only when "sender" holds an object, or text holding an object.
    std::optional<BLUser> m_sender;
};
