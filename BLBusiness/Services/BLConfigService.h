#pragma once
// The configuration request at login; the application reads the picture
// base address from the result and keeps it under kPicturePathKey.
#include <QString>

#include <functional>

#include "BLBusiness/API/BLAnswer.h"
#include "BLBusiness/API/BLAPIResult.h"
#include "BLBusiness/Models/BLReordContent.h"

class BLConfigService {
public:
    static constexpr const char* kPicturePathKey = BLReordContent::kPicturePathKey;

    // The value: the answer's body as it came, on the main thread.
    static QString getConfigWithCallback(BLAnswerCallback<QJsonValue> callback);
};
