#pragma once
// The harness of screen tests: a phone window of a given logical size
// holding a BLNavigationController, a ManualTime, and a finger.
//
//     bltest::ScreenHarness h("320x480@2");
//     auto* screen = h.show<BLExampleListViewController>(service);
//     EXPECT_EQ(h.child<platform::TableView>("tableView")->numberOfRowsInSection(0), 3);
//     h.tap("backButton");
//     h.grab("example-list-320");
//
// show() puts the first screen at the root of the stack and pushes the
// next ones, then lets the transition finish. The screens belong to the
// stack, as in the client. When the harness goes, so does every request
// still on its way: an answer kept past its screen (a feed's failure
// toast, say) never reaches the next test's window. Main thread only;
// link BLUI.
#include "BLCore/BLHttpRequestManager.h"
#include "BLUI/Common/BLNavigationController.h"

#include "support/WindowHarness.h"

#include <utility>

namespace bltest {

class ScreenHarness : public WindowHarness {
public:
    using WindowHarness::WindowHarness;
    ~ScreenHarness() override { BLHttpRequestManager::instance().stopAllRequests(); }

    BLNavigationController* navigationController() const { return m_navigation; }

    template <class Screen, class... Args>
    Screen* show(Args&&... args)
    {
        auto* screen = new Screen(std::forward<Args>(args)...);
        showScreen(screen);
        return screen;
    }

    // The same for a screen the test made.
    void showScreen(platform::ViewController* screen)
    {
        if (m_navigation) {
            m_navigation->pushViewController(screen, false);
        } else {
            m_navigation = new BLNavigationController(screen);
            window().setRootViewController(m_navigation);
        }
        settle();
    }

private:
    QPointer<BLNavigationController> m_navigation;
};

} // namespace bltest
