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
#include <type_traits>

#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/API/BLAPIResult.h"
#include "BLBusiness/Models/BLModelMapper.h"
#include "BLBusiness/Services/BLPagingState.h"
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

// A success with its value (and the message given, none by default).
template<class T>
BLAnswer<T> valueAnswer(T value, const QString& message = QString())
{
    return BLAnswer<T>{std::move(value), BLAPIResult::kCodeSuccess, message};
}

// The value given (none when empty) with the result's code and message,
// whatever the code: an answer passed on as it came.
template<class T>
BLAnswer<T> answerWithResult(std::optional<T> value, const BLAPIResult& result)
{
    return BLAnswer<T>{std::move(value), result.code(), result.message()};
}

// A failure with no value: the result's code, or kCodeUnusableBody when
// the result was a success whose body gave nothing usable.
template<class T = void>
BLAnswer<T> failedAnswer(const BLAPIResult& result, const QString& message)
{
    const qint64 code = result.isSucceeded() ? BLAPIResult::kCodeUnusableBody : result.code();
    if constexpr (std::is_void_v<T>)
        return BLAnswer<void>{code, message};
    else
        return BLAnswer<T>{std::nullopt, code, message};
}

// The same with the message of an unusable answer.
template<class T = void>
BLAnswer<T> unusableAnswer(const BLAPIResult& result)
{
    return failedAnswer<T>(result, unusableAnswerMessage(result));
}

// The result's code and the message given, no value.
inline BLAnswer<void> resultAnswer(const BLAPIResult& result, const QString& message)
{
    return BLAnswer<void>{result.code(), message};
}

// The result's code and, on failure, its message.
template<class S>
std::function<void(S* alive, const BLAPIResult& result)> successAnswer(BLAnswerCallback<void> callback)
{
    return [callback = std::move(callback)](S* alive, const BLAPIResult& result) {
        if (callback)
            callback(resultAnswer(result, failureMessage(result)));
    };
}

// Where a follow, fan or user-live list stands (the rule: BLPagingState.h).
using BLPagingState = ::BLPagingState;

// A page of a follow, fan or user-live list: its items and whether it was
// the last (fewer than a full page).
template<class T>
struct BLPage {
    QList<T> items;
    bool noMore = false;
};

template<class T>
using BLListCallback = BLAnswerCallback<BLPage<T>>;

// One page answer of a paged list, for the page `asked` stood for: a usable
// page moves the state by the paging rule (BLPagingState.h; the cursor from
// the body) and answers its items, with no more to come when it holds fewer
// than a full page; anything else leaves the state as it was.
template<class T>
void answerPage(BLPagingState& state, const BLPagingState& asked, const BLAPIResult& result,
                const BLListCallback<T>& callback)
{
    const std::optional<QJsonObject> body = dictionaryBody(result);
    if (!body) {
        if (callback)
            callback(unusableAnswer<BLPage<T>>(result));
        return;
    }
    const QList<T> items = BLModelMapper::objectArray<T>(dataArray(*body));
    state = state.afterPage(asked, items.size(), BLDictionary::longlongForKey(*body, QStringLiteral("cursor")));
    if (callback)
        callback(valueAnswer(BLPage<T>{items, items.size() < kPageSize}));
}

// The state of a pull-down of the user's list: page 1, the cursor kept
// (the first page is asked for without one anyway).
inline BLPagingState firstPageOf(const BLPagingState& state, qint64 uid)
{
    return BLPagingState{uid, BLPagingState::kFirstPage, state.cursor};
}

} // namespace BLServiceSupport
