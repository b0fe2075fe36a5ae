#include "sizeestimate.h"

// C++
#include <algorithm>
#include <cmath>
#include <cstring>

// Qt
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentMap>

// Local
#include "join/captionfont.h"
#include "join/joinplan.h"
#include "join/jpegencode.h"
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

// Bands of whole blocks spread evenly down the picture decoded at size, stacked: a picture that is
// no JPEG has no bytes of its own to take a sample to the whole by, and its top (a screenshot's
// header, a photograph's sky) is seldom like the rest. Null when it cannot be decoded within the
// bounds of every decode in this process.
QImage SpreadRows(int descriptor, const MeasuredInput& input, QSize size, int rows)
{
    DecodeLimits limits;
    limits.memoryBytes = kSampleDecodeBytes;
    const DecodedPicture decoded = DecodePicture(descriptor, input.storedSize, size, limits);
    if (decoded.status != DecodedPicture::Status::Decoded)
        return {};
    const QImage whole = decoded.image.convertToFormat(QImage::Format_RGB32);
    const int bands = std::max(1, rows / kBlockRows);
    if (bands * kBlockRows >= whole.height())
        return whole;
    QImage sample(whole.width(), bands * kBlockRows, whole.format());
    for (int band = 0; band < bands; ++band) {
        const int top = int(qint64(band) * whole.height() / bands);
        for (int row = 0; row < kBlockRows; ++row)
            std::memcpy(sample.scanLine(band * kBlockRows + row), whole.constScanLine(std::min(top + row, whole.height() - 1)),
                        size_t(whole.bytesPerLine()));
    }
    return sample;
}

int SampleRows(int height)
{
    return std::min(height, std::max(kLeastRows, height / kSampledShare / kBlockRows * kBlockRows));
}

// How the joined file is written: its format and, for a lossy one, the quality; JPEG also by its
// colour sampling.
struct Encoding
{
    OutputFormat format = OutputFormat::Jpeg;
    int quality = 85;
    JpegSampling sampling;

    int key() const { return (int(format) * 1000 + quality) * 100 + sampling.horizontal * 10 + sampling.vertical; }
};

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
        return EncodedBytes(image, encoding.quality, encoding.sampling);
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

// A file of one flat block is all headers: what the picture's own file adds to its pixels.
double ContentBytes(const QImage& picture, const Encoding& encoding)
{
    QImage flat(kBlockRows, kBlockRows, QImage::Format_RGB888);
    flat.fill(Qt::white);
    return std::max(0.0, double(EncodedBytes(picture, encoding) - EncodedBytes(flat, encoding)));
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
        if (descriptor >= 0)
            m_placedSample = input.jpeg || input.turned ? TopRows(descriptor, input, placed, placedRows)
                                                     : SpreadRows(descriptor, input, placed, placedRows);
        if (m_placedSample.isNull() || !input.jpeg || !input.tableQuality || !input.blockLayout
            || input.blockLayout->components.empty() || input.fileSize <= 0)
            return;
        // At full size the two samples are the same rows.
        const QImage storedTop = placed == input.storedSize ? m_placedSample : TopRows(descriptor, input, input.storedSize, storedRows);
        const JpegBlockLayout::Component& brightness = input.blockLayout->components.front();
        const double storedBytes = ContentBytes(
            storedTop, {OutputFormat::Jpeg, *input.tableQuality, {brightness.horizontalSampling, brightness.verticalSampling}});
        if (storedBytes > 0)
            m_fileBytesPerSampleByte = double(input.fileSize) / storedBytes;
    }

    // gridPhase: where the picture's top left corner lies within a block of the joined picture's
    // grid, 0 to 15 across and down.
    double at(const Encoding& encoding, QPoint gridPhase) const
    {
        if (m_placedSample.isNull())
            return m_placedPixels * kUnreadBytesPerPixel;
        const qint64 key = (qint64(encoding.key()) * kBlockRows + gridPhase.x()) * kBlockRows + gridPhase.y();
        const QMutexLocker lock(&m_mutex);
        if (!m_bytesAt.contains(key)) {
            const double placedSample = PhasedContentBytes(encoding, gridPhase);
            m_bytesAt.insert(key, m_fileBytesPerSampleByte > 0 ? placedSample * m_fileBytesPerSampleByte
                                                               : placedSample * m_placedPixels / (double(m_placedSample.width()) * m_placedSample.height()));
        }
        return m_bytesAt.value(key);
    }

private:
    // A picture laid off the joined picture's block grid has the edges of its own blocks, which
    // a JPEG at a low quality shows, inside the new blocks: far more bytes at a high quality. The
    // sample is cut to lie on the grid as the picture does, and its bytes taken to its whole.
    double PhasedContentBytes(const Encoding& encoding, QPoint gridPhase) const
    {
        const int left = (kBlockRows - gridPhase.x()) % kBlockRows;
        const int top = (kBlockRows - gridPhase.y()) % kBlockRows;
        if (left + kBlockRows > m_placedSample.width() || top + kBlockRows > m_placedSample.height())
            return ContentBytes(m_placedSample, encoding);
        const QImage phased = m_placedSample.copy(left, top, m_placedSample.width() - left, m_placedSample.height() - top);
        return ContentBytes(phased, encoding) * (double(m_placedSample.width()) * m_placedSample.height())
            / (double(phased.width()) * phased.height());
    }

    double m_placedPixels = 0;
    // Rows of the picture at its placed size: its top for a JPEG, bands spread down it otherwise.
    QImage m_placedSample;
    // A JPEG's own bytes over those of its top rows encoded as the file was: what the same rows
    // encoded otherwise are taken to the whole picture by. 0 for other pictures.
    double m_fileBytesPerSampleByte = 0;
    // The bytes at each quality and sampling asked for so far.
    mutable QMutex m_mutex;
    mutable QHash<qint64, double> m_bytesAt;
};

namespace {
// The whole upright picture at the scale its kept part is placed at: a cropped picture is sampled
// whole, and its bytes taken by the share its crop keeps.
QSize WholePlaced(const MeasuredInput& input, QSize placed)
{
    const QSize kept = input.keptSize();
    if (!input.crop || kept.isEmpty())
        return placed;
    const QSize upright = input.uprightSize();
    return QSize(int(qint64(upright.width()) * placed.width() / kept.width()),
                 int(qint64(upright.height()) * placed.height() / kept.height()));
}

double KeptShare(const MeasuredInput& input)
{
    const QSize kept = input.keptSize();
    const QSize upright = input.uprightSize();
    if (!input.crop || upright.isEmpty())
        return 1.0;
    return double(kept.width()) * kept.height() / (double(upright.width()) * upright.height());
}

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
            // Only a picture at its stored size, as stored, keeps its blocks' edges where its grid was:
            // scaled, they are smoothed away, and turned or mirrored the grid lies elsewhere.
            const QRect place = plan.places.at(i);
            const MeasuredInput& input = plan.inputs.at(i);
            const bool asStored = input.turn.none() && place.size() == input.storedSize;
            m_gridPhases << (asStored ? QPoint(place.x() % kBlockRows, place.y() % kBlockRows) : QPoint());
            m_keptShares << KeptShare(input);
        }
        // This thread waits while the others decode: it lends its place in the pool to them.
        threads.releaseThread();
        m_pictures = QtConcurrent::blockingMapped<QList<std::shared_ptr<const PictureBytes>>>(
            &threads, placed, [&](qsizetype i) { return samples.of(plan.inputs.at(i), WholePlaced(plan.inputs.at(i), plan.places.at(i).size())); });
        threads.reserveThread();
        const QColor background = QColor::fromString(plan.background);
        for (const PlannedCaption& caption : plan.captions) {
            if (caption.band.isEmpty())
                continue;
            m_captionBands << DrawnCaptionBand(caption.text, caption.band.size(), plan.options.layout.captionSize,
                                               caption.fontPath, QColor::fromString(plan.captionColour), background);
            placedPixels += double(caption.band.width()) * caption.band.height();
        }
        m_emptyPixels = std::max(0.0, double(plan.joinedSize.width()) * plan.joinedSize.height() - placedPixels);
    }

    qint64 bytesAt(int quality) const
    {
        const Encoding encoding{m_plan.options.format, quality, ToolSampling(m_plan, quality)};
        // Only JPEG's blocks show the old grid: other formats are sampled as placed.
        const bool gridded = encoding.format == OutputFormat::Jpeg;
        double bytes = kHeaderBytes + m_emptyPixels * emptyBytesPerPixel(encoding);
        for (qsizetype i = 0; i < m_pictures.size(); ++i)
            bytes += m_keptShares.at(i) * m_pictures.at(i)->at(encoding, gridded ? m_gridPhases.at(i) : QPoint());
        for (const QImage& band : m_captionBands)
            bytes += ContentBytes(band, encoding);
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
    // Where each picture's corner lies within a block of the grid (see PictureBytes::at).
    QList<QPoint> m_gridPhases;
    // The share of each picture's pixels its crop keeps, 1 for a picture joined whole.
    QList<double> m_keptShares;
    // Each caption's band drawn as the tool draws it: its text takes bytes that flat colour does not.
    QList<QImage> m_captionBands;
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
