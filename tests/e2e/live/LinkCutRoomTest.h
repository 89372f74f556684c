#pragma once
// A two-client room whose one member's real-time links pass a proxy that a
// test cuts and restores (its API goes straight to the service), as a phone
// changing networks loses them:
//
//     class MyCutTest : public e2etest::LinkCutRoomTest {
//         Member cutMember() const override { return Member::Host; }
//     };
//     TEST_F(MyCutTest, Something) { m_proxy->cut(); ... m_proxy->restore(); }
//
// The proxy starts before the clients and stops with the test.
#include "TwoClientRoom.h"

#include "e2e/support/CuttableTcpProxy.h"

#include <gtest/gtest.h>

#include <memory>

namespace e2etest {

class LinkCutRoomTest : public TwoClientRoomTest {
protected:
    enum class Member { Host, Listener };
    // Whose links pass the proxy.
    virtual Member cutMember() const = 0;

    void SetUp() override
    {
        m_proxy = std::make_unique<CuttableTcpProxy>(world().baseUrl().port());
        ASSERT_TRUE(m_proxy->start());
        TwoClientRoomTest::SetUp();
    }
    TwoClientRoom::Options options() const override
    {
        TwoClientRoom::Options options;
        if (cutMember() == Member::Host)
            options.hostRealtimeServer = m_proxy->url();
        else
            options.listenerRealtimeServer = m_proxy->url();
        return options;
    }

    std::unique_ptr<CuttableTcpProxy> m_proxy;
};

} // namespace e2etest
