#pragma once
// One section of a table described as data: its row nodes in order, titles
// the screens read in their own header views, and header and footer
// heights (0 unless set).
//
// A table's data is a shared, mutable array of sections (BLTableData): the
// target reads the very array it was given, so a screen that changes the
// array shows the change at its next reload.
#include "BLUI/Common/BLTableRowNode.h"

#include <QList>
#include <QString>

#include <memory>

class BLTableSectionNode {
public:
    BLTableSectionNode() = default;
    virtual ~BLTableSectionNode() = default;

    QList<BLTableRowNodePtr>& rowNodeArray() { return m_rowNodeArray; }
    const QList<BLTableRowNodePtr>& rowNodeArray() const { return m_rowNodeArray; }
    void setRowNodeArray(const QList<BLTableRowNodePtr>& rows) { m_rowNodeArray = rows; }

    QString headerTitle() const { return m_headerTitle; }
    void setHeaderTitle(const QString& title) { m_headerTitle = title; }
    QString footerTitle() const { return m_footerTitle; }
    void setFooterTitle(const QString& title) { m_footerTitle = title; }
    double headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(double height) { m_headerHeight = height; }
    double footerHeight() const { return m_footerHeight; }
    void setFooterHeight(double height) { m_footerHeight = height; }

private:
    QList<BLTableRowNodePtr> m_rowNodeArray;
    QString m_headerTitle;
    QString m_footerTitle;
    double m_headerHeight = 0;
    double m_footerHeight = 0;
};

using BLTableSectionNodePtr = std::shared_ptr<BLTableSectionNode>;
using BLTableSectionArray = QList<BLTableSectionNodePtr>;
using BLTableData = std::shared_ptr<BLTableSectionArray>;

inline BLTableData BLMakeTableData(const BLTableSectionArray& sections = {})
{
    return std::make_shared<BLTableSectionArray>(sections);
}
