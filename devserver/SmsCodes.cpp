#include "devserver/SmsCodes.h"

#include "devserver/SignedToken.h"

#include <QRandomGenerator>

namespace devserver {

SmsCodes::SmsCodes(std::optional<QString> fixedCode) : m_fixedCode(std::move(fixedCode)) {}

QString SmsCodes::issue(const QString& mobile, qint64 nowMs)
{
    const QString code = m_fixedCode
        ? *m_fixedCode
        : QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(10000), 4, 10, QLatin1Char('0'));
    m_entries.insert(mobile, Entry{code, nowMs + kLifetimeMs, 0, false});
    return code;
}

SmsCodes::Check SmsCodes::consume(const QString& mobile, const QString& code, qint64 nowMs)
{
    auto it = m_entries.find(mobile);
    if (it == m_entries.end() || it->used)
        return Check::Missing;
    if (it->expiresMs <= nowMs)
        return Check::Expired;
    if (it->wrongTries >= kMaxWrongTries)
        return Check::Locked;
    if (!SignedToken::equalInConstantTime(it->code.toUtf8(), code.toUtf8())) {
        ++it->wrongTries;
        return it->wrongTries >= kMaxWrongTries ? Check::Locked : Check::Wrong;
    }
    it->used = true;
    return Check::Accepted;
}

std::optional<QString> SmsCodes::last(const QString& mobile) const
{
    const auto it = m_entries.find(mobile);
    if (it == m_entries.end())
        return std::nullopt;
    return it->code;
}

} // namespace devserver
