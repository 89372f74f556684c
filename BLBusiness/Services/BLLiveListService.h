#pragma once
// One user's lives page by page, and deleting one of them. Owned by the
// user page, which keeps the paging state through it.
#include <QList>
#include <QString>

#include <functional>

#include "BLBusiness/API/BLCoreService.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Services/BLServiceSupport.h"

class BLLiveListService : public BLCoreService {
public:
    using ListAnswer = BLAnswer<BLServiceSupport::BLPage<BLRoom>>;
    using ListCallback = BLServiceSupport::BLListCallback<BLRoom>;
    using SuccessCallback = BLAnswerCallback<void>;

    explicit BLLiveListService(QObject* parent = nullptr)
        : BLCoreService(parent)
    {
    }

    // Page 1 of the user's lives; the paging moves only with a page that came.
    QString fetchDataForPullDownWithUID(qint64 uid, bool force, ListCallback callback);
    QString fetchDataForDragUpWithCallback(ListCallback callback);
    QString fetchDataWithForce(bool force, ListCallback callback);
    QString deleteRoom(qint64 roomId, SuccessCallback callback);

    qint64 uID() const { return m_paging.uID; }
    qint64 pageIndex() const { return m_paging.pageIndex; }
    qint64 cursor() const { return m_paging.cursor; }

private:
    QString fetchPage(const BLServiceSupport::BLPagingState& asked, bool force, ListCallback callback);

    BLServiceSupport::BLPagingState m_paging;
};
