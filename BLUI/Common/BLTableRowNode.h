#pragma once
// One row of a table described as data: its height (44 points unless set),
// a title, free data for the screen, and the action run when the row is
// selected. Screens derive their own row nodes and add fields.
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class BLTableRowNode {
public:
    using ActionBlock = std::function<void(BLTableRowNode* rowNode)>;
    static constexpr double kDefaultHeight = 44.0;

    BLTableRowNode() = default;
    virtual ~BLTableRowNode() = default;

    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    // The platform's accessory value a screen wants; the target ignores it.
    qint64 accesoryType() const { return m_accesoryType; }
    void setAccesoryType(qint64 type) { m_accesoryType = type; }
    QVariantMap userinfo() const { return m_userinfo; }
    void setUserinfo(const QVariantMap& info) { m_userinfo = info; }
    ActionBlock actionBlock() const { return m_actionBlock; }
    void setActionBlock(ActionBlock block) { m_actionBlock = std::move(block); }

private:
    double m_height = kDefaultHeight;
    QString m_title;
    qint64 m_accesoryType = 0;
    QVariantMap m_userinfo;
    ActionBlock m_actionBlock;
};

using BLTableRowNodePtr = std::shared_ptr<BLTableRowNode>;
