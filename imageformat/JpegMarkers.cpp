#include "imageformat/JpegMarkers.h"

#include "imageformat/JpegSource.h"
#include "imageformat/PictureLimits.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace imageformat {

namespace {

// "ICC_PROFILE\0", then the piece's number and the count of pieces.
constexpr QByteArrayView kProfilePiece("ICC_PROFILE\0", 12);
constexpr qsizetype kProfilePieceHeader = kProfilePiece.size() + 2;

} // namespace

void JpegMarkers::read(j_decompress_ptr info)
{
    const int marker = info->unread_marker;
    char length[2];
    JpegSource::read(info, length, 2);
    // The length counts its own two bytes; a shorter one holds nothing, as
    // libjpeg reads it.
    const int dataLength = (uchar(length[0]) << 8 | uchar(length[1])) - 2;
    if (dataLength <= 0)
        return;
    m_data.resize(dataLength);
    JpegSource::read(info, m_data.data(), dataLength);
    if (isProfilePiece(marker))
        m_profileBytes += std::max<qsizetype>(0, m_data.size() - kProfilePieceHeader);
    if (isKept(marker))
        keep(info, marker);
}

bool JpegMarkers::profileTooLarge() const
{
    return m_profileBytes > PictureLimits::kMaxColourProfileBytes;
}

bool JpegMarkers::isProfilePiece(int marker) const
{
    return marker == JPEG_APP0 + 2 && m_data.startsWith(kProfilePiece);
}

bool JpegMarkers::isKept(int marker) const
{
    if (marker == JPEG_APP0 + 1)
        return !m_exifKept && m_data.startsWith(QByteArrayView("Exif\0\0", 6));
    return isProfilePiece(marker) && m_profilePieces < PictureLimits::kMaxJpegProfilePieces && !profileTooLarge();
}

// At the end of libjpeg's list, in its memory for the picture, as its own
// saving does: freed with the decode.
void JpegMarkers::keep(j_decompress_ptr info, int marker)
{
    const auto size = unsigned(m_data.size());
    auto* kept = static_cast<jpeg_saved_marker_ptr>(
        info->mem->alloc_large(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, sizeof(jpeg_marker_struct) + size));
    kept->next = nullptr;
    kept->marker = UINT8(marker);
    kept->original_length = size;
    kept->data_length = size;
    kept->data = reinterpret_cast<JOCTET*>(kept + 1);
    std::memcpy(kept->data, m_data.constData(), size);
    if (m_last)
        m_last->next = kept;
    else
        info->marker_list = kept;
    m_last = kept;
    if (marker == JPEG_APP0 + 1)
        m_exifKept = true;
    else
        ++m_profilePieces;
}

} // namespace imageformat
