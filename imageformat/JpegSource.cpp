/*
 * Hands libjpeg the in-memory picture one piece of at most kPieceBytes at a time. `install` points
 * libjpeg at the manager. `onFill` calls `beforePiece`, then passes on the next piece, or an
 * end-of-image marker once the bytes are used up. `onSkip` and `read` take from the same buffer
 * and refill it through `fill_input_buffer`, so every piece passes `beforePiece`.
 */
#include "imageformat/JpegSource.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace imageformat {

void JpegSource::install(j_decompress_ptr info)
{
    static_assert(std::is_standard_layout_v<JpegSource>, "libjpeg's pointer to the manager is one to the source");
    m_manager.init_source = onInit;
    m_manager.fill_input_buffer = onFill;
    m_manager.skip_input_data = onSkip;
    m_manager.resync_to_restart = jpeg_resync_to_restart;
    m_manager.term_source = onTerm;
    info->src = &m_manager;
}

JpegSource& JpegSource::of(j_decompress_ptr info)
{
    return *reinterpret_cast<JpegSource*>(info->src);
}

boolean JpegSource::onFill(j_decompress_ptr info)
{
    static const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};
    JpegSource& source = of(info);
    // This runs before every refill, the end-of-image marker's included, so a stop is still seen
    // after the bytes run out. Example: 150 000 bytes go as 65 536, 65 536 and 18 928, then the
    // marker.
    source.m_beforePiece(info);
    const qsizetype left = source.m_data->size() - source.m_handedOver;
    if (left <= 0) {
        source.m_manager.next_input_byte = kEndOfImage;
        source.m_manager.bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    const qsizetype piece = std::min(left, kPieceBytes);
    source.m_manager.next_input_byte = reinterpret_cast<const JOCTET*>(source.m_data->constData() + source.m_handedOver);
    source.m_manager.bytes_in_buffer = size_t(piece);
    source.m_handedOver += piece;
    return TRUE;
}

void JpegSource::onSkip(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& manager = *info->src;
    // A skip can span several pieces. Example: skipping 100 000 with 1 000 bytes buffered refills
    // 65 536, then another piece, then moves 33 464 into it.
    while (count > long(manager.bytes_in_buffer)) {
        count -= long(manager.bytes_in_buffer);
        onFill(info);
    }
    if (count > 0) {
        manager.next_input_byte += count;
        manager.bytes_in_buffer -= size_t(count);
    }
}

void JpegSource::read(j_decompress_ptr info, char* out, qsizetype count)
{
    jpeg_source_mgr& manager = *info->src;
    while (count > 0) {
        if (manager.bytes_in_buffer == 0)
            manager.fill_input_buffer(info); // never suspends: the picture is in memory
        const qsizetype piece = std::min(count, qsizetype(manager.bytes_in_buffer));
        std::memcpy(out, manager.next_input_byte, size_t(piece));
        manager.next_input_byte += piece;
        manager.bytes_in_buffer -= size_t(piece);
        out += piece;
        count -= piece;
    }
}

} // namespace imageformat
