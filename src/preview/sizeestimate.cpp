#include "sizeestimate.h"

// C++
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <cstdlib>

// Qt
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentMap>

// Local
#include "join/joinplan.h"
#include "join/libjpegcalls.h"

namespace tessaline {

namespace {
// The file's headers: markers, quantisation and Huffman tables.
constexpr double kHeaderBytes = 600;
// What a picture this system cannot decode is taken to take per pixel: a photograph's at quality 85.
constexpr double kUnreadBytesPerPixel = 0.35;
// The bands of the joined picture sampled, spread over its height, and the share of its rows they
// hold together: enough to meet the sky, the ground and the subject of each photograph, few enough
// to keep the estimate a fraction of a join.
constexpr int kBands = 8;
constexpr int kSampledShare = 4;
// Colour may be stored at half resolution in blocks of 16 rows: bands of whole blocks are encoded
// as their rows are in the whole picture.
constexpr int kBlockRows = 16;

struct Band
{
    int top = 0;
    int rows = 0;
};

// The rows of the joined picture sampled; all of them when it is small.
QList<Band> SampledBands(int height)
{
    const int bandRows = std::max(kBlockRows, height / (kSampledShare * kBands) / kBlockRows * kBlockRows);
    if (kBands * bandRows * 2 >= height)
        return {{0, height}};
    QList<Band> bands;
    const int stride = height / kBands;
    for (int band = 0; band < kBands; ++band)
        bands << Band{(band * stride + (stride - bandRows) / 2) / kBlockRows * kBlockRows, bandRows};
    return bands;
}

// Rows of one picture at its place, and the row of the sample they go to.
struct Strip
{
    QImage rows;
    int sampleRow = 0;
};

// One picture's rows that lie in the bands, decoded upright at its placed size; none when it cannot
// be decoded.
struct PictureStrips
{
    QList<Strip> strips;
    bool unread = false;
};

PictureStrips StripsOf(const MeasuredInput& input, const QRect& place, const QList<Band>& bands)
{
    PictureStrips result;
    QImageReader reader(input.source());
    // The exact transform and the smooth colour upsampling that the tool decodes with: the faster
    // ones lose the fine detail that takes the most bytes.
    reader.setQuality(100);
    reader.setScaledSize(input.turned ? place.size().transposed() : place.size());
    QImage picture = reader.read();
    if (picture.isNull()) {
        result.unread = true;
        return result;
    }
    if (picture.size() != place.size())
        picture = picture.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = picture.convertToFormat(QImage::Format_RGB888);
    int sampleRow = 0;
    for (const Band& band : bands) {
        const int top = std::max(band.top, place.top());
        const int bottom = std::min(band.top + band.rows, place.top() + place.height());
        if (top < bottom)
            result.strips << Strip{picture.copy(0, top - place.top(), picture.width(), bottom - top), sampleRow + top - band.top};
        sampleRow += band.rows;
    }
    return result;
}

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

// The bytes of the picture's JPEG file; 0 when libjpeg fails.
qint64 EncodedBytes(const QImage& image, int quality, Sampling sampling)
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

// The bands of the joined picture as the tool would write them: the background, and each picture's
// rows at its place; the bytes they take are taken to the whole picture.
class JoinedFileModel
{
public:
    JoinedFileModel(const JoinPlan& plan, QThreadPool& threads)
        : m_plan(plan)
    {
        const QList<Band> bands = SampledBands(plan.joinedSize.height());
        int sampleRows = 0;
        for (const Band& band : bands)
            sampleRows += band.rows;
        m_sample = QImage(plan.joinedSize.width(), sampleRows, QImage::Format_RGB888);
        m_sample.fill(QColor::fromString(plan.background));
        m_scale = double(plan.joinedSize.height()) / sampleRows;
        QList<qsizetype> placed;
        for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
            if (!plan.places.at(i).isEmpty())
                placed << i;
        }
        // This thread waits while the others decode: it lends its place in the pool to them.
        threads.releaseThread();
        const QList<PictureStrips> pictures = QtConcurrent::blockingMapped<QList<PictureStrips>>(
            &threads, placed, [&](qsizetype i) { return StripsOf(plan.inputs.at(i), plan.places.at(i), bands); });
        threads.reserveThread();
        for (qsizetype k = 0; k < placed.size(); ++k) {
            const QRect& place = plan.places.at(placed.at(k));
            if (pictures.at(k).unread)
                m_unreadPixels += double(place.width()) * place.height();
            for (const Strip& strip : pictures.at(k).strips)
                drawStrip(strip, place.left());
        }
    }

    qint64 bytesAt(int quality) const
    {
        const Sampling sampling = SamplingOf(m_plan, quality);
        // A file of one flat block is all headers: what the sample's own file adds to its pixels.
        const double sampleHeader = double(EncodedBytes(FlatBlock(), quality, sampling));
        const double sampleBytes = std::max(0.0, double(EncodedBytes(m_sample, quality, sampling)) - sampleHeader);
        return qint64(std::llround(kHeaderBytes + sampleBytes * m_scale + m_unreadPixels * kUnreadBytesPerPixel));
    }

private:
    static QImage FlatBlock()
    {
        QImage block(kBlockRows, kBlockRows, QImage::Format_RGB888);
        block.fill(Qt::white);
        return block;
    }

    void drawStrip(const Strip& strip, int left)
    {
        const qsizetype rowBytes = qsizetype(strip.rows.width()) * 3;
        for (int row = 0; row < strip.rows.height(); ++row)
            std::memcpy(m_sample.scanLine(strip.sampleRow + row) + qsizetype(left) * 3, strip.rows.constScanLine(row), size_t(rowBytes));
    }

    const JoinPlan& m_plan;
    QImage m_sample;
    // The joined picture's rows over the sample's.
    double m_scale = 1;
    double m_unreadPixels = 0;
};
}

SizeEstimate EstimateJoinedFile(const JoinPlan& plan, QThreadPool& threads)
{
    const JoinedFileModel model(plan, threads);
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
