#pragma once
// Four-character invite codes: each host holds a few to hand out, and a code
// turns one listener into a host.
#include <QString>

namespace devserver {

class Database;

class InviteCodes {
public:
    static constexpr int kGrantedPerHost = 3;

    // Gives the user `count` new unused codes.
    static void grant(Database& db, qint64 owner, int count = kGrantedPerHost);
    static QString normalise(const QString& entered) { return entered.trimmed().toUpper(); }
    static bool isWellFormed(const QString& code);
};

} // namespace devserver
