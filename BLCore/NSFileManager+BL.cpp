/*
 * Stores JSON arrays and dictionaries as XML property-list files under Documents, and also offers
 * raw file and folder helpers. Each entry point checks names with isValidFileName and
 * isValidFolder, builds paths through joined and writes through QSaveFile. The async forms copy
 * their inputs into a task on the one shared serial queue, run the same save or load function
 * there and hand the result to the callback on that queue.
 */
#include "BLCore/NSFileManager+BL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/xattr.h>

#include "platform/Profile.h"
#include "platform/PropertyList.h"
#include "platform/SerialQueue.h"

namespace BLFileManager {

namespace {

const QString kParent = QStringLiteral("..");

QString joined(const QString& folder, const QString& fileName)
{
    // Every path starts at Documents; an empty folder gives Documents/fileName and an empty file
    // name gives the folder itself, e.g. ("a/b", "x.plist") gives Documents/a/b/x.plist.
    QString path = documentsPath();
    if (!folder.isEmpty())
        path += QLatin1Char('/') + folder;
    if (!fileName.isEmpty())
        path += QLatin1Char('/') + fileName;
    return path;
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write cancels the temporary file, so the previous contents are kept; only commit
    // replaces them.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A file of another form (JSON left by an earlier build) reads as none.
std::optional<QJsonValue> readPropertyList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return platform::PropertyList::fromXml(file.readAll());
}

bool usableFolder(const QString& folder)
{
    return folder.isEmpty() || isValidFolder(folder);
}

std::optional<QJsonArray> contentOf(const QJsonValue& root, const QJsonArray*)
{
    // The unused pointer argument only selects the overload, which lets load pick the array or
    // object check from its template type.
    return root.isArray() ? std::optional(root.toArray()) : std::nullopt;
}

std::optional<QJsonObject> contentOf(const QJsonValue& root, const QJsonObject*)
{
    return root.isObject() ? std::optional(root.toObject()) : std::nullopt;
}

template <typename Json>
std::optional<Json> load(const QString& fileName, const QString& folder)
{
    // An empty folder is accepted here through usableFolder, while isValidFolder alone refuses it.
    if (!isValidFileName(fileName) || !usableFolder(folder))
        return std::nullopt;
    const auto root = readPropertyList(joined(folder, fileName));
    if (!root)
        return std::nullopt;
    return contentOf(*root, static_cast<const Json*>(nullptr));
}

template <typename Json>
bool asyncLoad(const QString& folder, const QString& fileName,
               std::function<void(std::optional<Json>, bool)> callback)
{
    // Checked on the calling thread before queueing, so the returned flag and the one passed to
    // the callback are the same snapshot, even if the file changes before the queued load runs.
    const bool existed = fileExistsAtDocumentsPath(folder, fileName);
    defaultQueue().async([folder, fileName, existed, callback = std::move(callback)] {
        auto content = load<Json>(fileName, folder);
        // The load runs even when no callback was given.
        if (callback)
            callback(std::move(content), existed);
    });
    return existed;
}

template <typename Json>
void asyncSave(const Json& content, const QString& folder, const QString& fileName,
               bool (*save)(const Json&, const QString&, const QString&), SaveCallback callback)
{
    defaultQueue().async([content, folder, fileName, save, callback = std::move(callback)] {
        // The async forms take the folder before the file name and the save functions take them
        // the other way round, so this call swaps them back.
        const bool ok = save(content, fileName, folder);
        if (callback)
            callback(ok);
    });
}

} // namespace

bool isValidFileName(const QString& fileName)
{
    // contains("..") also refuses names such as "a..b", and "." alone is refused, while other
    // names starting with a dot pass.
    return !fileName.isEmpty() && fileName != QLatin1String(".") && !fileName.contains(kParent)
        && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QChar(u'\0'));
}

bool isValidFolder(const QString& folder)
{
    // An empty folder is refused here; callers that allow Documents itself go through usableFolder
    // instead.
    return !folder.isEmpty() && !folder.startsWith(QLatin1Char('/')) && !folder.contains(kParent)
        && !folder.contains(QChar(u'\0'));
}

platform::SerialQueue& defaultQueue()
{
    // A function-local static, built on the first call in a thread-safe way, so every async form
    // shares this one queue.
    static platform::SerialQueue queue(QString::fromLatin1(kQueueLabel));
    return queue;
}

QString documentsPath()
{
    return platform::Profile::documentsPath();
}

QString cachesPath()
{
    return platform::Profile::cachesPath();
}

bool fileExistsAtAbsolutePath(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool fileExistsAtDocumentsPath(const QString& folder, const QString& fileName)
{
    if (!isValidFileName(fileName) || !usableFolder(folder))
        return false;
    return QFileInfo::exists(joined(folder, fileName));
}

bool createPathIfNecessary(const QString& absoluteFolder)
{
    if (absoluteFolder.isEmpty())
        return false;
    // mkpath also returns true when the folder already exists.
    return QDir().mkpath(absoluteFolder);
}

bool saveArray(const QJsonArray& array, const QString& fileName, const QString& folder)
{
    if (!isValidFileName(fileName) || !usableFolder(folder))
        return false;
    // Makes Documents/folder, or Documents itself when the folder is empty, before writing.
    if (!createPathIfNecessary(joined(folder, {})))
        return false;
    return writeAtomically(joined(folder, fileName), platform::PropertyList::toXml(array));
}

std::optional<QJsonArray> loadArrayFromFile(const QString& fileName, const QString& folder)
{
    return load<QJsonArray>(fileName, folder);
}

void asyncSaveArray(const QJsonArray& array, const QString& folder, const QString& fileName,
                    SaveCallback callback)
{
    asyncSave<QJsonArray>(array, folder, fileName, &saveArray, std::move(callback));
}

bool asyncLoadArrayFromPath(const QString& folder, const QString& fileName, ArrayCallback callback)
{
    return asyncLoad<QJsonArray>(folder, fileName, std::move(callback));
}

bool saveDictionary(const QJsonObject& dict, const QString& fileName, const QString& folder)
{
    if (!isValidFileName(fileName) || !usableFolder(folder))
        return false;
    // The folder is not created: a save into a missing folder fails.
    return writeAtomically(joined(folder, fileName), platform::PropertyList::toXml(dict));
}

std::optional<QJsonObject> loadDictionaryFromFile(const QString& fileName, const QString& folder)
{
    return load<QJsonObject>(fileName, folder);
}

void asyncSaveDictionary(const QJsonObject& dict, const QString& folder, const QString& fileName,
                         SaveCallback callback)
{
    asyncSave<QJsonObject>(dict, folder, fileName, &saveDictionary, std::move(callback));
}

bool asyncLoadDictionaryFromPath(const QString& folder, const QString& fileName, DictionaryCallback callback)
{
    return asyncLoad<QJsonObject>(folder, fileName, std::move(callback));
}

bool saveFile(const QString& fileName, const QByteArray& data, bool excludeFromBackup)
{
    // A null QByteArray is refused, but an empty non-null one writes an empty file.
    if (data.isNull() || !isValidFileName(fileName))
        return false;
    const QString path = joined({}, fileName);
    if (!writeAtomically(path, data))
        return false;
    if (excludeFromBackup)
        addSkipBackupAttributeToItemAtURL(path);
    return true;
}

bool removeFile(const QString& fileName)
{
    if (!isValidFileName(fileName))
        return false;
    const QString path = joined({}, fileName);
    // The result of remove is ignored and success is judged by what is left; a dangling symbolic
    // link, which exists() reports as absent, still counts as left behind.
    QFile::remove(path);
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

bool addSkipBackupAttributeToItemAtURL(const QString& absolutePath)
{
    if (absolutePath.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(absolutePath);
    const char on = 1;
    // One byte holding 1 is written as the attribute value, with flags 0 so the attribute is
    // created or replaced.
    return ::setxattr(path.constData(), kSkipBackupAttribute, &on, 1, 0) == 0;
}

QString documentDirectoryPathWithName(const QString& name)
{
    if (!isValidFolder(name))
        return {};
    const QString path = joined(name, {});
    // The mkpath result is ignored, so the path is returned even when the folder could not be
    // made.
    createPathIfNecessary(path);
    return path;
}

QString cacheDirectoryPathWithName(const QString& name)
{
    if (!isValidFolder(name))
        return {};
    // Under Caches instead of Documents, with the same name rule.
    const QString path = cachesPath() + QLatin1Char('/') + name;
    createPathIfNecessary(path);
    return path;
}

} // namespace BLFileManager
