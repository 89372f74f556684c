/*
 * Checks the on-disk stores tied to the profile folder. UserDefaults keeps typed JSON values in a
 * file, Keychain keeps byte blobs in a file of its own, and Profile picks the folder from
 * command-line arguments. ProfileFixture points Profile at a fresh temporary folder before each
 * test and restores the previous folder afterwards.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <thread>

#include "platform/Keychain.h"
#include "platform/Profile.h"
#include "platform/UserDefaults.h"

namespace {

class ProfileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old folder is saved before switching so TearDown can put it back for later tests in
        // the same process.
        m_old = platform::Profile::directory();
        platform::Profile::setDirectory(m_dir.path());
    }
    void TearDown() override { platform::Profile::setDirectory(m_old); }
    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString m_old;
};

using UserDefaultsTest = ProfileFixture;
using KeychainTest = ProfileFixture;

} // namespace

TEST_F(UserDefaultsTest, ValuesKeepTheirTypesAcrossAReload)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setValue("flag", true);
    // 2^53 + 1 cannot be held by a double, so it comes back exact only if stored as a 64-bit
    // integer.
    defaults.setValue("big", QJsonValue(qint64(9007199254740993)));
    defaults.setValue("user", QJsonObject{{"id", 7}, {"nickname", "小明"}});
    defaults.setValue("list", QJsonArray{1, "a"});

    // A second UserDefaults built on the same path reads the file, so each check covers a value
    // that went through writing and parsing, with its type.
    platform::UserDefaults reread(defaults.filePath());
    EXPECT_TRUE(reread.value("flag").isBool());
    EXPECT_EQ(reread.value("big").toInteger(), qint64(9007199254740993));
    EXPECT_EQ(reread.value("user").toObject().value("nickname").toString(), "小明");
    EXPECT_TRUE(reread.value("list").isArray());
    // An absent key reads as undefined, not as null.
    EXPECT_TRUE(reread.value("missing").isUndefined());

    defaults.remove("flag");
    // remove must also reach the file, so a fresh reader no longer sees the key.
    EXPECT_FALSE(platform::UserDefaults(defaults.filePath()).contains("flag"));
}

TEST_F(UserDefaultsTest, FileIsPrivateAndCorruptFileReadsEmpty)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setValue("kKeyForUserInfoAccessToken", "secret");
    // 0x0077 masks every group and other permission bit, and all of them must be clear.
    EXPECT_EQ(QFile::permissions(defaults.filePath()) & 0x0077, 0);
    // The exact set is read and write for the owner and Qt's matching current-user bits, with no
    // execute bit.
    EXPECT_EQ(QFile::permissions(defaults.filePath()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // The file is overwritten with text that is not JSON, and a new reader must start empty
    // instead of failing.
    QFile file(defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    EXPECT_TRUE(platform::UserDefaults(defaults.filePath()).snapshot().isEmpty());
}

// Four threads write 25 distinct keys each through one instance. 100 keys in a fresh reader means
// no thread's write dropped another thread's keys from the file.
TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing)
{
    auto& defaults = platform::UserDefaults::standard();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                defaults.setValue(QString("k%1_%2").arg(t).arg(i), i);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(platform::UserDefaults(defaults.filePath()).snapshot().size(), 100);
}

TEST_F(KeychainTest, SavesLoadsAndRemovesItemsInAPrivateFile)
{
    auto& keychain = platform::Keychain::shared();
    EXPECT_FALSE(keychain.load("app.allinfo").has_value());
    // The value starts with a zero byte and the length is given as 8, so the stored bytes must not
    // be cut at the first zero.
    ASSERT_TRUE(keychain.save("app.allinfo", QByteArray("\x00\x01secret", 8)));
    EXPECT_EQ(keychain.load("app.allinfo").value(), QByteArray("\x00\x01secret", 8));
    EXPECT_EQ(QFile::permissions(keychain.filePath()) & 0x0077, 0);
    // Secrets go to a file of their own, not into the defaults file.
    EXPECT_NE(keychain.filePath(), platform::UserDefaults::standard().filePath());
    EXPECT_TRUE(keychain.remove("app.allinfo"));
    EXPECT_FALSE(keychain.load("app.allinfo").has_value());
}

TEST(Profile, ArgumentsChooseTheFolder)
{
    const QString old = platform::Profile::directory();
    QTemporaryDir dir;
    // Both the separate-argument form and the --profile= form set the folder, and Documents sits
    // directly under the chosen folder.
    platform::Profile::applyArguments({"bemolive", "--profile", dir.path() + "/host"});
    EXPECT_EQ(platform::Profile::directory(), dir.path() + "/host");
    EXPECT_EQ(platform::Profile::documentsPath(), dir.path() + "/host/Documents");
    platform::Profile::applyArguments({"bemolive", "--profile=" + dir.path() + "/listener"});
    EXPECT_EQ(platform::Profile::directory(), dir.path() + "/listener");
    // Profile state is process-wide, so the previous folder is restored for later tests.
    platform::Profile::setDirectory(old);
}
