#pragma once
// What a feature service answers its caller, one shape for every
// operation: the value asked for (when the answer brought one), the
// answer's code and its message. Success is code 200. An answer that came
// as a success but whose body gave nothing usable is a failure of code
// BLAPIResult::kCodeUnusableBody. BLAnswer<void> answers an operation that
// gives no value.
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAPIResult.h"

template<class T = void>
struct BLAnswer {
    std::optional<T> value;
    qint64 code = 0;
    QString message;

    bool succeeded() const { return code == BLAPIResult::kCodeSuccess; }
};

template<>
struct BLAnswer<void> {
    qint64 code = 0;
    QString message;

    bool succeeded() const { return code == BLAPIResult::kCodeSuccess; }
};

template<class T = void>
using BLAnswerCallback = std::function<void(const BLAnswer<T>& answer)>;
