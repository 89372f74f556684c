#include "devserver/ServerOptions.h"

#include <gtest/gtest.h>

using devserver::ServerOptions;

// One row for parseListen: the input text, whether it must be accepted, and the address and port
// expected when it is. Refused rows leave address and port unused.
struct ListenCase {
    const char* text;
    bool accepted;
    const char* address;
    quint16 port;
};

class ServerOptionsListen : public ::testing::TestWithParam<ListenCase> {};

TEST_P(ServerOptionsListen, AcceptsLoopbackAddressesOnly)
{
    QHostAddress address;
    quint16 port = 1;
    QString error;
    const ListenCase& c = GetParam();
    // An ASSERT, so a row with the wrong verdict stops before its address and port are compared;
    // the streamed text names the failing row.
    ASSERT_EQ(ServerOptions::parseListen(c.text, &address, &port, &error), c.accepted) << c.text;
    if (c.accepted) {
        EXPECT_EQ(address, QHostAddress(QString::fromLatin1(c.address)));
        EXPECT_EQ(port, c.port);
    } else {
        // A refused row must also explain itself through error.
        EXPECT_FALSE(error.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerOptionsListen,
    ::testing::Values(ListenCase{"127.0.0.1:0", true, "127.0.0.1", 0}, ListenCase{"127.0.0.2:8080", true, "127.0.0.2", 8080},
                      ListenCase{"localhost:5", true, "127.0.0.1", 5}, ListenCase{"[::1]:7", true, "::1", 7},
                      ListenCase{"0.0.0.0:0", false, "", 0}, ListenCase{"192.168.1.2:0", false, "", 0},
                      ListenCase{"10.0.0.1:80", false, "", 0}, ListenCase{"[::]:0", false, "", 0},
                      ListenCase{"example.com:80", false, "", 0}, ListenCase{"127.0.0.1", false, "", 0},
                      ListenCase{"127.0.0.1:65536", false, "", 0}, ListenCase{"127.0.0.1:x", false, "", 0}));

TEST(ServerOptions, DefaultsToALoopbackEphemeralPortAndEmptySeed)
{
    QString error;
    const auto options = ServerOptions::parse({"devserver"}, &error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(options->port, 0);
    EXPECT_EQ(options->seed, ServerOptions::Seed::Empty);
    EXPECT_EQ(options->rtmpPort, 1935);
    EXPECT_FALSE(options->devControls);
    // smsCode is an optional and stays empty unless --sms-code is given.
    EXPECT_FALSE(options->smsCode);
    EXPECT_TRUE(options->signSecret.isEmpty()) << "the data folder's own secret";
    EXPECT_TRUE(options->storeSecret.isEmpty());
    EXPECT_EQ(options->maxPictureMemoryMib, 128);
}

// Each secret gets a distinct value (s1 to s5), so two flags read into swapped fields would fail.
TEST(ServerOptions, ReadsEverySetting)
{
    QString error;
    const auto options = ServerOptions::parse({"devserver", "--listen", "127.0.0.1:9000", "--data", "/tmp/x", "--seed",
                                               "demo", "--sms-code", "0042", "--dev-controls", "--rtmp-port", "19350",
                                               "--sign-secret", "s1", "--store-secret", "s2", "--pay-secret", "s3",
                                               "--pay-notify-secret", "s4", "--rtmp-secret", "s5", "--max-picture-memory", "32"},
                                              &error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->port, 9000);
    EXPECT_EQ(options->dataDir, "/tmp/x");
    EXPECT_EQ(options->seed, ServerOptions::Seed::Demo);
    // The code is kept as text, so its leading zeros survive in "0042".
    EXPECT_EQ(options->smsCode.value(), "0042");
    EXPECT_TRUE(options->devControls);
    EXPECT_EQ(options->rtmpPort, 19350);
    EXPECT_EQ(options->signSecret, "s1");
    EXPECT_EQ(options->storeSecret, "s2");
    EXPECT_EQ(options->paySecret, "s3");
    EXPECT_EQ(options->payNotifySecret, "s4");
    EXPECT_EQ(options->rtmpSecret, "s5");
    EXPECT_EQ(options->maxPictureMemoryMib, 32);
}

// The parameter is the argument list after the program name, which the test prepends.
class ServerOptionsRefused : public ::testing::TestWithParam<QStringList> {};

TEST_P(ServerOptionsRefused, NamesTheProblem)
{
    QString error;
    EXPECT_FALSE(ServerOptions::parse(QStringList{"devserver"} + GetParam(), &error)) << GetParam().join(' ').toStdString();
    EXPECT_FALSE(error.isEmpty());
}

// A listen port of 0 is accepted while an rtmp port of 0 is refused. An empty value is refused for
// the secret flags tried here, and so are a five-digit or non-digit SMS code, zero picture memory,
// an unknown flag and a stray positional argument.
INSTANTIATE_TEST_SUITE_P(CommandLines, ServerOptionsRefused,
                         ::testing::Values(QStringList{"--listen", "0.0.0.0:0"}, QStringList{"--seed", "full"},
                                           QStringList{"--sms-code", "12345"}, QStringList{"--sms-code", "12a4"},
                                           QStringList{"--rtmp-port", "0"}, QStringList{"--sign-secret", ""},
                                           QStringList{"--pay-notify-secret", ""}, QStringList{"--rtmp-secret", ""},
                                           QStringList{"--max-picture-memory", "0"}, QStringList{"--unknown"},
                                           QStringList{"stray"}));
