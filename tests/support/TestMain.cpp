// Shared main of every test binary: the offscreen platform must be chosen
// before the QApplication exists, and the application lives on the stack so
// it is destroyed before the static objects of GoogleTest.
//
// The tests of one area share a program; each CTest test runs it on the
// tests of its own files only: --only-from=tests/a/FooTest.cpp,tests/a/BarTest.cpp
// (paths under the source folder).
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kOnlyFromOption[] = "--only-from=";

// Takes --only-from out of the arguments; the files it names, or none.
QStringList takeOnlyFrom(int& argc, char** argv)
{
    QStringList files;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(kOnlyFromOption, 0) == 0)
            files += QString::fromStdString(argument.substr(sizeof kOnlyFromOption - 1)).split(',', Qt::SkipEmptyParts);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return files;
}

bool isFromOneOf(const char* testFile, const QStringList& files)
{
    // The compiler names a file as it found it: absolute, or relative to
    // the build folder.
    const QString path = QDir::cleanPath(QString::fromUtf8(testFile));
    for (const QString& file : files) {
        if (path == file || path.endsWith('/' + file))
            return true;
    }
    return false;
}

// A filter of the tests defined in the given files: a whole suite as
// "Suite.*", else its tests one by one.
std::string filterOfTestsFrom(const QStringList& files)
{
    std::string filter;
    const auto append = [&filter](const std::string& pattern) {
        if (!filter.empty())
            filter += ':';
        filter += pattern;
    };
    const ::testing::UnitTest& unitTest = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unitTest.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unitTest.GetTestSuite(s);
        std::vector<std::string> chosen;
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (isFromOneOf(test.file(), files))
                chosen.push_back(std::string(suite.name()) + '.' + test.name());
        }
        if (chosen.size() == static_cast<size_t>(suite.total_test_count())) {
            append(std::string(suite.name()) + ".*");
        } else {
            for (const std::string& name : chosen)
                append(name);
        }
    }
    return filter;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every test process gets its own profile folder unless one is given, so
    // user defaults and logs of one run never leak into another.
    QTemporaryDir profile;
    if (qEnvironmentVariableIsEmpty("BL_PROFILE_DIR"))
        qputenv("BL_PROFILE_DIR", profile.path().toUtf8());
    // A test that gives no service address talks to a closed loopback port,
    // never to the built-in one out on the network.
    if (qEnvironmentVariableIsEmpty("BL_API_ROOT"))
        qputenv("BL_API_ROOT", "http://127.0.0.1:1/api/");
    const QStringList onlyFrom = takeOnlyFrom(argc, argv);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!onlyFrom.isEmpty()) {
        if (GTEST_FLAG_GET(filter) != "*") {
            std::fprintf(stderr, "--only-from and --gtest_filter do not combine; give one of them\n");
            return 2;
        }
        const std::string filter = filterOfTestsFrom(onlyFrom);
        if (filter.empty()) {
            // A test list that lost its files must not pass by running nothing.
            std::fprintf(stderr, "no test is defined in %s\n", qPrintable(onlyFrom.join(", ")));
            return 2;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    const int result = RUN_ALL_TESTS();
    // The network managers the application owns (the HTTP client's, the
    // image downloader's) go while it still exists, as they do at the
    // client's quit: Qt never frees an exchange still on its network
    // thread when its manager goes with the application.
    const QObjectList children = app.children();
    for (QObject* child : children) {
        if (child->inherits("QNetworkAccessManager"))
            delete child;
    }
    return result;
}
