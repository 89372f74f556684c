/*
 * Makes random four-character invite codes from an alphabet without look-alike characters, and
 * checks the shape of entered codes.
 */
#include "devserver/InviteCodes.h"

#include "devserver/ApiError.h"
#include "devserver/Clock.h"
#include "devserver/Database.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace devserver {

namespace {
// No 0/O or 1/I, which read alike on a phone screen.
constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// The cap counts tries across the whole grant, not per code, so collisions with existing codes use
// up tries that would otherwise make new ones.
constexpr int kMaxTries = 100;
} // namespace

void InviteCodes::grant(Database& db, qint64 owner, int count)
{
    db.transaction([&] {
        int made = 0;
        for (int tries = 0; made < count && tries < kMaxTries; ++tries) {
            QString code;
            // sizeof counts the trailing NUL, so subtracting 1 keeps the random index within the
            // 32 letters.
            for (int i = 0; i < 4; ++i)
                code.append(QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof kAlphabet) - 1)]));
            const qint64 now = nowMs();
            // An insert that hits an existing code is ignored and affects 0 rows, so only new
            // codes add to made.
            made += db.exec("INSERT OR IGNORE INTO invite_codes(code, owner_uid, create_ms, update_ms) VALUES(?, ?, ?, ?)",
                            {code, owner, now, now})
                        .rowsAffected;
        }
        if (made < count)
            throw ApiError(Code::Internal, QStringLiteral("邀请码生成失败"));
    });
}

bool InviteCodes::isWellFormed(const QString& code)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]{4}$"));
    return pattern.match(code).hasMatch();
}

} // namespace devserver
