/*
 * Ties each record field to its JSON key for the shared model mapper, and builds a fresh picture
 * content for the record.
 */
#include "BLBusiness/Models/BLRecord.h"

std::span<const BLModelField<BLRecord>> BLRecord::keyTable()
{
    static const BLModelField<BLRecord> table[] = {
        blField<&BLRecord::m_liveRealStartTime>("liveRealStartTime"),
        blField<&BLRecord::m_intervalTime>("relativeTime"),
        blField<&BLRecord::m_roomID>("roomId"),
        blField<&BLRecord::m_anthorUID>("ownerUid"),
        blField<&BLRecord::m_type>("bizType"),
        blField<&BLRecord::m_content>("content"),
    };
    return table;
}

void BLRecord::setContentData(const QString& pictureURL)
{
    BLReordContent content;
    content.setPictureURL(pictureURL);
    // Replaces the whole content, so any question held by an earlier content is dropped.
    m_content = content;
}
