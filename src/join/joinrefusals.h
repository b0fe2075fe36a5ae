#pragma once

// C++
#include <optional>

// Qt
#include <QSize>
#include <QString>
#include <QStringList>

// Local
#include "joinplan.h"
#include "machinecapacity.h"
#include "profileconversion.h"

namespace tessaline {

// The reasons a join is refused before the tool runs, worded once for the job, the window and the
// command line. Each returns "" when there is nothing to refuse.

inline const QString kNoFilesAdded = QStringLiteral("No files added.");
inline const QString kFolderDoesNotExist = QStringLiteral("Folder does not exist. Please select another folder.");
inline const QString kCouldNotJoin = QStringLiteral("The pictures could not be joined. ");

// Entries that are no regular files: a named pipe, a device or /proc/kmsg can block for good when
// read. The list as it stands, or the inputs as the job opened them (see InputFile).
QString NonRegularEntriesRefusal(const QStringList& files);
QString NonRegularEntriesRefusal(const QList<MeasuredInput>& inputs);
// Listed files that cannot be found, now or when the job opened them.
QString MissingFilesRefusal(const QStringList& paths);
QString MissingFilesRefusal(const QList<MeasuredInput>& inputs);
// Every "joined" name that the output folder's file system allows is taken.
QString NoFreeNameRefusal(const QString& folder);
// Listed files that no picture reader knows: notes, thumbnail caches and sidecar files beside the
// photos of a dropped folder, which the tool would refuse in words of its own, naming no file.
QString NotPicturesRefusal(const QList<MeasuredInput>& inputs);
// JPEGs shorter than the least their Huffman-coded blocks take: a header of a few hundred bytes
// claiming gigapixels, which the tool would fill in at the memory and time of the whole size.
QString MissingDataRefusal(const QList<MeasuredInput>& inputs);
// A file written again since it was measured, found by the size its header tells now.
QString ChangedSizeRefusal(const MeasuredInput& input, QSize now);
// A joined picture larger than its format allows.
QString SizeRefusal(QSize joined, OutputFormat format = OutputFormat::Jpeg);
// An exact output name whose extension names another format than the one chosen, or none that
// the join writes.
QString OutputNameRefusal(const QString& outputPath, OutputFormat format);
// A size limit set for a lossless format, whose bytes follow the pictures and no quality.
QString LosslessLimitRefusal(const JoinOptions& options);
// A plan that passes its longest side even at the smallest scale: caption bands keep their height,
// so the pictures cannot make room for them.
QString MaxSideRefusal(const JoinPlan& plan);
// A joined picture cut into more pages than are written at once, or a page larger than its format
// allows; without pages, a joined picture larger than its format allows.
QString PagesRefusal(const JoinPlan& plan);
// The page length that would let a joined picture too long for its format be written as pages:
// none when it is cut into pages already, fits, or is too large across its length.
std::optional<int> SplitLengthOffered(const JoinPlan& plan);
// A joined picture whose pixels fit neither in the memory the tool can have nor in the free space of
// the job's temporary folder (less the copies the conversions put there), where the tool puts what
// does not fit; or profile conversions that need more memory than there is.
QString MemoryRefusal(QSize joined, const MachineCapacity& capacity, const QString& folder,
                      const ConversionCost& conversions = {});
// Why a lossless plan cannot be joined losslessly in the memory there is, in a few words; empty
// when its blocks fit.
QString LosslessMemoryRefusal(const JoinPlan& plan, qint64 memoryBytes);
// What a measured plan is refused for, in the order the job checks: entries that are no regular
// files, no pictures, JPEGs too short for their size, too large for the format (or its pages) or the longest side, for
// memory and disk (for the image tool: a lossless plan has fitted in memory already), and within a
// size limit for the memory its encoding takes. Missing files are the caller's to report first.
QString PlanRefusal(const JoinPlan& plan, const MachineCapacity& capacity, const QString& temporaryFolder);
// A joined picture that takes more than the plan's size limit even at the lowest quality, which
// was written at smallestBytes: how small it can get, and a longest side that would fit.
QString SizeLimitRefusal(const JoinPlan& plan, qint64 smallestBytes);
// That longest side, in pixels: the bytes follow the pixels, so the sides follow their square root,
// with a tenth less for what that misses.
int FittingSide(const JoinPlan& plan, qint64 smallestBytes);
// An exact output name that is taken already: the join never replaces a file.
QString TakenOutputRefusal(const QString& outputPath);
// The same for the names of an exact name's pages.
QString TakenOutputRefusal(const QList<PlannedPage>& pages);

} // namespace tessaline
