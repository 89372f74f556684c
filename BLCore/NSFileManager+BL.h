#pragma once
// Property-list files under Documents, written atomically as XML property
// lists (platform/PropertyList.h), synchronously or on the one serial file
// queue. Completions of the async
// forms run on that queue, never on the main thread.
//
// A file name must be non-empty and a plain name: "/", "..", "." and NUL are
// refused. A folder is relative to Documents; it may hold "/" between
// sub-folders but never a ".." part or a leading "/". A refused name fails
// before any disk access.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace platform {
class SerialQueue;
}

namespace BLFileManager {

using SaveCallback = std::function<void(bool ok)>;
using ArrayCallback = std::function<void(std::optional<QJsonArray> array, bool existed)>;
using DictionaryCallback = std::function<void(std::optional<QJsonObject> dict, bool existed)>;

inline constexpr const char* kQueueLabel = "com.bemo.live.NSFileManagerBL";

// The serial queue labelled "com.bemo.live.NSFileManagerBL".
platform::SerialQueue& defaultQueue();

QString documentsPath();
QString cachesPath();

bool fileExistsAtAbsolutePath(const QString& path);
// Documents/folder/fileName (Documents/fileName without a folder).
bool fileExistsAtDocumentsPath(const QString& folder, const QString& fileName);
// True when the folder exists or was made with its parents.
bool createPathIfNecessary(const QString& absoluteFolder);

// Creates the folder when missing.
bool saveArray(const QJsonArray& array, const QString& fileName, const QString& folder = {});
// Absent when missing, unreadable or not an array.
std::optional<QJsonArray> loadArrayFromFile(const QString& fileName, const QString& folder = {});
void asyncSaveArray(const QJsonArray& array, const QString& folder, const QString& fileName,
                    SaveCallback callback);
// Returns at once whether the file exists; the completion gets the loaded
// array and that flag, on the file queue.
bool asyncLoadArrayFromPath(const QString& folder, const QString& fileName, ArrayCallback callback);

// Unlike the array form, the folder must already exist.
bool saveDictionary(const QJsonObject& dict, const QString& fileName, const QString& folder = {});
std::optional<QJsonObject> loadDictionaryFromFile(const QString& fileName, const QString& folder = {});
void asyncSaveDictionary(const QJsonObject& dict, const QString& folder, const QString& fileName,
                         SaveCallback callback);
bool asyncLoadDictionaryFromPath(const QString& folder, const QString& fileName,
                                 DictionaryCallback callback);

// Writes Documents/fileName with the data (replacing an existing file);
// with excludeFromBackup the backup-exclusion attribute is set too.
bool saveFile(const QString& fileName, const QByteArray& data, bool excludeFromBackup);
// True when Documents/fileName is gone afterwards (also when it never was).
bool removeFile(const QString& fileName);
// Sets the backup-exclusion attribute; false when the file system refuses.
bool addSkipBackupAttributeToItemAtURL(const QString& absolutePath);
inline constexpr const char* kSkipBackupAttribute = "user.com.apple.MobileBackup";

// Documents/name or Caches/name, created when missing; empty when refused.
QString documentDirectoryPathWithName(const QString& name);
QString cacheDirectoryPathWithName(const QString& name);

bool isValidFileName(const QString& fileName);
bool isValidFolder(const QString& folder);

} // namespace BLFileManager
