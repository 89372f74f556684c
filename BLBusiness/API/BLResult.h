#pragma once
// An outcome with a code and a message. Each kind of result says what
// success is; the base knows none.
#include <QString>

class BLResult {
public:
    BLResult() = default;
    BLResult(qint64 code, QString message) : m_code(code), m_message(std::move(message)) {}
    virtual ~BLResult() = default;

    qint64 code() const { return m_code; }
    void setCode(qint64 code) { m_code = code; }
    const QString& message() const { return m_message; }
    void setMessage(const QString& message) { m_message = message; }

    virtual bool isSucceeded() const { return false; }

protected:
    BLResult(const BLResult&) = default;
    BLResult& operator=(const BLResult&) = default;

private:
    qint64 m_code = 0;
    QString m_message = QStringLiteral("");
};
