#pragma once
// A position in a sectioned list (table rows, collection items), and how a
// position moves when rows are inserted or deleted around it.
#include <QHash>
#include <QList>

#include <optional>

namespace platform {

struct IndexPath {
    int section = 0;
    int row = 0;
    int item() const { return row; }
    auto operator<=>(const IndexPath&) const = default;
    bool operator==(const IndexPath&) const = default;
};

inline size_t qHash(const IndexPath& path, size_t seed = 0)
{
    return ::qHash(qint64(path.section) << 32 | quint32(path.row), seed);
}

// Where `path` ends up once rows are inserted at `inserted`, which name
// positions in the list after the insertion.
IndexPath indexPathAfterInserting(IndexPath path, QList<IndexPath> inserted);

// Where `path` ends up once the rows at `deleted` (positions in the list
// before the deletion) are gone; empty when `path` itself is deleted.
std::optional<IndexPath> indexPathAfterDeleting(IndexPath path, const QList<IndexPath>& deleted);

} // namespace platform
