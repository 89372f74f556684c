#pragma once
// The networked IM client and audio contexts of one process, wired to one
// real-time service and sharing the messaging login's identity, ready to be
// handed to the real-time layer's factories.
#include "sdk/audio/AVContext.h"
#include "sdk/audio/devices/AudioDevice.h"
#include "sdk/im/IMClient.h"
#include "sdk/net/RealtimeServer.h"

#include <functional>
#include <memory>

namespace sdk::net {

struct NetworkedClients {
    std::shared_ptr<SessionCredentials> credentials;
    // Each call makes a new client.
    std::function<std::shared_ptr<im::IMClient>()> imClient;
    std::function<std::shared_ptr<audio::AVContext>(const audio::ContextConfig& config)> avContext;
};

// serverUrl: see realtimeServerUrl(); devices: null for silence in and
// nothing out (devices::devicesFromEnvironment() picks PulseAudio or a
// virtual device).
NetworkedClients makeNetworkedClients(const QUrl& serverUrl,
                                      std::shared_ptr<audio::devices::AudioDeviceFactory> devices);

} // namespace sdk::net
