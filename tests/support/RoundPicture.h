#pragma once
// What a round picture filled with pure red looks like in a grab of the
// window: how far the red reaches along the middle row and column, and
// how many pixels of its rim are blended with what lies behind it (an
// antialiased edge has many; a stair-stepped one none). For pages whose
// background behind the picture is light.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QWidget>

namespace bltest {

struct RoundPicture {
    // In points, relative to the area's top left.
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    int blendedRimPixels = 0;
};

inline RoundPicture measureRedRound(QWidget* window, const QRectF& area)
{
    const QImage shown = window->grab(area.toAlignedRect()).toImage();
    const double scale = shown.devicePixelRatio();
    const auto red = [&](int x, int y) {
        const QColor c = shown.pixelColor(x, y);
        return c.red() > 200 && c.green() < 128 && c.blue() < 128;
    };
    const auto blended = [&](int x, int y) {
        const QColor c = shown.pixelColor(x, y);
        return c.red() > 200 && c.green() >= 30 && c.green() <= 220 && std::abs(c.green() - c.blue()) < 30;
    };
    RoundPicture measured;
    const int midY = shown.height() / 2;
    const int midX = shown.width() / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < shown.width(); ++x) {
        if (red(x, midY)) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    measured.left = first / scale;
    measured.right = (last + 1) / scale;
    first = last = -1;
    for (int y = 0; y < shown.height(); ++y) {
        if (red(midX, y)) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    measured.top = first / scale;
    measured.bottom = (last + 1) / scale;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            measured.blendedRimPixels += blended(x, y);
    return measured;
}

} // namespace bltest
