#include "platform/ui/IndexPath.h"

#include <algorithm>

namespace platform {

IndexPath indexPathAfterInserting(IndexPath path, QList<IndexPath> inserted)
{
    // In ascending order each inserted row at or above the path pushes it
    // down by one, including a row that lands where an earlier one pushed it.
    std::sort(inserted.begin(), inserted.end());
    for (const IndexPath& row : std::as_const(inserted)) {
        if (row.section == path.section && row.row <= path.row)
            ++path.row;
    }
    return path;
}

std::optional<IndexPath> indexPathAfterDeleting(IndexPath path, const QList<IndexPath>& deleted)
{
    if (deleted.contains(path))
        return std::nullopt;
    const auto above = std::count_if(deleted.begin(), deleted.end(), [&](const IndexPath& row) {
        return row.section == path.section && row.row < path.row;
    });
    path.row -= int(above);
    return path;
}

} // namespace platform
