#pragma once
// The recording that ended lives are replayed from. The service never hears
// a live, so it stands in with a few seconds of a tone, made once with
// ffmpeg and kept; without ffmpeg ended lives have no recording.
#include <QByteArray>
#include <QString>
#include <optional>

namespace devserver {

class Database;
class FileStore;

class StandInRecording {
public:
    StandInRecording(Database& db, FileStore& files);

    // The stored file name, made on first use; empty when none can be made.
    QString name();

    // An AAC (.m4a) recording of a tone, or nothing when ffmpeg is missing or fails.
    static std::optional<QByteArray> generate(int seconds, int frequency);

private:
    Database& m_db;
    FileStore& m_files;
    std::optional<QString> m_name;
};

} // namespace devserver
