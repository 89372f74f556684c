#pragma once
// Checks on the push address that comes with a room from the server.
#include <QString>

namespace PushAddress {

// Only rtmp:// and rtmps:// addresses with a host are published to.
bool isAcceptable(const QString& address);
// The address without its last path segment (the stream name, which may
// act as a publishing key), for logs.
QString redacted(const QString& address);

} // namespace PushAddress
