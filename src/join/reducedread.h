#pragma once

// Qt
#include <QSize>

namespace tessaline {

// How the image tool reads one JPEG picture of a reduced join. Reducing by a percentage gives each
// upright side its own rounded size; libjpeg can decode at 1/8, 1/4, 3/8 or 1/2 of the stored size
// straight from the compressed data, so the tool is told the smallest of those scales that still
// gives at least that size, and resizes from there to exactly that size.
struct ReducedRead
{
    // The picture's upright size once reduced; empty when a side would have no pixels left.
    QSize size;
    // The JPEG size hint, in the picture's stored orientation; empty to decode the whole picture.
    QSize decodeHint;
    // The decoded picture is larger than the reduced size but less than twice it, where averaging
    // the pixels each new pixel covers comes as close to the full-size result as the tool's default
    // filter, at a fraction of its work.
    bool averagingSuffices = false;
};

// Every side of a join made numerator/denominator of its length, at most 1: a percentage over
// 100, or a longest side over the length of the join's longest side.
struct Reduction
{
    qint64 numerator = 100;
    qint64 denominator = 100;
};

// storedSize is the pixel size in the file; turned is true when viewers show it turned a quarter.
ReducedRead PlanReducedRead(QSize storedSize, bool turned, int percent);
// The same for a picture made exactly uprightSize (upright, at most its own size) by other means
// than a percentage: matched to the other pictures' height, say.
ReducedRead PlanReducedReadTo(QSize storedSize, bool turned, QSize uprightSize);

// The length libjpeg decodes a side to at a scale of eighths/8: rounded up.
int ScaledSide(int side, int eighths);

// The length a side gets from the tool's "-resize percent%": rounded half up, as the tool does.
int ReducedSide(int side, int percent);
// The same for any reduction, in whole numbers so that no platform's floating point differs.
int ReducedSide(int side, Reduction reduction);

} // namespace tessaline
