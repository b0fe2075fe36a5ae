#include "overlapfinder.h"

// C++
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

// Qt
#include <QHashFunctions>
#include <QImage>
#include <QMutexLocker>
#include <QThreadPool>
#include <QTransform>
#include <QtConcurrent/QtConcurrentMap>

// Local
#include "common/paths.h"
#include "common/stoptoken.h"
#include "joinplan.h"
#include "picturedecode.h"
#include "picturemeasure.h"

namespace tessaline {

namespace {
// The bound of one decode here, as the size estimate's: a 1080x60 000 screenshot fits.
constexpr qint64 kOverlapDecodeBytes = 512LL << 20;

// A row is first compared by the mean grey of a few bands across it, which rules out nearly every
// wrong candidate at a fraction of a whole row's cost; a candidate that passes every row is then
// confirmed on the whole rows.
constexpr int kSignatureBands = 16;
// JPEG at quality 90 moves a band's mean grey of the same page by at most 7 levels and any one
// pixel's by at most 27 when the scroll does not keep to its 8-pixel blocks (measured on drawn pages
// of text, bubbles and shapes, 540 and 1080 pixels wide); a row of text set one row off differs by
// well over a hundred where its strokes run across.
constexpr int kLossyBandTolerance = 10;
constexpr int kLossyPixelTolerance = 40;
// A row whose grey varies less than this across holds no text and no edge of a shape: a blank margin.
constexpr int kFlatRowSpread = 32;

// One picture's rows along the join (columns side by side), as the search compares them.
struct PictureRows
{
    bool lossy = false;
    int length = 0;
    int width = 0;
    // Every pixel's grey, row after row, and each row's band means: only where a lossy neighbour
    // compares within the tolerance.
    std::vector<uchar> grey;
    std::vector<std::array<quint8, kSignatureBands>> signatures;
    // Lossless pictures only: each whole row as decoded, hashed, so that equal rows are equal to the bit.
    std::vector<size_t> hashes;
    std::vector<bool> detailed;

    bool valid() const { return length > 0; }
    const uchar* greyRow(int y) const { return grey.data() + size_t(y) * size_t(width); }
};

// Side by side the columns meet at the seams: turned into rows, the same search serves both.
QImage AlongTheJoin(const QImage& picture, Orientation orientation)
{
    if (orientation == Orientation::Vertical)
        return picture;
    return picture.transformed(QTransform(0, 1, 1, 0, 0, 0));
}

// Qt's own conversion to grey goes through its colour space: integer weights take a fraction of it.
void GreyOf(const QRgb* pixels, uchar* grey, int width)
{
    for (int x = 0; x < width; ++x)
        grey[x] = uchar((qRed(pixels[x]) * 77 + qGreen(pixels[x]) * 150 + qBlue(pixels[x]) * 29) >> 8);
}

void SummariseGrey(PictureRows& rows, int y, const QRgb* pixels)
{
    const int width = rows.width;
    uchar* grey = rows.grey.data() + size_t(y) * size_t(width);
    GreyOf(pixels, grey, width);
    for (int band = 0; band < kSignatureBands; ++band) {
        const int from = band * width / kSignatureBands;
        const int to = std::max(from + 1, (band + 1) * width / kSignatureBands);
        int sum = 0;
        for (int x = from; x < to; ++x)
            sum += grey[x];
        rows.signatures[size_t(y)][size_t(band)] = quint8(sum / (to - from));
    }
    const auto [darkest, lightest] = std::minmax_element(grey, grey + width);
    rows.detailed[size_t(y)] = *lightest - *darkest >= kFlatRowSpread;
}

// Whether a row is flat needs no more than every fourth pixel: a line of text or a shape's edge
// spans several.
bool SampledRowDetailed(const QRgb* pixels, int width)
{
    int darkest = 255;
    int lightest = 0;
    for (int x = 0; x < width; x += 4) {
        const int grey = qGray(pixels[x]);
        darkest = std::min(darkest, grey);
        lightest = std::max(lightest, grey);
    }
    return lightest - darkest >= kFlatRowSpread;
}

// Exact comparisons take each row's hash alone; comparisons within the tolerance take the grey.
void Summarise(PictureRows& rows, const QImage& picture, bool withGrey)
{
    rows.length = picture.height();
    rows.width = picture.width();
    rows.detailed.resize(size_t(rows.length));
    if (withGrey) {
        rows.grey.resize(size_t(rows.length) * size_t(rows.width));
        rows.signatures.resize(size_t(rows.length));
    }
    if (!rows.lossy)
        rows.hashes.resize(size_t(rows.length));
    for (int y = 0; y < rows.length; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (withGrey)
            SummariseGrey(rows, y, pixels);
        else
            rows.detailed[size_t(y)] = SampledRowDetailed(pixels, rows.width);
        if (!rows.lossy)
            rows.hashes[size_t(y)] = qHashBits(pixels, size_t(rows.width) * sizeof(QRgb));
    }
}

bool IsLossy(const MeasuredInput& input)
{
    return input.format == "jpeg" || input.format == "webp";
}

PictureRows RowsOf(const MeasuredInput& input, Orientation orientation, bool withGrey, const StopToken* stop)
{
    PictureRows rows;
    rows.lossy = IsLossy(input);
    if (!input.storedSize.isValid())
        return rows;
    const InputFile file(input.source());
    if (file.access() != InputAccess::Opened)
        return rows;
    const DecodedPicture decoded = DecodePicture(file.descriptor(), input.storedSize, QSize(), {kOverlapDecodeBytes, stop});
    if (decoded.status != DecodedPicture::Status::Decoded)
        return rows;
    Summarise(rows, AlongTheJoin(decoded.image.convertToFormat(QImage::Format_RGB32), orientation), withGrey);
    return rows;
}

bool WithinTolerance(const uchar* one, const uchar* other, int width)
{
    for (int x = 0; x < width; ++x) {
        if (std::abs(int(one[x]) - int(other[x])) > kLossyPixelTolerance)
            return false;
    }
    return true;
}

class SeamSearch
{
public:
    SeamSearch(const PictureRows& first, const PictureRows& second)
        : m_first(first)
        , m_second(second)
        , m_lossy(first.lossy || second.lossy)
    {
    }

    SeamTrim find() const
    {
        const int shorter = std::min(m_first.length, m_second.length);
        SeamTrim seam;
        seam.header = commonRows(0, 0, 1, shorter);
        seam.footer = commonRows(m_first.length - 1, m_second.length - 1, -1, shorter);
        // Two pictures alike throughout have no fixed band apart from the rest.
        if (seam.header + seam.footer >= shorter)
            seam.header = seam.footer = 0;
        const int overlap = largestOverlap(seam);
        if (overlap >= kMinOverlapRows && holdsDetail(seam.header, overlap))
            seam.overlap = overlap;
        return seam;
    }

private:
    bool summariesMatch(int one, int other) const
    {
        if (!m_lossy)
            return m_first.hashes[size_t(one)] == m_second.hashes[size_t(other)];
        const auto& a = m_first.signatures[size_t(one)];
        const auto& b = m_second.signatures[size_t(other)];
        for (int band = 0; band < kSignatureBands; ++band) {
            if (std::abs(int(a[size_t(band)]) - int(b[size_t(band)])) > kLossyBandTolerance)
                return false;
        }
        return true;
    }

    // The hashes of lossless rows were compared whole already.
    bool wholeRowsMatch(int one, int other) const
    {
        if (!m_lossy)
            return true;
        return WithinTolerance(m_first.greyRow(one), m_second.greyRow(other), m_first.width);
    }

    // How many rows match from the first's row one and the second's row other on, a step at a time.
    int commonRows(int one, int other, int step, int most) const
    {
        int count = 0;
        while (count < most && summariesMatch(one + step * count, other + step * count)
               && wholeRowsMatch(one + step * count, other + step * count))
            ++count;
        return count;
    }

    bool bandMatches(int firstFrom, int secondFrom, int rows) const
    {
        for (int j = 0; j < rows; ++j) {
            if (!summariesMatch(firstFrom + j, secondFrom + j))
                return false;
        }
        for (int j = 0; j < rows; ++j) {
            if (!wholeRowsMatch(firstFrom + j, secondFrom + j))
                return false;
        }
        return true;
    }

    // The first picture's rest ends above its footer, the second's starts under its header; the
    // second keeps at least one row of its own.
    int largestOverlap(const SeamTrim& seam) const
    {
        if (m_first.width != m_second.width)
            return 0;
        const int firstEnd = m_first.length - seam.footer;
        const int most = std::min(firstEnd - seam.header, m_second.length - seam.footer - seam.header - 1);
        for (int rows = most; rows > 0; --rows) {
            if (bandMatches(firstEnd - rows, seam.header, rows))
                return rows;
        }
        return 0;
    }

    // A band of blank rows matches any other: it proves nothing.
    bool holdsDetail(int from, int rows) const
    {
        for (int y = from; y < from + rows; ++y) {
            if (m_second.detailed[size_t(y)])
                return true;
        }
        return false;
    }

    const PictureRows& m_first;
    const PictureRows& m_second;
    const bool m_lossy;
};

SeamTrim FindSeam(const PictureRows& first, const PictureRows& second)
{
    if (!first.valid() || !second.valid() || first.width != second.width)
        return {};
    return SeamSearch(first, second).find();
}

// The file as it is now, with the orientation the seam was found along.
QString PairKey(const MeasuredInput& first, const MeasuredInput& second, Orientation orientation)
{
    QString key = orientation == Orientation::Vertical ? QStringLiteral("v") : QStringLiteral("h");
    for (const MeasuredInput* input : {&first, &second}) {
        const InputFile file(input->source());
        const FileStamp stamp = FileStamp::of(file.descriptor());
        key += QStringLiteral("|%1|%2|").arg(stamp.bytes).arg(stamp.modifiedNs) + input->path;
    }
    return key;
}

// A picture between two trimmed seams could lose all its rows, to the overlap with the one before
// and to the footer it shares with the one after: that second seam is joined as it is.
void KeepEveryPictureShown(const QList<MeasuredInput>& inputs, QList<SeamTrim>& seams, Orientation orientation)
{
    for (qsizetype i = 1; i < seams.size(); ++i) {
        const QSize upright = inputs.at(i).uprightSize();
        const int length = orientation == Orientation::Vertical ? upright.height() : upright.width();
        const SeamTrim& before = seams.at(i - 1);
        if (before.trimmed() && seams.at(i).trimmed() && before.header + before.overlap >= length - seams.at(i).footer)
            seams[i] = SeamTrim();
    }
}

// Along the join each picture keeps what its seams leave: the header only at the start of the
// join, the footer only at its end.
QList<std::optional<QRect>> CropsOf(const QList<MeasuredInput>& inputs, const QList<SeamTrim>& seams,
                                    Orientation orientation)
{
    QList<std::optional<QRect>> crops;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QSize upright = inputs.at(i).uprightSize();
        const int length = orientation == Orientation::Vertical ? upright.height() : upright.width();
        const SeamTrim before = i > 0 ? seams.at(i - 1) : SeamTrim();
        const SeamTrim after = i + 1 < inputs.size() ? seams.at(i) : SeamTrim();
        const int start = before.trimmed() ? before.header + before.overlap : 0;
        const int end = after.trimmed() ? length - after.footer : length;
        if (start == 0 && end == length) {
            crops << std::nullopt;
            continue;
        }
        crops << (orientation == Orientation::Vertical ? QRect(0, start, upright.width(), end - start)
                                                       : QRect(start, 0, end - start, upright.height()));
    }
    return crops;
}
}

std::optional<SeamTrim> SeamCache::find(const QString& pair) const
{
    const QMutexLocker lock(&m_mutex);
    const auto kept = m_seams.constFind(pair);
    return kept == m_seams.constEnd() ? std::nullopt : std::optional<SeamTrim>(*kept);
}

void SeamCache::keep(const QString& pair, SeamTrim seam)
{
    const QMutexLocker lock(&m_mutex);
    m_seams.insert(pair, seam);
}

QString SeamText(const SeamTrim& seam, const QString& firstPath, const QString& secondPath)
{
    const QString pair = FileNameOf(firstPath) + QStringLiteral(", ") + FileNameOf(secondPath) + QStringLiteral(": ");
    if (!seam.trimmed())
        return pair + QStringLiteral("no overlap found, joined as they are");
    return pair + QStringLiteral("%1 rows taken once (header %2, footer %3)").arg(seam.overlap).arg(seam.header).arg(seam.footer);
}

QString UntrimmedPairsNote(const QList<SeamTrim>& seams, const QStringList& paths)
{
    QStringList pairs;
    for (qsizetype i = 0; i < seams.size(); ++i) {
        if (!seams.at(i).trimmed())
            pairs << FileNameOf(paths.at(i)) + QStringLiteral(", ") + FileNameOf(paths.at(i + 1));
    }
    if (pairs.isEmpty())
        return {};
    return QStringLiteral("\r\n\r\nNo overlap was found between these pictures; each pair is joined as it is:\r\n")
        + pairs.join(QStringLiteral("\r\n"));
}

OverlapTrims FindOverlaps(const QList<MeasuredInput>& inputs, Orientation orientation, const StopToken* stop,
                          SeamCache* cache)
{
    OverlapTrims trims;
    const qsizetype pairs = std::max<qsizetype>(0, inputs.size() - 1);
    QList<QString> keys(pairs);
    QList<std::optional<SeamTrim>> known(pairs);
    QList<qsizetype> needed;
    for (qsizetype i = 0; i < pairs; ++i) {
        if (cache) {
            keys[i] = PairKey(inputs.at(i), inputs.at(i + 1), orientation);
            known[i] = cache->find(keys.at(i));
        }
        if (!known.at(i)) {
            if (needed.isEmpty() || needed.last() != i)
                needed << i;
            needed << i + 1;
        }
    }
    QThreadPool threads;
    const QList<PictureRows> decoded = QtConcurrent::blockingMapped<QList<PictureRows>>(
        &threads, needed, [&](qsizetype i) {
            const bool lossyNeighbour = (i > 0 && IsLossy(inputs.at(i - 1))) || IsLossy(inputs.at(i))
                || (i + 1 < inputs.size() && IsLossy(inputs.at(i + 1)));
            return RowsOf(inputs.at(i), orientation, lossyNeighbour, stop);
        });
    const auto rowsOf = [&](qsizetype i) -> const PictureRows& { return decoded.at(needed.indexOf(i)); };
    const bool stopped = stop && stop->requested();
    for (qsizetype i = 0; i < pairs; ++i) {
        if (known.at(i)) {
            trims.seams << *known.at(i);
            continue;
        }
        const SeamTrim seam = stopped ? SeamTrim() : FindSeam(rowsOf(i), rowsOf(i + 1));
        if (cache && !stopped)
            cache->keep(keys.at(i), seam);
        trims.seams << seam;
    }
    KeepEveryPictureShown(inputs, trims.seams, orientation);
    trims.crops = CropsOf(inputs, trims.seams, orientation);
    return trims;
}

} // namespace tessaline
