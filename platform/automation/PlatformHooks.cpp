/*
 * Registers the image picker hook and then the pasteboard, photo picker and store hooks.
 * "imagePicker" replaces ImagePickerController's chooser with a lambda that returns one fixed
 * image, or an empty optional for a cancel. The arguments are checked in this order: cancel, then
 * path, then color.
 */
#include "platform/automation/PlatformHooks.h"

#include "platform/automation/AutomationHooks.h"
#include "platform/automation/PasteboardHook.h"
#include "platform/automation/PhotoPickerHook.h"
#include "platform/automation/ProfileFile.h"
#include "platform/automation/StoreHooks.h"
#include "platform/ui/ImagePickerController.h"

#include <QColor>
#include <QImage>
#include <QImageReader>

namespace platform {

namespace {

constexpr int kDefaultSize = 240;
constexpr int kMaxSize = 4096;

QJsonObject pickColour(const QJsonObject& args)
{
    // An absent color reads as an empty string, which makes an invalid QColor and fails.
    const QColor colour(args.value(QStringLiteral("color")).toString());
    // toInt gives 240 when "size" is absent or not a whole number. The value must then lie between
    // 1 and 4096.
    const int size = args.value(QStringLiteral("size")).toInt(kDefaultSize);
    if (!colour.isValid())
        return AutomationHooks::failure(QStringLiteral("color is not a colour"));
    if (size < 1 || size > kMaxSize)
        return AutomationHooks::failure(QStringLiteral("size must lie between 1 and %1").arg(kMaxSize));
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    // The image is captured by value, so every later showing of the picker returns the same square
    // until the next call.
    ImagePickerController::setChooser([image](ImagePickerController::SourceType) { return std::optional(image); });
    return {};
}

QJsonObject pickFile(const QJsonObject& args)
{
    QString error;
    const std::optional<QString> path = ProfileFile::resolve(args.value(QStringLiteral("path")).toString(), &error);
    if (!path)
        return AutomationHooks::failure(error);
    QImageReader reader(*path);
    // The limit is in megabytes; a picture that would need more fails to read and is reported
    // below.
    reader.setAllocationLimit(256);
    const QImage image = reader.read();
    if (image.isNull())
        return AutomationHooks::failure(QStringLiteral("not a picture: %1").arg(reader.errorString()));
    ImagePickerController::setChooser([image](ImagePickerController::SourceType) { return std::optional(image); });
    return {};
}

QJsonObject imagePicker(const QJsonObject& args)
{
    if (args.value(QStringLiteral("cancel")).toBool()) {
        // The chooser answers an empty optional, which stands for a cancel.
        ImagePickerController::setChooser([](ImagePickerController::SourceType) { return std::optional<QImage>(); });
        return {};
    }
    if (args.contains(QStringLiteral("path")))
        return pickFile(args);
    if (args.contains(QStringLiteral("color")))
        return pickColour(args);
    return AutomationHooks::failure(QStringLiteral("give color, path or cancel"));
}

} // namespace

void PlatformHooks::install()
{
    AutomationHooks::add(QStringLiteral("imagePicker"), imagePicker);
    PasteboardHook::install();
    PhotoPickerHook::install();
    StoreHooks::install();
}

} // namespace platform
