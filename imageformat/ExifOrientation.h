#pragma once
// The orientation a photo's EXIF block names, and the stored pixels turned
// upright by it. A phone stores a portrait photo as the sensor saw it,
// sideways, and says in EXIF how to turn it; JPEG decoders leave that to
// their caller.
//
//     const int orientation = imageformat::ExifOrientation::read(app1.data(), app1.size());
//     const QPoint at = imageformat::ExifOrientation::shownAt(x, y, storedSize, orientation);
//
// Pure and thread-safe.
#include <QPoint>
#include <QSize>

#include <cstddef>

namespace imageformat {

class ExifOrientation {
public:
    // 1 to 8 as EXIF numbers them; 1 (as stored) for anything else.
    static constexpr int kAsStored = 1;

    // From an APP1 marker's data ("Exif\0\0" and a TIFF block); kAsStored
    // when it names none or is cut or broken.
    static int read(const unsigned char* data, std::size_t size);
    // Orientations 5 to 8 turn the picture a quarter: width and height swap.
    static bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }
    static QSize shown(const QSize& stored, int orientation)
    {
        return swapsSides(orientation) ? stored.transposed() : stored;
    }
    // Where the stored pixel (x, y) of a picture of `stored` pixels shows.
    static QPoint shownAt(int x, int y, const QSize& stored, int orientation)
    {
        const int right = stored.width() - 1 - x;
        const int bottom = stored.height() - 1 - y;
        switch (orientation) {
        case 2: return {right, y};
        case 3: return {right, bottom};
        case 4: return {x, bottom};
        case 5: return {y, x};
        case 6: return {bottom, x};
        case 7: return {bottom, right};
        case 8: return {y, right};
        default: return {x, y};
        }
    }
};

} // namespace imageformat
