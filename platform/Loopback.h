#pragma once
// Whether a host names this machine's loopback: "localhost", 127.0.0.0/8 or
// ::1. Plain (unencrypted) links are allowed to such hosts only.
#include <QString>

namespace platform {

bool isLoopbackHost(const QString& host);

} // namespace platform
