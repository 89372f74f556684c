#pragma once
// The APP1 and APP2 markers of a JPEG a decode keeps in libjpeg's list of
// saved markers: the first EXIF block (for its orientation) and the pieces
// of the colour profile, no more of them than ICC can number
// (PictureLimits::kMaxJpegProfilePieces) and no more bytes than a decode
// keeps of a profile (PictureLimits::kMaxColourProfileBytes): the pieces
// of a larger one are read and dropped as they come, and the profile is
// left out. Every other is read and dropped.
//
// libjpeg's own saving keeps every marker of a kind, and walks its whole
// list each time it adds one: a few hundred kilobytes of empty markers
// held a decode for a minute. Kept here, the list grows by a handful and
// its end is known, so a decode costs time in step with its bytes however
// many markers they hold.
//
//     JpegMarkers markers;                 // outlives the header's read
//     jpeg_set_marker_processor(&info, JPEG_APP0 + 1, onMarker);
//     // where onMarker calls markers.read(info)
//     jpeg_read_header(&info, TRUE);
//     jpeg_read_icc_profile(&info, ...);   // from the pieces kept
//
// One decode's, on its thread.
#include <QByteArray>

#include <cstdio> // jpeglib.h needs FILE

#include <jpeglib.h>

namespace imageformat {

class JpegMarkers {
public:
    // Reads the APP1 or APP2 marker libjpeg has just met, from its length
    // on, and keeps it in libjpeg's list when it is one a decode reads.
    void read(j_decompress_ptr info);

    // Whether the colour profile's pieces came to more bytes than a decode
    // keeps: its pieces kept are no profile then.
    bool profileTooLarge() const;

private:
    bool isProfilePiece(int marker) const;
    bool isKept(int marker) const;
    void keep(j_decompress_ptr info, int marker);

    QByteArray m_data; // of the marker being read
    bool m_exifKept = false;
    int m_profilePieces = 0;
    qint64 m_profileBytes = 0; // of every piece met, their headers left out
    jpeg_saved_marker_ptr m_last = nullptr;
};

} // namespace imageformat
