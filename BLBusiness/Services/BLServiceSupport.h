#pragma once
// What the feature services share: where and whether an answer is handled,
// the shape tests on answer bodies, and the paging of the follow, fan and
// user-live lists.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/API/BLAPIResult.h"
#include "BLBusiness/Models/BLModelMapper.h"
#include "BLCore/NSDictionary+BL.h"
#include "platform/Dispatch.h"

namespace BLServiceSupport {

inline constexpr qint64 kPageSize = 20;

// The answer handler of an instance service. It runs on the main thread
// (at once when already there; a request the filter holds back is answered
// on the calling thread) and gets the service that asked, or null when that
// service is gone by then: that happens only to a request kept alive (see
// BLCoreService), whose caller still hears; the handler then changes
// nothing of the service.
template<class S>
BLAPIManager::Callback answerFor(S* service, std::function<void(S* alive, const BLAPIResult& result)> handle)
{
    return [weak = QPointer<S>(service), handle = std::move(handle)](const BLAPIResult& result) {
        platform::dispatch::onMain([weak, handle, result] { handle(weak.data(), result); });
    };
}

// The answer handler of a class operation, run on the main thread.
BLAPIManager::Callback answerOnMain(std::function<void(const BLAPIResult& result)> handle);

// The body of a successful answer when it is a non-empty dictionary.
std::optional<QJsonObject> dictionaryBody(const BLAPIResult& result);

// The result's message on failure, no text on success.
QString failureMessage(const BLAPIResult& result);

// The message of an answer that gave nothing usable: "数据格式错误" for a
// success whose body has the wrong shape, else the result's message.
QString unusableAnswerMessage(const BLAPIResult& result);

// The "data" array of a body; empty when it has none.
QJsonArray dataArray(const QJsonObject& body);

using BLSuccessCallback = std::function<void(bool success, const QString& message)>;

// (success, the message on failure) while the service is there.
template<class S>
std::function<void(S* alive, const BLAPIResult& result)> successAnswer(BLSuccessCallback callback)
{
    return [callback = std::move(callback)](S* alive, const BLAPIResult& result) {
        if (callback)
            callback(result.isSucceeded(), failureMessage(result));
    };
}

// Where a follow, fan or user-live list stands: whose list, the next page
// to ask for and the service's cursor from the last page.
struct BLPagingState {
    qint64 uID = 0;
    qint64 pageIndex = 1;
    qint64 cursor = 0;
};

template<class T>
using BLListCallback
    = std::function<void(std::optional<QList<T>> items, bool noMore, bool success, const QString& message)>;

// One page answer of a paged list: a usable page moves the state on (cursor
// from the body, next page) and answers its items, with no more to come
// when it holds fewer than a full page; anything else leaves the state as
// it was.
template<class T>
void answerPage(BLPagingState& state, const BLAPIResult& result, const BLListCallback<T>& callback)
{
    const std::optional<QJsonObject> body = dictionaryBody(result);
    if (!body) {
        if (callback)
            callback(std::nullopt, false, false, unusableAnswerMessage(result));
        return;
    }
    state.cursor = BLDictionary::longlongForKey(*body, QStringLiteral("cursor"));
    const QList<T> items = BLModelMapper::objectArray<T>(dataArray(*body));
    ++state.pageIndex;
    if (callback)
        callback(items, items.size() < kPageSize, true, QString());
}

} // namespace BLServiceSupport
