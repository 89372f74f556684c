#pragma once
// The page "邀请码": the codes the service gave the signed-in user to hand
// out. The list is fetched again on every appearance (and on a pull-down);
// a code nobody has used yet has a "发送" button that copies it to the
// pasteboard, a used one shows an inert "已使用". An empty list shows
// "暂无邀请码". The own tab pushes it.
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Publish/BLInviteCodeViewModel.h"

#include <QPointer>

class BLInviteCodeService;
class BLLiveTableHeaderView;

class BLInviteCodeViewController : public BLViewController,
                                   public platform::TableViewCellSource,
                                   public platform::TableViewDelegate,
                                   public platform::EmptyDataSetSource {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "邀请码";
    static constexpr const char* kEmptyText = "暂无邀请码";
    static constexpr const char* kEmptyImage = "icon_public_use_empty_page";
    static constexpr const char* kCopiedToast = "邀请码复制成功";

    BLInviteCodeViewController();
    ~BLInviteCodeViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void fetchDataForPullDown();
    void copyInviteCode(const QString& code);

    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(platform::TableView* tableView, int section) override;
    QWidget* customViewForEmptyDataSet(platform::ScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(platform::ScrollView*) override { return true; }

    BLLiveTableHeaderView* refreshHeader() const { return m_header; }

private:
    BLInviteCodeViewModel m_tableViewModel;
    BLInviteCodeService* m_service = nullptr;
    QPointer<BLLiveTableHeaderView> m_header;
};
