/*
 * Encodes 8-bit RGB rows to JPEG bytes through libjpeg, picks the colour sampling for a join, and
 * measures how many bytes a picture would encode to. EncodeJpeg sets up the error trap, hands the
 * compress object to Compress, which alone holds the setjmp, and then destroys the object only if
 * Compress got as far as creating it. It copies libjpeg's output buffer into a QByteArray.
 * EncodedBytes builds RgbRows over a converted copy of the image and calls EncodeJpeg within a
 * fixed memory limit.
 */
#include "jpegencode.h"

// C++
#include <cstdlib>

// Qt
#include <QImage>

// Local
#include "joinplan.h"
#include "libjpegcalls.h"

namespace tessaline {

namespace {
// What one encoding of a picture of the preview's samples may take; the rows come from the caller.
constexpr long kImageEncodeBytes = 256L << 20;

// Holds the setjmp libjpeg's errors and a stop jump back to, and no object with a destructor.
bool Compress(jpeg_compress_struct& writer, JpegTrap& trap, bool& created, const RgbRows& rgb, int quality,
              JpegSampling sampling, long maxMemory, unsigned char** data, unsigned long* size)
{
    // A libjpeg error or a stop longjmps back here with a nonzero value, so the encoding ends as a
    // failure wherever it was.
    if (setjmp(trap.jump))
        return false;
    jpeg_create_compress(&writer);
    // Set only after creation, so the caller never destroys an object that was never created.
    created = true;
    WatchObject(reinterpret_cast<j_common_ptr>(&writer), trap, maxMemory);
    jpeg_mem_dest(&writer, data, size);
    writer.image_width = JDIMENSION(rgb.width);
    writer.image_height = JDIMENSION(rgb.rows.size());
    writer.input_components = 3;
    writer.in_color_space = JCS_RGB;
    jpeg_set_defaults(&writer);
    jpeg_set_quality(&writer, quality, TRUE);
    // jpeg_set_defaults leaves the colour components at 1x1, so the luminance factors alone set
    // the ratio: {2,2} halves colour both ways.
    writer.comp_info[0].h_samp_factor = sampling.horizontal;
    writer.comp_info[0].v_samp_factor = sampling.vertical;
    writer.optimize_coding = TRUE;
    jpeg_start_compress(&writer, TRUE);
    while (writer.next_scanline < writer.image_height) {
        // libjpeg takes rows it does not change through pointers to changeable ones.
        auto row = const_cast<JSAMPROW>(rgb.rows[writer.next_scanline]);
        jpeg_write_scanlines(&writer, &row, 1);
    }
    jpeg_finish_compress(&writer);
    return true;
}
}

JpegSampling ToolSampling(const JoinPlan& plan, int quality)
{
    // A plain append keeps the first JPEG's luminance sampling, for example 2x1. Otherwise quality
    // 85 gives {2,2} and quality 95 gives {1,1}.
    if (!plan.arranged && !plan.inputs.isEmpty()) {
        const MeasuredInput& first = plan.inputs.first();
        if (first.jpeg && first.blockLayout && !first.blockLayout->components.empty())
            return {first.blockLayout->components.front().horizontalSampling,
                    first.blockLayout->components.front().verticalSampling};
    }
    return quality >= 90 ? JpegSampling{1, 1} : JpegSampling{2, 2};
}

Expected<QByteArray> EncodeJpeg(const RgbRows& rgb, int quality, JpegSampling sampling, const StopToken* stop,
                                long maxMemory)
{
    JpegTrap trap;
    trap.stop = stop;
    jpeg_compress_struct writer{};
    writer.err = TrapErrors(trap);
    bool created = false;
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const bool compressed = Compress(writer, trap, created, rgb, quality, sampling, maxMemory, &data, &size);
    // This runs on failure as well, releasing whatever libjpeg allocated before the jump.
    if (created)
        jpeg_destroy_compress(&writer);
    Expected<QByteArray> encoded = compressed ? Expected<QByteArray>(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))
                                              : Expected<QByteArray>(Failure{trap.stopped ? QString() : QString::fromLocal8Bit(trap.message)});
    // The buffer jpeg_mem_dest allocated is already copied or unneeded, and data is still null if
    // nothing was allocated.
    std::free(data);
    return encoded;
}

qint64 EncodedBytes(const QImage& image, int quality, JpegSampling sampling)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return 0;
    // The row pointers point into rgb, which outlives the EncodeJpeg call that reads them.
    RgbRows rows{rgb.width(), {}};
    for (int y = 0; y < rgb.height(); ++y)
        rows.rows.push_back(rgb.constScanLine(y));
    const Expected<QByteArray> encoded = EncodeJpeg(rows, quality, sampling, nullptr, kImageEncodeBytes);
    return encoded ? encoded->size() : 0;
}

} // namespace tessaline
