/*
 * Builds and inspects JPEGs for block-level tests. MakeSampledJpeg draws a seeded noise pattern,
 * saves it as PPM and has cjpeg encode it at a chosen chroma sampling and quality. ReadBlocksOf
 * reads each component's quantised DCT blocks and quantisation table back through JpegBlockReader.
 * DecodeWithDjpeg decodes a file with djpeg for pixel comparisons. Making a picture fails the
 * running test on error, while the two readers return an empty result.
 */
#include "blockpictures.h"

// POSIX
#include <fcntl.h>
#include <unistd.h>

// Qt
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace tessaline {

namespace {
QImage PatternOf(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    // The generator is seeded from the seed, so the same seed gives the same pixels; at seed 1, x
    // 10 and grain 5 the red channel is (40 + 40 + 5) % 256 = 85.
    QRandomGenerator noise(quint32(seed) + 1);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(noise.bounded(24));
            image.setPixel(x, y, qRgb((x * 4 + seed * 40 + grain) % 256, (y * 3 + grain) % 256, ((x + y) * 2 + seed * 90) % 256));
        }
    }
    return image;
}

QStringList SamplingArguments(Sampling sampling)
{
    switch (sampling) {
    case Sampling::Yuv420:
        // cjpeg's -sample sets the luma sampling factors: 2x2 halves chroma both ways (4:2:0),
        // while 1x1 keeps it whole.
        return {QStringLiteral("-sample"), QStringLiteral("2x2")};
    case Sampling::Yuv422:
        return {QStringLiteral("-sample"), QStringLiteral("2x1")};
    case Sampling::Yuv444:
        return {QStringLiteral("-sample"), QStringLiteral("1x1")};
    case Sampling::Gray:
        return {QStringLiteral("-grayscale")};
    }
    return {};
}
}

QString MakeSampledJpeg(const QString& path, QSize size, Sampling sampling, bool progressive, int seed, int quality)
{
    // The temporary folder and its PPM are removed when this function returns, after cjpeg has
    // finished with them.
    QTemporaryDir scratch;
    const QString pixels = scratch.filePath(QStringLiteral("pixels.ppm"));
    if (!PatternOf(size, seed).save(pixels, "PPM")) {
        QTest::qFail("cannot write the pattern", __FILE__, __LINE__);
        // The path is returned even when nothing was written, since qFail has already marked the
        // test failed.
        return path;
    }
    QStringList arguments = SamplingArguments(sampling);
    arguments << QStringLiteral("-quality") << QString::number(quality);
    if (progressive)
        arguments << QStringLiteral("-progressive");
    arguments << QStringLiteral("-outfile") << path << pixels;
    if (QProcess::execute(QStringLiteral("cjpeg"), arguments) != 0)
        QTest::qFail("cjpeg failed", __FILE__, __LINE__);
    return path;
}

std::vector<ComponentBlocks> ReadBlocksOf(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    std::vector<ComponentBlocks> components;
    {
        // Scoped so that the reader is destroyed before the descriptor it reads is closed below.
        JpegBlockReader reader(descriptor, nullptr, 1L << 30);
        if (descriptor < 0 || !reader.readHeader() || !reader.readBlocks()) {
            if (descriptor >= 0)
                ::close(descriptor);
            return {};
        }
        const jpeg_decompress_struct& info = reader.reader();
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            ComponentBlocks blocks;
            blocks.blocks = QSize(int(component.width_in_blocks), int(component.height_in_blocks));
            std::copy(std::begin(component.quant_table->quantval), std::end(component.quant_table->quantval),
                      blocks.quantTable.begin());
            for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
                // One block row is fetched per call, read-only. Blocks are appended row by row, so
                // ComponentBlocks::at finds block (x, y) at y * width + x.
                JBLOCKARRAY line = (*reader.object()->mem->access_virt_barray)(reader.object(), reader.blocks()[c], row, 1, FALSE);
                for (JDIMENSION x = 0; x < component.width_in_blocks; ++x) {
                    std::array<JCOEF, DCTSIZE2>& block = blocks.data.emplace_back();
                    std::copy(std::begin(line[0][x]), std::end(line[0][x]), block.begin());
                }
            }
            components.push_back(std::move(blocks));
        }
    }
    ::close(descriptor);
    return components;
}

QImage DecodeWithDjpeg(const QString& path, QRect crop)
{
    QStringList arguments{QStringLiteral("-nosmooth"), QStringLiteral("-ppm")};
    // An invalid crop, one with zero or negative size, decodes the whole picture; a 16x8 crop at
    // (32, 0) becomes "-crop 16x8+32+0".
    if (crop.isValid())
        arguments << QStringLiteral("-crop")
                  << QStringLiteral("%1x%2+%3+%4").arg(crop.width()).arg(crop.height()).arg(crop.x()).arg(crop.y());
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"), arguments << path);
    // Going past one minute or exiting with a non-zero code gives a null image.
    if (!djpeg.waitForFinished(60000) || djpeg.exitCode() != 0)
        return {};
    QImage image = QImage::fromData(djpeg.readAllStandardOutput(), "PPM");
    // djpeg decodes the cropped rows whole across; only the crop's columns are asked for.
    return crop.isValid() ? image.copy(QRect(0, 0, crop.width(), crop.height())) : image;
}

} // namespace tessaline
