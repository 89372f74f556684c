#pragma once
// A row of the model screen: the host it shows, at the cell's height.
#include "BLBusiness/Models/BLUser.h"
#include "BLUI/Common/BLTableRowNode.h"

#include "ExampleHostCell.h"

class ExampleHostRowNode : public BLTableRowNode {
public:
    explicit ExampleHostRowNode(const BLUser& host)
        : m_host(host)
    {
        setHeight(ExampleHostCell::kHeight);
        setTitle(host.name());
    }

    const BLUser& host() const { return m_host; }

private:
    BLUser m_host;
};
