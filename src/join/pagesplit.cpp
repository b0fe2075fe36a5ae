#include "pagesplit.h"

// C++
#include <algorithm>
#include <limits>

// Local
#include "common/paths.h"

namespace tessaline {

int PageCount(int length, const PageOptions& pages)
{
    if (length <= 0 || pages.value <= 0)
        return 1;
    switch (pages.by) {
    case PageSplit::None:
        break;
    case PageSplit::Length: {
        if (length <= pages.value)
            return 1;
        // Pages a tenth shorter than the bound at their even places: every cut can then move a
        // tenth of a page back from its place, whatever the cuts before it did.
        const qint64 evenMost = std::max(1, pages.value - pages.value / 10);
        return int((qint64(length) + evenMost - 1) / evenMost);
    }
    case PageSplit::Count:
        // A page holds one line at least.
        return std::min(pages.value, length);
    }
    return 1;
}

int MaxPageLength(const PageOptions& pages)
{
    return pages.by == PageSplit::Length ? pages.value : std::numeric_limits<int>::max();
}

namespace {
// The line in [lower, upper] with the least busyness, the nearest to even among equals.
qint64 QuietestLine(std::span<const std::uint64_t> busyness, qint64 even, qint64 lower, qint64 upper)
{
    qint64 best = std::clamp(even, lower, upper);
    if (busyness.empty())
        return best;
    const auto distance = [even](qint64 line) { return line > even ? line - even : even - line; };
    for (qint64 line = lower; line <= upper; ++line) {
        const std::uint64_t quiet = busyness[size_t(line)];
        const std::uint64_t bestQuiet = busyness[size_t(best)];
        if (quiet < bestQuiet || (quiet == bestQuiet && distance(line) < distance(best)))
            best = line;
    }
    return best;
}
}

QList<int> ChooseCuts(std::span<const std::uint64_t> busyness, int length, int pageCount, int maxPage)
{
    QList<int> cuts;
    const qint64 total = length;
    const qint64 count = pageCount;
    const qint64 tolerance = total / count / 10;
    qint64 previous = 0;
    for (qint64 page = 1; page < count; ++page) {
        const qint64 even = (2 * page * total + count) / (2 * count);
        // Every page keeps a line, and the pages still to come can keep within maxPage: with the
        // even pages within it, both hold wherever the earlier cuts went within their windows.
        const qint64 lower = std::max({even - tolerance, total - (count - page) * qint64(maxPage), previous + 1});
        const qint64 upper = std::min({even + tolerance, previous + qint64(maxPage), total - (count - page)});
        previous = QuietestLine(busyness, even, lower, std::max(lower, upper));
        cuts << int(previous);
    }
    return cuts;
}

QList<QRect> PageRects(QSize joined, Orientation orientation, const QList<int>& cuts)
{
    const bool stacked = orientation == Orientation::Vertical;
    const int length = stacked ? joined.height() : joined.width();
    QList<QRect> pages;
    int start = 0;
    for (int end : cuts + QList<int>{length}) {
        pages << (stacked ? QRect(0, start, joined.width(), end - start) : QRect(start, 0, end - start, joined.height()));
        start = end;
    }
    return pages;
}

QString PagePath(const QString& basePath, int number)
{
    const QString name = FileNameOf(basePath);
    const QString stem = StripExtension(name);
    return FolderOf(basePath) + stem + QLatin1Char('-') + QString::number(number) + name.mid(stem.size());
}

} // namespace tessaline
