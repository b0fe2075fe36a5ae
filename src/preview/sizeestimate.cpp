#include "sizeestimate.h"

// C++
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>

// Qt
#include <QColor>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentMap>

// Local
#include "join/joinplan.h"
#include "join/libjpegcalls.h"
#include "join/picturedecode.h"
#include "join/picturemeasure.h"

namespace tessaline {

namespace {
// The file's headers: markers, quantisation and Huffman tables.
constexpr double kHeaderBytes = 600;
// What a picture this system cannot decode is taken to take per pixel: a photograph's at quality 85.
constexpr double kUnreadBytesPerPixel = 0.35;
// The share of a picture's rows sampled, from its top: a JPEG decoder stops there, so the sample
// costs that share of a decode.
constexpr int kSampledShare = 16;
// Colour may be stored at half resolution in blocks of 16 rows: samples of whole blocks are
// encoded as their rows are in the whole picture.
constexpr int kBlockRows = 16;
// The smallest sample, in rows.
constexpr int kLeastRows = 4 * kBlockRows;

// How the file stores colour: the brightness samples per colour sample across and down.
struct Sampling
{
    int horizontal = 2;
    int vertical = 2;
};

// Writes the rows of rgb (Format_RGB888) as the tool's writer does: the standard tables scaled to
// quality, the sampling given, optimised Huffman tables. Holds the setjmp libjpeg's errors jump back
// to, and no object with a destructor.
bool Compress(jpeg_compress_struct& writer, JpegTrap& trap, bool& created, const QImage& rgb, int quality,
              Sampling sampling, unsigned char** data, unsigned long* size)
{
    if (setjmp(trap.jump))
        return false;
    jpeg_create_compress(&writer);
    created = true;
    jpeg_mem_dest(&writer, data, size);
    writer.image_width = JDIMENSION(rgb.width());
    writer.image_height = JDIMENSION(rgb.height());
    writer.input_components = 3;
    writer.in_color_space = JCS_RGB;
    jpeg_set_defaults(&writer);
    jpeg_set_quality(&writer, quality, TRUE);
    writer.comp_info[0].h_samp_factor = sampling.horizontal;
    writer.comp_info[0].v_samp_factor = sampling.vertical;
    writer.optimize_coding = TRUE;
    jpeg_start_compress(&writer, TRUE);
    while (writer.next_scanline < writer.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(writer.next_scanline)));
        jpeg_write_scanlines(&writer, &row, 1);
    }
    jpeg_finish_compress(&writer);
    return true;
}

// How the joined file is written: its format and, for a lossy one, the quality; JPEG also by its
// colour sampling.
struct Encoding
{
    OutputFormat format = OutputFormat::Jpeg;
    int quality = 85;
    Sampling sampling;

    int key() const { return (int(format) * 1000 + quality) * 100 + sampling.horizontal * 10 + sampling.vertical; }
};

// The bytes of the picture's JPEG file; 0 when libjpeg fails.
qint64 JpegBytes(const QImage& image, int quality, Sampling sampling)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return 0;
    JpegTrap trap;
    jpeg_compress_struct writer{};
    writer.err = TrapErrors(trap);
    bool created = false;
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const bool compressed = Compress(writer, trap, created, rgb, quality, sampling, &data, &size);
    if (created)
        jpeg_destroy_compress(&writer);
    std::free(data);
    return compressed ? qint64(size) : 0;
}

// The bytes of the picture written by Qt's image plugins, which use the same libpng and libwebp
// settings as the tool's writer: zlib's default level with adaptive filters, and libwebp's
// default method, lossless at quality 100; 0 when the plugin fails.
qint64 PluginBytes(const QImage& image, const char* format, int quality)
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    return writer.write(image.convertToFormat(QImage::Format_RGB888)) ? file.size() : 0;
}

qint64 EncodedBytes(const QImage& image, const Encoding& encoding)
{
    switch (encoding.format) {
    case OutputFormat::Jpeg:
        return JpegBytes(image, encoding.quality, encoding.sampling);
    case OutputFormat::Png:
        return PluginBytes(image, "png", -1);
    case OutputFormat::WebP:
        // At 100 the plugin writes losslessly, as the tool is told not to: 99 is near its lossy 100.
        return PluginBytes(image, "webp", std::min(encoding.quality, 99));
    case OutputFormat::WebPLossless:
        return PluginBytes(image, "webp", 100);
    }
    return 0;
}

// The tool keeps the colour sampling of the first picture it reads, a JPEG's; after a canvas (an
// arranged join) or another format it stores colour at full resolution from quality 90 up.
Sampling SamplingOf(const JoinPlan& plan, int quality)
{
    if (!plan.arranged && !plan.inputs.isEmpty()) {
        const MeasuredInput& first = plan.inputs.first();
        if (first.jpeg && first.blockLayout && !first.blockLayout->components.empty())
            return {first.blockLayout->components.front().horizontalSampling,
                    first.blockLayout->components.front().verticalSampling};
    }
    return quality >= 90 ? Sampling{1, 1} : Sampling{2, 2};
}

// A sample holds a share of a picture's rows, but a progressive JPEG is read whole before its first
// row: the bound of one decode in this process.
constexpr qint64 kSampleDecodeBytes = 512LL << 20;

// The top rows of the picture open at descriptor decoded at size (in its stored orientation), as
// the tool decodes it: the exact transform and the smooth colour upsampling, whose faster kin lose
// the fine detail that takes the most bytes. Null when it cannot be decoded within the bounds of
// every decode in this process.
QImage TopRows(int descriptor, const MeasuredInput& input, QSize size, int rows)
{
    DecodeLimits limits;
    limits.memoryBytes = kSampleDecodeBytes;
    limits.storedTopRows = rows;
    const DecodedPicture decoded = DecodePicture(descriptor, input.storedSize, size, limits);
    return decoded.status == DecodedPicture::Status::Decoded ? decoded.image : QImage();
}

int SampleRows(int height)
{
    return std::min(height, std::max(kLeastRows, height / kSampledShare / kBlockRows * kBlockRows));
}
}

// What one picture's place in the joined file takes. A JPEG's own bytes hold the detail of the
// whole picture; the same top rows encoded as the file was (its quality, its sampling) and as the
// tool will write them at the placed size give the change, whatever those rows show. Another
// picture's top rows at the placed size are taken to the whole place.
class PictureBytes
{
public:
    // descriptor: the input's file, opened and checked; -1 when it could not be.
    PictureBytes(const MeasuredInput& input, QSize placedUpright, int descriptor)
    {
        const QSize placed = input.turned ? placedUpright.transposed() : placedUpright;
        m_placedPixels = double(placed.width()) * placed.height();
        const int storedRows = SampleRows(input.storedSize.height());
        // The same share of the picture at its placed size.
        const int placedRows = std::max(1, int(qint64(storedRows) * placed.height() / std::max(1, input.storedSize.height())));
        m_placedTop = descriptor < 0 ? QImage() : TopRows(descriptor, input, placed, placedRows);
        if (m_placedTop.isNull() || !input.jpeg || !input.tableQuality || !input.blockLayout
            || input.blockLayout->components.empty() || input.fileSize <= 0)
            return;
        // At full size the two samples are the same rows.
        const QImage storedTop = placed == input.storedSize ? m_placedTop : TopRows(descriptor, input, input.storedSize, storedRows);
        const JpegBlockLayout::Component& brightness = input.blockLayout->components.front();
        const double storedBytes = ContentBytes(
            storedTop, {OutputFormat::Jpeg, *input.tableQuality, {brightness.horizontalSampling, brightness.verticalSampling}});
        if (storedBytes > 0)
            m_fileBytesPerSampleByte = double(input.fileSize) / storedBytes;
    }

    double at(const Encoding& encoding) const
    {
        if (m_placedTop.isNull())
            return m_placedPixels * kUnreadBytesPerPixel;
        const int key = encoding.key();
        const QMutexLocker lock(&m_mutex);
        if (!m_bytesAt.contains(key)) {
            const double placedTop = ContentBytes(m_placedTop, encoding);
            m_bytesAt.insert(key, m_fileBytesPerSampleByte > 0 ? placedTop * m_fileBytesPerSampleByte
                                                               : placedTop * m_placedPixels / (double(m_placedTop.width()) * m_placedTop.height()));
        }
        return m_bytesAt.value(key);
    }

private:
    // A file of one flat block is all headers: what the picture's own file adds to its pixels.
    static double ContentBytes(const QImage& picture, const Encoding& encoding)
    {
        QImage flat(kBlockRows, kBlockRows, QImage::Format_RGB888);
        flat.fill(Qt::white);
        return std::max(0.0, double(EncodedBytes(picture, encoding) - EncodedBytes(flat, encoding)));
    }

    double m_placedPixels = 0;
    QImage m_placedTop;
    // A JPEG's own bytes over those of its top rows encoded as the file was: what the same rows
    // encoded otherwise are taken to the whole picture by. 0 for other pictures.
    double m_fileBytesPerSampleByte = 0;
    // The bytes at each quality and sampling asked for so far.
    mutable QMutex m_mutex;
    mutable QHash<int, double> m_bytesAt;
};

namespace {
// Every picture's bytes at its place, and the empty area of the background colour between them.
class JoinedFileModel
{
public:
    JoinedFileModel(const JoinPlan& plan, QThreadPool& threads, PictureSamples& samples)
        : m_plan(plan)
    {
        QList<qsizetype> placed;
        double placedPixels = 0;
        for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
            if (plan.places.at(i).isEmpty())
                continue;
            placed << i;
            placedPixels += double(plan.places.at(i).width()) * plan.places.at(i).height();
        }
        // This thread waits while the others decode: it lends its place in the pool to them.
        threads.releaseThread();
        m_pictures = QtConcurrent::blockingMapped<QList<std::shared_ptr<const PictureBytes>>>(
            &threads, placed, [&](qsizetype i) { return samples.of(plan.inputs.at(i), plan.places.at(i).size()); });
        threads.reserveThread();
        m_emptyPixels = std::max(0.0, double(plan.joinedSize.width()) * plan.joinedSize.height() - placedPixels);
    }

    qint64 bytesAt(int quality) const
    {
        const Encoding encoding{m_plan.options.format, quality, SamplingOf(m_plan, quality)};
        double bytes = kHeaderBytes + m_emptyPixels * emptyBytesPerPixel(encoding);
        for (const std::shared_ptr<const PictureBytes>& picture : m_pictures)
            bytes += picture->at(encoding);
        return qint64(std::llround(bytes));
    }

private:
    // What a square of the background colour takes, over its pixels.
    double emptyBytesPerPixel(const Encoding& encoding) const
    {
        constexpr int kSide = 8 * kBlockRows;
        QImage area(kSide, kSide, QImage::Format_RGB888);
        area.fill(QColor::fromString(m_plan.background));
        QImage flat(kBlockRows, kBlockRows, QImage::Format_RGB888);
        flat.fill(QColor::fromString(m_plan.background));
        return std::max(0.0, double(EncodedBytes(area, encoding) - EncodedBytes(flat, encoding))) / (kSide * kSide);
    }

    const JoinPlan& m_plan;
    QList<std::shared_ptr<const PictureBytes>> m_pictures;
    double m_emptyPixels = 0;
};
}

std::shared_ptr<const PictureBytes> PictureSamples::of(const MeasuredInput& input, QSize placed)
{
    const InputFile file(input.path);
    const FileStamp stamp = FileStamp::of(file.descriptor());
    const QString key = QStringLiteral("%1x%2 ").arg(placed.width()).arg(placed.height()) + input.source();
    {
        const QMutexLocker lock(&m_mutex);
        const auto kept = m_entries.find(key);
        if (kept != m_entries.end() && kept->stamp == stamp) {
            kept->used = true;
            return kept->sample;
        }
    }
    // Measured unlocked, so other threads measure their pictures meanwhile.
    auto sample = std::make_shared<const PictureBytes>(input, placed, file.descriptor());
    const QMutexLocker lock(&m_mutex);
    m_entries.insert(key, Entry{stamp, sample, true});
    return sample;
}

void PictureSamples::keepLastUsed()
{
    const QMutexLocker lock(&m_mutex);
    m_entries.removeIf([](const auto& entry) { return !entry.value().used; });
    for (Entry& entry : m_entries)
        entry.used = false;
}

SizeEstimate EstimateJoinedFile(const JoinPlan& plan, QThreadPool& threads)
{
    PictureSamples samples;
    return EstimateJoinedFile(plan, threads, samples);
}

SizeEstimate EstimateJoinedFile(const JoinPlan& plan, QThreadPool& threads, PictureSamples& samples)
{
    const JoinedFileModel model(plan, threads, samples);
    samples.keepLastUsed();
    if (plan.options.maxBytes <= 0)
        return {model.bytesAt(plan.quality), plan.quality};
    // The bytes grow with the quality: the highest that fits, by halving the range.
    int low = 1;
    int high = plan.quality;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (model.bytesAt(middle) <= plan.options.maxBytes)
            low = middle;
        else
            high = middle - 1;
    }
    return {model.bytesAt(low), low};
}

} // namespace tessaline
