#pragma once

// C++
#include <array>
#include <vector>

// Qt
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Local
#include "join/jpegblocks.h"

namespace tessaline {

// How a test JPEG stores its colours.
enum class Sampling { Yuv420, Yuv422, Yuv444, Gray };

// Writes a JPEG with cjpeg: a pattern of its own for each seed, at the sampling, baseline or
// progressive. Fails the running test when it cannot.
QString MakeSampledJpeg(const QString& path, QSize size, Sampling sampling, bool progressive, int seed, int quality = 85);

// One component's quantised blocks, row by row, and its quantisation table.
struct ComponentBlocks
{
    QSize blocks;
    std::vector<std::array<JCOEF, DCTSIZE2>> data;
    std::array<quint16, DCTSIZE2> quantTable{};

    const std::array<JCOEF, DCTSIZE2>& at(int x, int y) const { return data[size_t(y) * size_t(blocks.width()) + size_t(x)]; }
};
// Every component of the JPEG at path, read by libjpeg; empty when it cannot be read.
std::vector<ComponentBlocks> ReadBlocksOf(const QString& path);

// The JPEG at path decoded by djpeg without smoothing across blocks, whole or only crop.
QImage DecodeWithDjpeg(const QString& path, QRect crop = QRect());

} // namespace tessaline
