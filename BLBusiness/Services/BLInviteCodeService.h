#pragma once
// The signed-in host's own invite codes, and the check of an entered code
// that makes a listener a host.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/API/BLCoreService.h"
#include "BLBusiness/Models/BLInviteCode.h"

class BLInviteCodeService : public BLCoreService {
public:
    // The answer code of a check by a user who is a host already: the page
    // lets that user publish without marking anything.
    static constexpr qint64 kCodeAlreadyAnthor = 1025;

    using CodesCallback = BLAnswerCallback<QList<BLInviteCode>>;
    // The answer's code tells a user who is a host already (kCodeAlreadyAnthor).
    using CheckCallback = BLAnswerCallback<void>;

    explicit BLInviteCodeService(QObject* parent = nullptr)
        : BLCoreService(parent)
    {
    }

    QString fetchInviteCodeWithCallback(CodesCallback callback);
    QString checkInviteCode(const QString& inviteCode, CheckCallback callback);
};
