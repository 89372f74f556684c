#pragma once
// The result of one API call: the envelope's code, message and server time
// and its body. Success is code 200. An answer read by its caller's reader
// (the feed) carries the models read from it in place of the body.
#include <QJsonValue>

#include <any>

#include "BLBusiness/API/BLResult.h"

class BLAPIResult : public BLResult {
public:
    static constexpr qint64 kCodeSuccess = 200;
    static constexpr qint64 kCodeTokenError = 10;
    static constexpr qint64 kCodeFilterRefused = -1000;
    static constexpr qint64 kCodeNotJson = -1001;
    // Given by a service: a success whose body has the wrong shape.
    static constexpr qint64 kCodeUnusableBody = -1100;

    BLAPIResult() = default;
    BLAPIResult(qint64 code, QString message) : BLResult(code, std::move(message)) {}
    BLAPIResult(const BLAPIResult&) = default;
    BLAPIResult& operator=(const BLAPIResult&) = default;

    // The envelope's "b"; Undefined when the answer had none.
    const QJsonValue& data() const { return m_data; }
    void setData(const QJsonValue& data) { m_data = data; }
    double time() const { return m_time; }
    void setTime(double time) { m_time = time; }

    // What an answer reader made of the body; null when it holds no T.
    template<class T>
    const T* readValue() const
    {
        return std::any_cast<T>(&m_readValue);
    }
    template<class T>
    void setReadValue(T value)
    {
        m_readValue = std::move(value);
    }

    bool isSucceeded() const override { return code() == kCodeSuccess; }
    bool isServerError() const { return code() == 1 || code() == 2 || code() == 3; }

    // "数据格式错误": the message of a success whose body has the wrong shape.
    static QString dataTypeErrorString();

private:
    QJsonValue m_data = QJsonValue(QJsonValue::Undefined);
    double m_time = 0;
    std::any m_readValue;
};
