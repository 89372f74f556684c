// Uploaded pictures as a client may send them: the stand-in service's
// picture check either answers a picture within its limits or refuses with
// its error; it never crashes, hangs or throws anything else, and what it
// keeps for an avatar is never larger than an avatar is stored.
#include "devserver/ApiError.h"
#include "devserver/PictureCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using devserver::PictureCheck;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const PictureCheck::Picture picture = PictureCheck::decode(input);
        if (picture.image.width() > PictureCheck::kMaxSide || picture.image.height() > PictureCheck::kMaxSide)
            __builtin_trap();
        const QImage avatar = QImage::fromData(PictureCheck::encode(picture, PictureCheck::kAvatarSide));
        if (avatar.width() > PictureCheck::kAvatarSide || avatar.height() > PictureCheck::kAvatarSide)
            __builtin_trap();
    } catch (const devserver::ApiError&) {
    }
    return 0;
}
