/*
 * Maps a gift or gold package to its JSON keys. The goods type is read from "typeId", and the two
 * descriptions from "discountDesc" and "addGoldsDesc". "sender" is read as a nested user record.
 */
#include "BLBusiness/Models/BLGoods.h"

std::span<const BLModelField<BLGoods>> BLGoods::keyTable()
{
    static const BLModelField<BLGoods> table[] = {
        blField<&BLGoods::m_ID>("id"),
        blField<&BLGoods::m_goodsType>("typeId"),
        blField<&BLGoods::m_name>("name"),
        blField<&BLGoods::m_price>("price"),
        blField<&BLGoods::m_discount>("discount"),
        blField<&BLGoods::m_discountDescription>("discountDesc"),
        blField<&BLGoods::m_golds>("golds"),
        blField<&BLGoods::m_addGolds>("addGolds"),
        blField<&BLGoods::m_addGoldsDescription>("addGoldsDesc"),
        blField<&BLGoods::m_pic>("pic"),
        blField<&BLGoods::m_remark>("remark"),
        blField<&BLGoods::m_sender>("sender"),
    };
    return table;
}
