#pragma once

// C++
#include <optional>

// Qt
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRect>
#include <QString>

// Local
#include "joinoptions.h"

namespace tessaline {

class StopToken;
struct MeasuredInput;

// The shortest band that counts as an overlap. Unrelated screenshots of text share bands of a few
// rows by chance (the blank line gaps at the end of one and the start of the next); a band must
// also hold a row that is not flat, which blank margins never do.
inline constexpr int kMinOverlapRows = 24;

// What joining two neighbouring pictures leaves out at their seam, in rows along the join (columns
// side by side): a band both end with (a fixed footer, kept under the second), a band both start
// with (a fixed header, kept above the first), and the band at the end of the first picture's
// rest that the second's rest starts with.
struct SeamTrim
{
    int footer = 0;
    int header = 0;
    // 0 when no convincing overlap was found: the pair is joined as it is.
    int overlap = 0;

    bool trimmed() const { return overlap > 0; }
    bool operator==(const SeamTrim&) const = default;
};

// The seams already found, by the pair of files as they are on disk, so that a preview whose
// options change decodes nothing again. Safe to use from several threads.
class SeamCache
{
public:
    std::optional<SeamTrim> find(const QString& pair) const;
    void keep(const QString& pair, SeamTrim seam);

private:
    mutable QMutex m_mutex;
    QHash<QString, SeamTrim> m_seams;
};

struct OverlapTrims
{
    // One for each neighbouring pair, in list order.
    QList<SeamTrim> seams;
    // The part of each upright picture the join keeps; none for the whole picture.
    QList<std::optional<QRect>> crops;
};

// Finds the overlap of every neighbouring pair of measured pictures along the orientation: the
// largest band at the end of one that the start of the next repeats, exactly for lossless pictures
// and within a small tolerance for lossy ones (JPEG, WebP). Decodes each picture once, on threads
// of its own, through the file the caller opened (see MeasuredInput::source) and within the bounds
// of every decode in this process. A picture that cannot be decoded, or pictures of different
// widths across the join, leave their seams untrimmed.
// What a seam between the pictures at firstPath and secondPath left out, in words: "a.png, b.png:
// 412 rows taken once (header 64, footer 0)", or that they are joined as they are.
QString SeamText(const SeamTrim& seam, const QString& firstPath, const QString& secondPath);

// The lines "Done." adds for the pairs of the listed paths joined as they are, after a blank line;
// "" when every seam was trimmed.
QString UntrimmedPairsNote(const QList<SeamTrim>& seams, const QStringList& paths);

OverlapTrims FindOverlaps(const QList<MeasuredInput>& inputs, Orientation orientation, const StopToken* stop,
                          SeamCache* cache = nullptr);

} // namespace tessaline
