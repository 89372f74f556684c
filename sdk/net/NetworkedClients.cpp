/*
 * Builds both client factories around one SessionCredentials. Every IM client and audio context
 * they make shares it: the IM client fills the identity that the audio contexts sign in with.
 */
#include "sdk/net/NetworkedClients.h"

#include "sdk/audio/net/NetAVContext.h"
#include "sdk/im/net/NetIMClient.h"

namespace sdk::net {

NetworkedClients makeNetworkedClients(const QUrl& serverUrl,
                                      std::shared_ptr<audio::devices::AudioDeviceFactory> devices)
{
    NetworkedClients clients;
    clients.credentials = std::make_shared<SessionCredentials>();
    // No retry scheduler is given, so each IM client runs its waits before signing in again on its
    // own thread.
    clients.imClient = [serverUrl, credentials = clients.credentials]() -> std::shared_ptr<im::IMClient> {
        return std::make_shared<im::NetIMClient>(im::NetIMSettings{serverUrl, credentials});
    };
    clients.avContext = [serverUrl, credentials = clients.credentials,
                         devices](const audio::ContextConfig& config) -> std::shared_ptr<audio::AVContext> {
        return std::make_shared<audio::NetAVContext>(config, audio::NetAVSettings{serverUrl, credentials, devices});
    };
    return clients;
}

} // namespace sdk::net
