#pragma once
// A row of the settings list: its title, how the cell shows it (with the
// disclosure arrow and a left title, or centred without arrow) and what a
// tap does (open the about page, or sign out).
#include "BLUI/Common/BLTableRowNode.h"

enum BLSettingCellStyle : unsigned { BLSettingCellStyleArrow = 0, BLSettingCellStyleCenter = 1 };
enum BLSettingCellType : unsigned { BLSettingCellTypeAbout = 0, BLSettingCellTypeLogout = 1 };

class BLSettingListRowNode : public BLTableRowNode {
public:
    static constexpr double kHeight = 50;

    BLSettingListRowNode(const QString& title, unsigned cellStyleType, unsigned cellType)
        : m_cellStyleType(cellStyleType)
        , m_cellType(cellType)
    {
        setTitle(title);
        setHeight(kHeight);
    }

    unsigned cellStyleType() const { return m_cellStyleType; }
    unsigned cellType() const { return m_cellType; }

private:
    unsigned m_cellStyleType = BLSettingCellStyleArrow;
    unsigned m_cellType = BLSettingCellTypeAbout;
};
