#pragma once
// What the plain benchmark programs share: their "--name number" options and
// the percentiles of the figures they measure.
#include <QStringList>

#include <algorithm>
#include <vector>

namespace blbench {

// The number given as "--name N" on the command line, or the fallback.
inline int intOption(const QStringList& arguments, const QString& name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : fallback;
}

// The nearest-rank percentile p (0 to 100) of sorted values; 0 without any.
template <class T>
T percentile(const std::vector<T>& sorted, double p)
{
    if (sorted.empty())
        return T{};
    return sorted[std::min(sorted.size() - 1, std::size_t(p / 100.0 * double(sorted.size())))];
}

} // namespace blbench
