// Shared main of every test binary: the offscreen platform must be chosen
// before the QApplication exists, and the application lives on the stack so
// it is destroyed before the static objects of GoogleTest.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
