#pragma once
// Logging set-up: spdlog's default logger gets, in this order, a syslog
// sink, a console sink and a rotating file sink (2 MiB a file, 5 files in
// all, no time-based rolling) in the profile's Logs folder. Messages carry
// bracketed module tags: spdlog::info("【登录】...").
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>

namespace spdlog::sinks {
class sink;
}

class BLLogUtil {
public:
    static constexpr std::size_t kMaxFileSize = 2 * 1024 * 1024;
    static constexpr std::size_t kMaxFiles = 5; // the current file included
    static constexpr const char* kFileName = "bemolive.log";

    // Installs the default logger. Calling it again installs a fresh logger
    // with the same file sink (a new one when the Logs folder changed), and
    // changes nothing when the folder is the same. Installing one replaces
    // spdlog's default logger, which must not happen while another thread
    // logs: call it first before starting threads that log.
    static void setupLog();
    // The text of the oldest kept log file; absent before setupLog, without
    // a file, or when the file cannot be read.
    static std::optional<QString> logMessage();
    // The kept log files, newest first (empty before setupLog).
    static QStringList logFilePaths();
    // The rotating file sink, for the log viewer and tests (null before
    // setupLog).
    static std::shared_ptr<spdlog::sinks::sink> fileSink();
};
