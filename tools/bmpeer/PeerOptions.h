#pragma once
// What one bmpeer run is told on its command line: where the service is,
// whose account to sign in with, which room to host or listen in, what to
// say and play, where to record, and how long to stay.
#include <QString>
#include <QStringList>

#include <optional>

namespace bmpeer {

struct PeerOptions {
    enum class Role { Host, Listener };

    QString apiRoot;
    QString mobile;
    QString code;
    Role role = Role::Listener;
    qint64 roomId = 0;
    // A comment sent once the peer is in the room; empty: none.
    QString say;
    // The microphone: a sine of this frequency, or a WAV file; silence when
    // neither is given.
    std::optional<double> toneHz;
    QString wavPath;
    // The playout is written here as a WAV file; empty: nowhere.
    QString recordPath;
    // Host only: relay the room audio to the room's push address.
    bool relay = false;
    // Leave after this many seconds in the room; 0 stays until told to
    // leave ("leave" on standard input, SIGTERM or SIGINT).
    double seconds = 0;
    // The profile folder (session store, defaults); empty: a fresh
    // temporary one, so two peers never share a session.
    QString profileDir;
    bool verbose = false;

    bool isHost() const { return role == Role::Host; }

    // Null with the reason in *error when the arguments do not make a run;
    // *helpText is set instead when help was asked for.
    static std::optional<PeerOptions> parse(const QStringList& arguments, QString* error, QString* helpText = nullptr);
};

} // namespace bmpeer
