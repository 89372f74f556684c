/*
 * Checks the Documents-folder file helpers against a fresh profile folder per test. It covers
 * property-list saving and loading of arrays and dictionaries, refusal of names and folders that
 * would leave Documents, raw writes and removal, the skip-backup attribute, path helpers, and the
 * asynchronous variants. The async calls run on one serial file queue and answer through callbacks
 * on it, so the tests pass results back with std::promise and wait at most kGuard. The synchronous
 * calls take the file name before the folder, while the async ones take the folder first;
 * saveArray("f", "d") pairs with asyncLoadArrayFromPath("d", "f") below.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <sys/xattr.h>
#include <vector>

#include "BLCore/NSFileManager+BL.h"
#include "FoundationTestSupport.h"
#include "platform/SerialQueue.h"

namespace {

using namespace std::chrono_literals;

// Guards against a hang only; nothing here is timed.
constexpr auto kGuard = 10s;

// Each test gets its own empty profile folder from the fixture, so Documents starts empty and the
// isEmpty checks see only this test's writes. feed is one object holding an integer and non-ASCII
// text, so both kinds show up in the written file.
class PropertyListFiles : public ::testing::Test {
protected:
    bltest::ScopedProfile profile;
    const QJsonArray feed{QJsonObject{{QStringLiteral("roomId"), 7}, {QStringLiteral("title"), QStringLiteral("直播")}}};

    // With no argument this is Documents itself; otherwise the relative part is joined with a
    // single '/', as in documents/discovery/discovery.
    static QString documents(const QString& relative = {})
    {
        return relative.isEmpty() ? BLFileManager::documentsPath()
                                  : BLFileManager::documentsPath() + QLatin1Char('/') + relative;
    }
};

// saveArray creates a missing folder on the way: the folder is absent before the save, and the
// file is inside it afterwards.
TEST_F(PropertyListFiles, ArraySaveCreatesTheFolderAndLoadsBack)
{
    ASSERT_FALSE(QFileInfo::exists(documents(QStringLiteral("discovery"))));
    EXPECT_TRUE(BLFileManager::saveArray(feed, QStringLiteral("discovery"), QStringLiteral("discovery")));
    EXPECT_TRUE(QFileInfo(documents(QStringLiteral("discovery/discovery"))).isFile());
    EXPECT_EQ(BLFileManager::loadArrayFromFile(QStringLiteral("discovery"), QStringLiteral("discovery")), feed);
    EXPECT_TRUE(BLFileManager::fileExistsAtDocumentsPath(QStringLiteral("discovery"), QStringLiteral("discovery")));
}

TEST_F(PropertyListFiles, FilesAreXmlPropertyListsAndJsonOfAnEarlierBuildReadsAsNone)
{
    ASSERT_TRUE(BLFileManager::saveArray(feed, QStringLiteral("discovery"), QStringLiteral("discovery")));
    QFile file(documents(QStringLiteral("discovery/discovery")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << written.toStdString();
    EXPECT_TRUE(written.contains("<plist version=\"1.0\">"));
    EXPECT_TRUE(written.contains("<key>roomId</key>"));
    EXPECT_TRUE(written.contains("<integer>7</integer>"));

    // Overwriting the file with the JSON that QJsonDocument writes makes loading return nothing;
    // the loader does not fall back to reading JSON.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(feed).toJson());
    file.close();
    EXPECT_FALSE(BLFileManager::loadArrayFromFile(QStringLiteral("discovery"), QStringLiteral("discovery")).has_value());
}

TEST_F(PropertyListFiles, SaveWithEmptyNameWritesNothing)
{
    // An empty name fails for arrays and dictionaries alike and leaves Documents untouched,
    // without even creating the folder.
    EXPECT_FALSE(BLFileManager::saveArray(feed, QString(), QStringLiteral("discovery")));
    EXPECT_FALSE(BLFileManager::saveDictionary(QJsonObject(), QString()));
    EXPECT_FALSE(QFileInfo::exists(documents(QStringLiteral("discovery"))));
    EXPECT_TRUE(QDir(documents()).isEmpty());
}

TEST_F(PropertyListFiles, NamesThatLeaveDocumentsAreRefused)
{
    // A name must be a single plain component. Parent and current directory, any slash, an
    // absolute path, any "..", even inside "a..b", and an embedded zero byte are refused by save,
    // load, raw save and remove.
    const QString names[] = {QStringLiteral(".."), QStringLiteral("../escape"), QStringLiteral("a/b"),
                             QStringLiteral("/tmp/escape"), QStringLiteral("."), QStringLiteral("a..b"),
                             QString::fromUtf8("a\0b", 3)};
    for (const QString& name : names) {
        EXPECT_FALSE(BLFileManager::saveArray(feed, name)) << name.toStdString();
        EXPECT_FALSE(BLFileManager::loadArrayFromFile(name).has_value()) << name.toStdString();
        EXPECT_FALSE(BLFileManager::saveFile(name, "x", false)) << name.toStdString();
        EXPECT_FALSE(BLFileManager::removeFile(name)) << name.toStdString();
    }
    // Folders may have several parts, but any ".." or absolute path is refused, and
    // documentDirectoryPathWithName then returns an empty path.
    const QString folders[] = {QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("a/../../x"),
                               QStringLiteral("/tmp")};
    for (const QString& folder : folders) {
        EXPECT_FALSE(BLFileManager::saveArray(feed, QStringLiteral("f"), folder)) << folder.toStdString();
        EXPECT_TRUE(BLFileManager::documentDirectoryPathWithName(folder).isEmpty()) << folder.toStdString();
    }
    // Nothing was written inside Documents or beside it in the profile root, where "../escape"
    // would have landed.
    EXPECT_TRUE(QDir(documents()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(profile.path() + QStringLiteral("/escape")));
    // Sub-folders are fine.
    EXPECT_TRUE(BLFileManager::saveArray(feed, QStringLiteral("f"), QStringLiteral("a/b")));
    EXPECT_EQ(BLFileManager::loadArrayFromFile(QStringLiteral("f"), QStringLiteral("a/b")), feed);
}

TEST_F(PropertyListFiles, LoadOfMissingCorruptOrOtherKindIsAbsent)
{
    EXPECT_FALSE(BLFileManager::loadArrayFromFile(QStringLiteral("missing")).has_value());
    // A missing file and a truncated JSON text both load as absent. An array file loaded as a
    // dictionary is absent too, so the kind on disk must match the call.
    QFile corrupt(documents(QStringLiteral("corrupt")));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("[1, 2");
    corrupt.close();
    EXPECT_FALSE(BLFileManager::loadArrayFromFile(QStringLiteral("corrupt")).has_value());
    ASSERT_TRUE(BLFileManager::saveArray(feed, QStringLiteral("list")));
    EXPECT_FALSE(BLFileManager::loadDictionaryFromFile(QStringLiteral("list")).has_value());
}

TEST_F(PropertyListFiles, DictionarySaveNeedsAnExistingFolder)
{
    const QJsonObject dict{{QStringLiteral("k"), QStringLiteral("v")}};
    // Unlike saveArray, saveDictionary does not create its folder. documentDirectoryPathWithName
    // does create it, as the save that then succeeds shows.
    EXPECT_FALSE(BLFileManager::saveDictionary(dict, QStringLiteral("d"), QStringLiteral("nofolder")));
    ASSERT_FALSE(BLFileManager::documentDirectoryPathWithName(QStringLiteral("folder")).isEmpty());
    EXPECT_TRUE(BLFileManager::saveDictionary(dict, QStringLiteral("d"), QStringLiteral("folder")));
    EXPECT_EQ(BLFileManager::loadDictionaryFromFile(QStringLiteral("d"), QStringLiteral("folder")), dict);
}

TEST_F(PropertyListFiles, AsyncLoadOfMissingFileAnswersOnTheFileQueue)
{
    std::promise<std::tuple<bool, bool, QString>> answered;
    // The return value tells whether the file existed when the call was made. The callback still
    // runs for a missing file, with no array and false.
    const bool existed = BLFileManager::asyncLoadArrayFromPath(
        QStringLiteral("discovery"), QStringLiteral("discovery"),
        [&answered](std::optional<QJsonArray> array, bool existedFlag) {
            answered.set_value({array.has_value(), existedFlag, platform::SerialQueue::currentLabel()});
        });
    EXPECT_FALSE(existed);
    auto future = answered.get_future();
    ASSERT_EQ(future.wait_for(kGuard), std::future_status::ready);
    const auto [hasArray, existedFlag, label] = future.get();
    EXPECT_FALSE(hasArray);
    EXPECT_FALSE(existedFlag);
    // The callback ran on the file queue, the same queue that defaultQueue hands out.
    EXPECT_EQ(label, QStringLiteral("com.bemo.live.NSFileManagerBL"));
    EXPECT_EQ(BLFileManager::defaultQueue().label(), QStringLiteral("com.bemo.live.NSFileManagerBL"));
}

TEST_F(PropertyListFiles, AsyncSavesAndLoadsRunInOrderOnTheFileQueue)
{
    // Callbacks run on the file queue's thread, so the mutex guards steps and labels.
    std::mutex mutex;
    std::vector<std::string> steps;
    QStringList labels;
    std::promise<void> done;
    auto note = [&](const std::string& step) {
        std::lock_guard lock(mutex);
        steps.push_back(step);
        labels.append(platform::SerialQueue::currentLabel());
    };
    const QJsonArray second{1, 2, 3};
    // Two saves of different arrays to one file, then a load that must see the second array. This
    // holds only if the queue runs tasks in submission order, each finishing before the next
    // starts.
    BLFileManager::asyncSaveArray(feed, QStringLiteral("discovery"), QStringLiteral("discovery"),
                                  [&](bool ok) { note(ok ? "save1" : "save1-failed"); });
    BLFileManager::asyncSaveArray(second, QStringLiteral("discovery"), QStringLiteral("discovery"),
                                  [&](bool ok) { note(ok ? "save2" : "save2-failed"); });
    BLFileManager::asyncLoadArrayFromPath(QStringLiteral("discovery"), QStringLiteral("discovery"),
                                          [&](std::optional<QJsonArray> array, bool) {
                                              note(array == second ? "load-second" : "load-other");
                                          });
    // The dictionary goes into the folder the array saves already created, which the dictionary
    // save needs.
    BLFileManager::asyncSaveDictionary(QJsonObject{{QStringLiteral("a"), 1}}, QStringLiteral("discovery"),
                                       QStringLiteral("dict"), [&](bool ok) { note(ok ? "save3" : "save3-failed"); });
    BLFileManager::asyncLoadDictionaryFromPath(QStringLiteral("discovery"), QStringLiteral("dict"),
                                               [&](std::optional<QJsonObject> dict, bool) {
                                                   note(dict ? "load-dict" : "load-dict-missing");
                                                   // Only the last callback releases the waiting test;
                                                   // since the queue is serial, every earlier callback
                                                   // has run by then.
                                                   done.set_value();
                                               });
    ASSERT_EQ(done.get_future().wait_for(kGuard), std::future_status::ready);
    // Taking the lock again orders these reads after the writes made on the queue thread.
    std::lock_guard lock(mutex);
    EXPECT_EQ(steps, (std::vector<std::string>{"save1", "save2", "load-second", "save3", "load-dict"}));
    for (const QString& label : labels)
        EXPECT_EQ(label, QStringLiteral("com.bemo.live.NSFileManagerBL"));
}

TEST_F(PropertyListFiles, AsyncLoadReportsThatTheFileExisted)
{
    ASSERT_TRUE(BLFileManager::saveArray(feed, QStringLiteral("f"), QStringLiteral("d")));
    std::promise<std::pair<std::optional<QJsonArray>, bool>> answered;
    // For an existing file the call returns true, and the callback gets the contents with existed
    // set.
    EXPECT_TRUE(BLFileManager::asyncLoadArrayFromPath(QStringLiteral("d"), QStringLiteral("f"),
                                                      [&](std::optional<QJsonArray> array, bool existed) {
                                                          answered.set_value({array, existed});
                                                      }));
    auto future = answered.get_future();
    ASSERT_EQ(future.wait_for(kGuard), std::future_status::ready);
    const auto [array, existed] = future.get();
    EXPECT_EQ(array, feed);
    EXPECT_TRUE(existed);
}

TEST_F(PropertyListFiles, RemoveReportsWhetherTheFileIsGone)
{
    ASSERT_TRUE(BLFileManager::saveFile(QStringLiteral("raw"), QByteArray("data"), false));
    EXPECT_TRUE(BLFileManager::removeFile(QStringLiteral("raw")));
    EXPECT_FALSE(QFileInfo::exists(documents(QStringLiteral("raw"))));
    // Removal reports whether the file is gone, so a name that never existed also succeeds.
    EXPECT_TRUE(BLFileManager::removeFile(QStringLiteral("never-there")));
    // A folder of that name cannot be removed as a file: the failure shows.
    ASSERT_TRUE(QDir(documents()).mkdir(QStringLiteral("busy")));
    EXPECT_FALSE(BLFileManager::removeFile(QStringLiteral("busy")));
    // An empty name fails.
    EXPECT_FALSE(BLFileManager::removeFile(QString()));
}

TEST_F(PropertyListFiles, RawFileReplacesAndCanBeKeptOutOfBackups)
{
    ASSERT_TRUE(BLFileManager::saveFile(QStringLiteral("raw"), QByteArray("old contents"), false));
    // The second save replaces the longer earlier contents entirely; no old tail is left behind.
    ASSERT_TRUE(BLFileManager::saveFile(QStringLiteral("raw"), QByteArray("new"), true));
    QFile file(documents(QStringLiteral("raw")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new"));
    // Empty data is refused.
    EXPECT_FALSE(BLFileManager::saveFile(QStringLiteral("nodata"), QByteArray(), false));

    // Where the file system takes user attributes, the byte 1 is set.
    const QByteArray path = QFile::encodeName(documents(QStringLiteral("raw")));
    char value = 0;
    // The attribute is read before addSkipBackupAttributeToItemAtURL runs, so size and value show
    // what the second saveFile call, passed true, left on the file. The add call's result only
    // decides whether the checks apply.
    const ssize_t size = ::getxattr(path.constData(), BLFileManager::kSkipBackupAttribute, &value, 1);
    if (BLFileManager::addSkipBackupAttributeToItemAtURL(documents(QStringLiteral("raw")))) {
        EXPECT_EQ(size, 1);
        EXPECT_EQ(value, 1);
    }
    // A missing file or an empty path fails.
    EXPECT_FALSE(BLFileManager::addSkipBackupAttributeToItemAtURL(documents(QStringLiteral("missing"))));
    EXPECT_FALSE(BLFileManager::addSkipBackupAttributeToItemAtURL(QString()));
}

TEST_F(PropertyListFiles, PathsLiveInTheProfileFolder)
{
    // documentsPath and cachesPath follow the profile folder that ScopedProfile set.
    EXPECT_TRUE(BLFileManager::documentsPath().startsWith(profile.path()));
    EXPECT_TRUE(BLFileManager::cachesPath().startsWith(profile.path()));
    // cacheDirectoryPathWithName creates the named folder, not just its path.
    const QString images = BLFileManager::cacheDirectoryPathWithName(QStringLiteral("images"));
    EXPECT_TRUE(QFileInfo(images).isDir());
    // createPathIfNecessary makes every missing level, here three. It fails for an empty path.
    EXPECT_TRUE(BLFileManager::createPathIfNecessary(profile.path() + QStringLiteral("/x/y/z")));
    EXPECT_TRUE(BLFileManager::fileExistsAtAbsolutePath(profile.path() + QStringLiteral("/x/y/z")));
    EXPECT_FALSE(BLFileManager::createPathIfNecessary(QString()));
}

} // namespace
