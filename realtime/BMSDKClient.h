#pragma once
// The process-wide entry to the real-time room layer. It owns the IM manager,
// the audio-room manager and the audio context, and signs the user in to the
// two cloud services (messaging first, then the audio context) and out of
// them.
//
// The audio context is made at the first sign-in and kept; it is started
// after each successful messaging login and stopped at each sign-out. A
// sign-in as another user makes a new context, so the context always
// carries the identity of the user signed in.
//
// Operations are called on the main thread. The completions arrive on the
// thread on which the messaging or audio client answers, as do those of the
// two managers: a screen hands in its completion wrapped in
// platform::dispatch::mainGuarded(this, ...), which runs it on the main
// queue and only while the screen exists (the delegate calls of the managers
// arrive on the main thread already).
#include "realtime/BMIMManagerImp.h"
#include "realtime/BMMultiLiveManagerImp.h"
#include "realtime/BMRealtimeSettings.h"
#include "realtime/BMSDKFactories.h"

#include <functional>
#include <memory>
#include <mutex>

class BMSDKClient {
public:
    // The one client of the process, made on first use with the default
    // factories and the settings of the environment.
    static BMSDKClient& sharedClient();
    // The factories sharedClient() makes its client with; takes effect only
    // before the first sharedClient().
    static void setDefaultFactories(BMSDKFactories factories);

    explicit BMSDKClient(BMSDKFactories factories, BMRealtimeSettings settings = BMRealtimeSettings::fromEnvironment());
    ~BMSDKClient();

    BMSDKClient(const BMSDKClient&) = delete;
    BMSDKClient& operator=(const BMSDKClient&) = delete;

    // Made on first use when missing; nullptr while no messaging client
    // can be made.
    std::shared_ptr<BMIMManagerImp> imManager();
    std::shared_ptr<BMMultiLiveManagerImp> multiLiveManager();

    // The user id the messaging client is signed in with; a null string
    // when nobody is.
    QString getLoginUser();

    // Messaging login with the user id and the service signature, then the
    // audio context is started and handed to the audio-room manager. The
    // result is 0, the failing service's code, or a code of bmcode.
    void loginWithUid(const QString& uid, const QString& token, std::function<void(int code)> result);
    // Leaves an open room (and carries out an exit still waiting for its
    // delay), stops the audio context and signs out of the messaging
    // service; the result is the messaging service's sign-out code.
    void logout(std::function<void(int code)> result);

    std::shared_ptr<sdk::audio::AVContext> avContent() const;
    const BMRealtimeSettings& settings() const { return m_settings; }

    // Lets go of the managers and the audio context for good, ending the
    // threads of their clients. The application calls it before its Qt
    // application goes: a client thread takes its last work through the
    // event queues, which no longer run once that is gone. No messaging
    // client is made after it.
    void shutdown();

private:
    void realDoIMLogin(const QString& uid, const QString& token, std::function<void(int code)> result);
    sdk::audio::ContextConfig contextConfig(const QString& uid) const;
    void releaseAvContext();

    const BMSDKFactories m_factories;
    const BMRealtimeSettings m_settings;

    mutable std::mutex m_mutex;
    bool m_isShutDown = false;
    std::shared_ptr<sdk::audio::AVContext> m_avContent;
    std::shared_ptr<BMIMManagerImp> m_imManager;
    std::shared_ptr<BMMultiLiveManagerImp> m_liveManager;
};
