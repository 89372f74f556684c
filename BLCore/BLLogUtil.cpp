/*
 * Sets up spdlog's default logger and answers questions about the log files it writes. Every
 * function here locks the one LogState. setupLog fills its sinks, and logMessage, logFilePaths and
 * fileSink read its file sink and base path. The syslog and console sinks are made once. The file
 * sink is rebuilt when the Logs path changes. The logger is rebuilt only when its file sink, or
 * the current default logger, differs from what was installed.
 */
#include "BLCore/BLLogUtil.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>
#include <syslog.h>

#include "platform/Profile.h"

namespace {

constexpr const char* kLoggerName = "bemolive";
constexpr const char* kSyslogIdent = "bemolive";
constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] [%t] %v";

struct LogState {
    std::mutex mutex;
    // The syslog and console sinks live for the process: a second syslog
    // sink would close the first one's connection when it goes.
    std::shared_ptr<spdlog::sinks::sink> syslogSink;
    std::shared_ptr<spdlog::sinks::sink> consoleSink;
    std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> fileSink;
    QString basePath;
    // The logger last installed as the default, with the file sink it was
    // made with: replacing the default logger while another thread logs
    // through it is a race, so a call that changes nothing keeps it.
    std::shared_ptr<spdlog::logger> installed;
    std::shared_ptr<spdlog::sinks::sink> installedFileSink;
};

LogState& state()
{
    // As a function-local static it is built on first use, so the state exists before any caller
    // locks it.
    static LogState s;
    return s;
}

QStringList existingFiles(const QString& basePath)
{
    QStringList paths;
    if (basePath.isEmpty())
        return paths;
    // For index 0, spdlog's calc_filename gives the base name itself, and for i from 1 a name with
    // ".i" before the extension. The list therefore runs from the current file to the oldest
    // rotated one, bemolive.log through bemolive.4.log.
    const spdlog::filename_t base = basePath.toStdString();
    for (std::size_t index = 0; index < BLLogUtil::kMaxFiles; ++index) {
        const QString path = QString::fromStdString(spdlog::sinks::rotating_file_sink_mt::calc_filename(base, index));
        // Only files that exist on disk are listed, since rotation may not have made them all yet.
        if (QFileInfo(path).isFile())
            paths.append(path);
    }
    return paths;
}

} // namespace

void BLLogUtil::setupLog()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.syslogSink)
        s.syslogSink = std::make_shared<spdlog::sinks::syslog_sink_mt>(kSyslogIdent, LOG_PID, LOG_USER, false);
    if (!s.consoleSink)
        s.consoleSink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
    const QString basePath = platform::Profile::logsPath() + QLatin1Char('/') + QString::fromLatin1(kFileName);
    // A failed earlier attempt leaves fileSink empty, so each later call tries to open the file
    // again.
    if (!s.fileSink || s.basePath != basePath) {
        try {
            // max_files counts the rotated files besides the current one.
            s.fileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(basePath.toStdString(), kMaxFileSize,
                                                                               kMaxFiles - 1, false);
            s.basePath = basePath;
        } catch (const spdlog::spdlog_ex& error) {
            // Clearing both makes logMessage and logFilePaths report no files, and the logger
            // below is then built with only the syslog and console sinks.
            s.fileSink.reset();
            s.basePath.clear();
            fprintf(stderr, "log file unavailable: %s\n", error.what());
        }
    }
    // The default logger is compared too, so a logger made default elsewhere is replaced with this
    // one again.
    if (s.installed && s.installedFileSink == s.fileSink && spdlog::default_logger() == s.installed)
        return;
    std::vector<spdlog::sink_ptr> sinks{s.syslogSink, s.consoleSink};
    if (s.fileSink)
        sinks.push_back(s.fileSink);
    auto logger = std::make_shared<spdlog::logger>(kLoggerName, sinks.begin(), sinks.end());
    logger->set_pattern(kPattern);
    logger->set_level(spdlog::level::debug);
    // Warnings and errors are written out at once; lower levels wait in the sink's buffer.
    logger->flush_on(spdlog::level::warn);
    s.installed = logger;
    s.installedFileSink = s.fileSink;
    spdlog::set_default_logger(std::move(logger));
}

std::optional<QString> BLLogUtil::logMessage()
{
    QString oldest;
    {
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.fileSink)
            return std::nullopt;
        // Flushing first puts what was just logged into the file that is read.
        s.fileSink->flush();
        const QStringList files = existingFiles(s.basePath);
        if (files.isEmpty())
            return std::nullopt;
        // existingFiles lists the newest first, so the last entry is the oldest kept file.
        oldest = files.last();
    }
    // The file is read after the lock is released, so a long read does not hold up the other calls
    // here.
    QFile file(oldest);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

QStringList BLLogUtil::logFilePaths()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.fileSink)
        s.fileSink->flush();
    return existingFiles(s.basePath);
}

std::shared_ptr<spdlog::sinks::sink> BLLogUtil::fileSink()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.fileSink;
}
