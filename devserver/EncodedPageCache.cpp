/*
 * Serves encoded pages for a single current generation. find() misses for any other generation.
 * insert() drops every entry before storing when the generation differs or kMaxEntries entries are
 * already kept.
 */
#include "devserver/EncodedPageCache.h"

namespace devserver {

// Hashes all four Key fields, the same ones operator== compares, so equal keys always land in the
// same bucket.
size_t qHash(const EncodedPageCache::Key& key, size_t seed)
{
    return qHashMulti(seed, key.feed, key.viewer, key.pageNo, key.pageSize);
}

std::optional<QByteArray> EncodedPageCache::find(const Key& key, quint64 generation) const
{
    // A stale generation misses even when the entry exists; the entry stays until the next
    // insert() clears it.
    if (generation != m_generation)
        return std::nullopt;
    const auto it = m_pages.constFind(key);
    if (it == m_pages.constEnd())
        return std::nullopt;
    return *it;
}

void EncodedPageCache::insert(const Key& key, quint64 generation, QByteArray encoded)
{
    // A full cache is wiped rather than trimmed. With 4096 entries kept, the next insert leaves
    // exactly one.
    if (generation != m_generation || m_pages.size() >= kMaxEntries) {
        m_pages.clear();
        m_generation = generation;
    }
    m_pages.insert(key, std::move(encoded));
}

} // namespace devserver
