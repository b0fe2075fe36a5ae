#pragma once

// Qt
#include <QImage>
#include <QSize>

namespace tessaline {

class StopToken;
struct JpegBlockLayout;

// What one decode in this process may take: a picture's header is the file's own word, and a few
// hundred bytes can claim a picture of gigabytes or thousands of passes over it.
struct DecodeLimits
{
    // The decoder's working memory and the decoded pixels together.
    qint64 memoryBytes = 0;
    // Ends the decode where it is; none to run it to its end.
    const StopToken* stop = nullptr;
    // Decodes only this many rows from the top of the picture as stored, at the read size, and
    // leaves them as stored instead of turning them upright: a sample of the picture at a share of
    // a whole decode's cost. 0 for the whole picture.
    int storedTopRows = 0;
};

struct DecodedPicture
{
    enum class Status {
        Decoded,
        // No picture this process reads, or data it cannot make sense of.
        Unreadable,
        // A picture that would take more than the limits allow, or more scans than any encoder writes.
        OverBound,
        // The header tells another size than the one measured: the file was written since.
        SizeChanged,
        Stopped,
    };
    Status status = Status::Unreadable;
    // Upright as viewers show it, at the size asked for, in the colour space of its profile.
    QImage image;
    // The stored size its header tells; invalid when no header was read.
    QSize storedSize;
};

// Decodes the picture in the regular file open at descriptor, read with pread from its start, so
// that the descriptor is the one that was checked and never a name that may have been swapped
// since. measuredSize is its stored size as measured; readSize the stored-orientation size to
// deliver it at (invalid for the whole picture), read at the smallest JPEG scale that holds it
// and averaged the rest of the way. JPEGs are read by libjpeg with its memory and scans bounded;
// other pictures by Qt with its allocation limit set from the same bound.
DecodedPicture DecodePicture(int descriptor, QSize measuredSize, QSize readSize, const DecodeLimits& limits);

// The memory libjpeg and the decoded pixels take for a JPEG of this layout read at readSize
// (invalid for the whole picture): a progressive picture holds all its blocks at full size.
qint64 JpegDecodeBytes(const JpegBlockLayout& layout, QSize readSize);

} // namespace tessaline
