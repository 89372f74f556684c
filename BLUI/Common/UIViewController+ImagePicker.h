#pragma once
// Any screen asks the user for a picture: a bottom sheet with "选取相册照片"
// (the photo album) and "拍一张新的" (the camera), then the platform's image
// picker, presented by the screen; the picked image (the edited one when
// editing is allowed) comes back through the callback after the picker
// has gone; a cancel calls nothing. Without a camera, or with camera access
// denied, a notice says so instead. The callback and the editing flag stay
// attached to the screen until the next request replaces them.
#include <QImage>

#include <functional>

class QObject;

namespace platform {
class ViewController;
}

namespace BLImagePicker {

using Callback = std::function<void(const QImage& image)>;

constexpr const char* kAlbumTitle = "选取相册照片";
constexpr const char* kCameraTitle = "拍一张新的";
constexpr const char* kNoticeTitle = "提示";
constexpr const char* kNoCameraMessage = "该设备不支持拍照";
constexpr const char* kCameraDeniedMessage = "请在iPhone的'设置-隐私-相机'选项中，允许访问你的相机";
constexpr const char* kConfirmTitle = "确定";

void showImagePickerActionSheetWithCallback(platform::ViewController* controller, Callback callback);
void showImagePickerActionSheetWithAllowsEditing(platform::ViewController* controller, bool allowsEditing,
                                                 Callback callback);
// 0 the album, 1 the camera, anything else nothing.
void selectActionSheetIndex(platform::ViewController* controller, int index, bool allowsEditing);

// What is attached to the screen (null before the first request).
QObject* attachedPicker(const platform::ViewController* controller);
bool isAllowEditing(const platform::ViewController* controller);

} // namespace BLImagePicker
