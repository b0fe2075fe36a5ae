#pragma once

// C++
#include <memory>

// Qt
#include <QHash>
#include <QMutex>
#include <QSize>
#include <QString>

// Local
#include "thumbnailcache.h"

class QThreadPool;

namespace tessaline {

class PictureBytes;
struct JoinPlan;
struct MeasuredInput;

// The samples each picture of the last estimate was measured by, kept while its file and its
// placed size stay the same: a preview built again for another option measures only what changed.
// Safe to use from many threads.
class PictureSamples
{
public:
    std::shared_ptr<const PictureBytes> of(const MeasuredInput& input, QSize placed);
    // Forgets every sample the last estimate did not use.
    void keepLastUsed();

private:
    struct Entry
    {
        FileStamp stamp;
        std::shared_ptr<const PictureBytes> sample;
        bool used = false;
    };

    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};

// What the joined file of a plan is estimated to take, and at what quality.
struct SizeEstimate
{
    qint64 bytes = 0;
    // The plan's quality; with a size limit, the highest up to it whose estimate fits (1 when none
    // does).
    int quality = 1;
};

// Estimates the joined file from the pictures' own compressed density at the quality written: bands
// spread over the joined picture are drawn as the plan lays it out (the background, each picture
// decoded at its placed size) and encoded as the tool's writer encodes, and their bytes are taken
// to the whole picture. Reads the files, on threads of the pool: call it off the window's thread.
SizeEstimate EstimateJoinedFile(const JoinPlan& plan, QThreadPool& threads);
// The same, measuring the pictures by the samples kept, which it keeps for the next.
SizeEstimate EstimateJoinedFile(const JoinPlan& plan, QThreadPool& threads, PictureSamples& samples);

} // namespace tessaline
