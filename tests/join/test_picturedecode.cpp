// POSIX
#include <fcntl.h>
#include <unistd.h>

// Qt
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "common/stoptoken.h"
#include "join/jpegblocks.h"
#include "join/picturedecode.h"
#include "support/craftedpictures.h"
#include "support/enginefixtures.h"

using namespace tessaline;

namespace {
// One mebibyte, the unit for the memory bound and for the peak figure printed when the memory
// check fails.
constexpr qint64 kMiB = 1024 * 1024;
// The memory bound passed to every decode here and to the block reader; the hostile-header test
// lets the peak resident memory grow by at most this much.
constexpr qint64 kBound = 256 * kMiB;

// The file held open as the decoders get it.
class OpenFile
{
public:
    // Opens read-only with O_CLOEXEC; if the open fails, POSIX gives -1, and that value is passed
    // on to the decoder.
    explicit OpenFile(const QString& path)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
    }
    // The descriptor stays open for exactly as long as the object lives, so a caller must keep it
    // alive through the whole decode, as DecodeFile does with a local.
    ~OpenFile() { ::close(m_descriptor); }
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

// The measured size is the size the caller believes is stored, and readSize is the size asked for.
// The braced limits fill only the bound and the stop token, so any other member of DecodeLimits
// keeps its default.
DecodedPicture DecodeFile(const QString& path, QSize measured, QSize readSize, const StopToken* stop = nullptr)
{
    const OpenFile file(path);
    return DecodePicture(file.descriptor(), measured, readSize, {kBound, stop});
}

bool IsRed(QColor colour)
{
    // The thresholds leave room for JPEG noise. A pixel can match neither colour, so "not red"
    // never means "blue".
    return colour.red() > 180 && colour.green() < 80 && colour.blue() < 80;
}

bool IsBlue(QColor colour)
{
    return colour.blue() > 180 && colour.red() < 80 && colour.green() < 80;
}
}

class TestPictureDecode : public QObject
{
    Q_OBJECT

private slots:
    void hostileHeadersAreRefusedWithinTheBound_data();
    void hostileHeadersAreRefusedWithinTheBound();
    void picturesComeUprightAtTheSizeAsked_data();
    void picturesComeUprightAtTheSizeAsked();
    void topRowsComeAsStored_data();
    void topRowsComeAsStored();
    void aChangedSizeOrAStopDecodesNothing();
    void theLosslessBlockReaderStopsAtItsBoundOfScans();
};

void TestPictureDecode::hostileHeadersAreRefusedWithinTheBound_data()
{
    // Each row pairs the crafted bytes with the size their header claims.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("claimed");
    // Each took gigabytes or minutes when the header was taken at its word.
    QTest::newRow("progressive claiming 32000x32000") << ProgressiveJpegClaiming(QSize(32000, 32000)) << QSize(32000, 32000);
    QTest::newRow("gray claiming 45000x45000") << GrayJpegClaiming(QSize(45000, 45000)) << QSize(45000, 45000);
    QTest::newRow("Adobe RGB progressive claiming 30000x20000")
        << ProgressiveJpegClaiming(QSize(30000, 20000), true) << QSize(30000, 20000);
    // This row claims a modest size but carries 3000 scans, so only the count of scans can push it
    // over the bound.
    QTest::newRow("3000 scans") << JpegOfScans(QSize(1024, 1024), 3000) << QSize(1024, 1024);
}

// A picture over a bound is refused as such, not decoded, and the process never holds more than
// the bound: its own peak memory says so, whatever the machine's speed.
void TestPictureDecode::hostileHeadersAreRefusedWithinTheBound()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, claimed);
    // The crafted files stay under 64 KiB, so any growth in memory comes from the claimed size,
    // not from the file. The scans row is exempt because its claim is only 1024x1024.
    QVERIFY(bytes.size() < 64 * 1024 || claimed == QSize(1024, 1024));
    QTemporaryDir folder;
    const QString path = WriteTestFile(folder.filePath(QStringLiteral("crafted.jpg")), bytes);
    // Peak memory only ever rises, so the baseline is taken before the decode.
    const qint64 before = PeakResidentBytes();
    // The read size fits the claim inside 320x240 and keeps its shape. For example, 32000x32000
    // becomes 240x240, and 30000x20000 becomes 320x213.
    const DecodedPicture decoded = DecodeFile(path, claimed, claimed.scaled(QSize(320, 240), Qt::KeepAspectRatio));
    QCOMPARE(decoded.status, DecodedPicture::Status::OverBound);
    QVERIFY(decoded.image.isNull());
    // The baseline counts as at least 128 MiB, to absorb test start-up. For example, if the
    // earlier peak was 50 MiB, the limit is 128 + 256 = 384 MiB.
    QVERIFY2(PeakResidentBytes() < std::max(before, 128 * kMiB) + kBound,
             qPrintable(QStringLiteral("peak %1 MiB").arg(PeakResidentBytes() / kMiB)));
}

void TestPictureDecode::picturesComeUprightAtTheSizeAsked_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("upright");
    // Stored 64x32 with a red quarter, read at half its size.
    QTest::newRow("as stored") << 1 << QSize(32, 16);
    // The quarter-turned rows swap the halved sides; the other rows keep 32x16.
    QTest::newRow("turned right") << 6 << QSize(16, 32);
    QTest::newRow("upside down") << 3 << QSize(32, 16);
    QTest::newRow("turned left") << 8 << QSize(16, 32);
    QTest::newRow("mirrored") << 2 << QSize(32, 16);
}

void TestPictureDecode::picturesComeUprightAtTheSizeAsked()
{
    QFETCH(int, orientation);
    QFETCH(QSize, upright);
    QTemporaryDir folder;
    const QString path = MakeOrientedJpeg(folder.filePath(QStringLiteral("oriented.jpg")), QSize(64, 32), orientation);
    // The read size is given in stored orientation. The result comes back upright, so the
    // quarter-turned rows return 16x32.
    const DecodedPicture decoded = DecodeFile(path, QSize(64, 32), QSize(32, 16));
    QCOMPARE(decoded.status, DecodedPicture::Status::Decoded);
    QCOMPARE(decoded.image.size(), upright);
    // Turned as Qt's own reader turns it.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Qt's reader is scaled to the same upright size, so both images are sampled at the same
    // points.
    const QImage expected = reader.read().scaled(upright);
    int redQuarters = 0;
    // These are the centres of the four quarters; for an upright size of 16x32 they are (4,8),
    // (12,8), (4,24) and (12,24).
    for (const QPoint quarter : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)}) {
        const QPoint at(quarter.x() * upright.width() / 4, quarter.y() * upright.height() / 4);
        redQuarters += IsRed(decoded.image.pixelColor(at)) ? 1 : 0;
        QCOMPARE(IsRed(decoded.image.pixelColor(at)), IsRed(expected.pixelColor(at)));
        QCOMPARE(IsBlue(decoded.image.pixelColor(at)), IsBlue(expected.pixelColor(at)));
    }
    // Exactly one red quarter shows the picture was neither lost nor flooded red; the comparisons
    // above place that quarter where Qt puts it.
    QCOMPARE(redQuarters, 1);
}

// A sample of a picture's top rows is taken as the file stores them, whatever the orientation
// viewers turn it to, and from a picture of any format.
void TestPictureDecode::topRowsComeAsStored_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("orientation");
    QTest::newRow("JPEG as stored") << "jpeg" << 1;
    QTest::newRow("JPEG turned right") << "jpeg" << 6;
    QTest::newRow("JPEG turned left") << "jpeg" << 8;
    QTest::newRow("PNG") << "png" << 1;
}

void TestPictureDecode::topRowsComeAsStored()
{
    QFETCH(QString, format);
    QFETCH(int, orientation);
    QTemporaryDir folder;
    const QSize stored(64, 32);
    QString path = folder.filePath(QStringLiteral("sample.") + format);
    if (format == QLatin1String("jpeg")) {
        path = MakeOrientedJpeg(path, stored, orientation);
    } else {
        QImage image(stored, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The PNG gets the same layout as the JPEGs: a red top-left quarter on blue.
        QPainter(&image).fillRect(0, 0, stored.width() / 2, stored.height() / 2, Qt::red);
        QVERIFY(image.save(path, "PNG"));
    }
    const OpenFile file(path);
    DecodeLimits limits{kBound, nullptr};
    // Asks for the top 8 rows as stored. The expected 32x8 shows they are counted at the read size
    // of 32x16, not at the stored 64x32.
    limits.storedTopRows = 8;

    const DecodedPicture decoded = DecodePicture(file.descriptor(), stored, QSize(32, 16), limits);

    QCOMPARE(decoded.status, DecodedPicture::Status::Decoded);
    QCOMPARE(decoded.image.size(), QSize(32, 8));
    // The point (8,4) lies in the red top-left quarter and (24,4) in the blue. Because this holds
    // for the quarter-turned JPEGs too, and the width stays 32, no turn was applied.
    QVERIFY(IsRed(decoded.image.pixelColor(8, 4)));
    QVERIFY(IsBlue(decoded.image.pixelColor(24, 4)));
}

void TestPictureDecode::aChangedSizeOrAStopDecodesNothing()
{
    QTemporaryDir folder;
    const QString cmyk = MakeCmykJpeg(folder.filePath(QStringLiteral("cmyk.jpg")), QSize(40, 30), QStringLiteral("red"));
    // An empty read size asks for the whole picture; it must come back red, so the CMYK data was
    // converted.
    const DecodedPicture whole = DecodeFile(cmyk, QSize(40, 30), QSize());
    QCOMPARE(whole.status, DecodedPicture::Status::Decoded);
    QVERIFY(IsRed(whole.image.pixelColor(20, 15)));

    // The measured 640x480 differs from the stored 40x30. The decoder reports the stored size and
    // returns no image.
    const DecodedPicture changed = DecodeFile(cmyk, QSize(640, 480), QSize(32, 24));
    QCOMPARE(changed.status, DecodedPicture::Status::SizeChanged);
    QCOMPARE(changed.storedSize, QSize(40, 30));
    QVERIFY(changed.image.isNull());

    StopToken stop;
    // The stop is requested before the decode starts, so the status is Stopped, not Decoded.
    stop.request();
    QCOMPARE(DecodeFile(cmyk, QSize(40, 30), QSize(), &stop).status, DecodedPicture::Status::Stopped);
}

// The lossless engine reads blocks, not pixels, and has the same bound of scans.
void TestPictureDecode::theLosslessBlockReaderStopsAtItsBoundOfScans()
{
    QTemporaryDir folder;
    // The file has the same 3000 scans as the hostile decode row, at a smaller size.
    const QString path = WriteTestFile(folder.filePath(QStringLiteral("scans.jpg")), JpegOfScans(QSize(256, 256), 3000));
    const OpenFile file(path);
    JpegBlockReader reader(file.descriptor(), nullptr, long(kBound));
    // The header reads fine; the scan limit is only met while the blocks are read, and the message
    // must name kMaxJpegScans exactly.
    QVERIFY(reader.readHeader());
    QVERIFY(!reader.readBlocks());
    QCOMPARE(reader.message(), QStringLiteral("More than %1 scans").arg(kMaxJpegScans));
}

QTEST_GUILESS_MAIN(TestPictureDecode)
#include "test_picturedecode.moc"
