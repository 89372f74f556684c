/*
 * Keeps a hash by name and a set of (writtenMs, name) pairs in step, with a running byte total;
 * put() and erase() update all three together.
 */
#include "platform/ImageDiskAccount.h"

namespace platform {

void ImageDiskAccount::put(const File& file)
{
    // Erasing first stops a rewritten name from leaving a stale age entry or having its bytes
    // counted twice.
    erase(file.name);
    m_files.insert(file.name, Counted{file.bytes, file.writtenMs});
    m_oldestFirst.emplace(file.writtenMs, file.name);
    m_bytes += file.bytes;
}

void ImageDiskAccount::erase(const QString& name)
{
    const auto found = m_files.constFind(name);
    if (found == m_files.constEnd())
        return;
    m_oldestFirst.erase({found->writtenMs, name});
    m_bytes -= found->bytes;
    m_files.erase(found);
}

void ImageDiskAccount::clear()
{
    m_files.clear();
    m_oldestFirst.clear();
    m_bytes = 0;
}

std::optional<ImageDiskAccount::File> ImageDiskAccount::oldest() const
{
    if (m_oldestFirst.empty())
        return std::nullopt;
    // The set orders by writtenMs, then by name, so ties go to the smaller name.
    const auto& [writtenMs, name] = *m_oldestFirst.begin();
    return File{name, m_files.value(name).bytes, writtenMs};
}

} // namespace platform
