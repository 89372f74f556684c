#pragma once
// The log lines written while it lives, as the default logger formats them
// ("[time] [level] text").
#include <QString>
#include <QStringList>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

namespace bltest {

class LogCapture {
public:
    LogCapture() : m_sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(500))
    {
        spdlog::default_logger()->sinks().push_back(m_sink);
    }
    ~LogCapture()
    {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        QStringList all;
        for (const std::string& line : m_sink->last_formatted())
            all << QString::fromStdString(line);
        return all;
    }
    QString text() const { return lines().join(QLatin1Char('\n')); }
    // The lines written at error level.
    QStringList errors() const { return lines().filter(QStringLiteral("[error]")); }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
};

} // namespace bltest
