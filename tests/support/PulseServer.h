#pragma once
// A PulseAudio server of the test binary's own, with a null sink and a null
// source, so that Qt Multimedia has devices on a machine without a sound
// card. Register it once per binary, before any test touches Qt Multimedia:
//
//     [[maybe_unused]] auto* const g_pulse = ::testing::AddGlobalTestEnvironment(new bltest::PulseServer);
//     ...
//     if (!bltest::PulseServer::available())
//         GTEST_SKIP() << "pulseaudio is not installed";
//
// It points PULSE_SERVER at its socket and stops exactly the process it
// started.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace bltest {

class PulseServer : public ::testing::Environment {
public:
    static bool available() { return s_running; }

    void SetUp() override;
    void TearDown() override;

private:
    static inline bool s_running = false;
    QTemporaryDir m_folder;
    QProcess m_process;
};

} // namespace bltest
