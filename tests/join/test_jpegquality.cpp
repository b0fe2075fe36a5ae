// C++
#include <algorithm>

// POSIX
#include <unistd.h>
#include <array>
#include <optional>

// Qt
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/jpegquality.h"
#include "join/picturemeasure.h"
#include "support/qualitypictures.h"
#include "support/testpictures.h"

using namespace tessaline;

// Lets QTest data columns hold std::optional<int>, so a row can expect a quality or none at all,
// meaning that no usable table was read.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {
constexpr char kSoi[] = "\xFF\xD8";

// A flat table with every value 1. The header rows expect it to read as quality 100.
constexpr std::array<int, 64> kOnes = [] {
    std::array<int, 64> ones{};
    ones.fill(1);
    return ones;
}();

// Where each value of the natural order sits in the zigzag order a DQT segment stores.
constexpr std::array<int, 64> kZigzag = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
    3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
    10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
    21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

// The length field counts its own two bytes plus the payload and is stored high byte first. For
// example, one 8-bit table has a 65-byte payload, so the length is 67 and is written as 0x00 0x43.
QByteArray Segment(int marker, const QByteArray& payload)
{
    const int length = int(payload.size()) + 2;
    QByteArray segment;
    segment.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF));
    return segment + payload;
}

// One table as a DQT segment stores it: the precision and slot byte, then the values in zigzag order.
QByteArray Table(int slot, const std::array<int, 64>& base, int multiplier = 1, bool sixteenBit = false)
{
    // 64 bytes for an 8-bit table, or 128 bytes for a 16-bit one, which stores each value high
    // byte first.
    QByteArray values(64 * (sixteenBit ? 2 : 1), '\0');
    for (int i = 0; i < 64; ++i) {
        const int value = base[i] * multiplier;
        if (sixteenBit) {
            // Value i of the natural order goes to position kZigzag[i], doubled here because each
            // 16-bit value takes two bytes.
            values[2 * kZigzag[i]] = char(value >> 8);
            values[2 * kZigzag[i] + 1] = char(value & 0xFF);
        } else {
            // An 8-bit table cannot hold more than 255. With multiplier 5, every standard value
            // above 51 is clamped to 255, and the header rows still expect quality 10 from such a
            // table.
            values[kZigzag[i]] = char(std::min(value, 255));
        }
    }
    // The leading byte puts the precision in the high nibble (0x10 for 16-bit) and the slot in the
    // low nibble. Slot 1 at 8 bits gives 0x01.
    return char((sixteenBit ? 0x10 : 0) | slot) + values;
}

// Several tables can be concatenated into one payload, as the "two tables in one segment" row
// does.
QByteArray Dqt(const QByteArray& tables)
{
    return Segment(0xDB, tables);
}

// A frame header whose components use the given table slots.
QByteArray Sof(std::initializer_list<int> tableSlots)
{
    // Fixed frame bytes come first, then the number of components that follow.
    QByteArray payload("\x08\x00\x10\x00\x10", 5);
    payload += char(tableSlots.size());
    char id = 1;
    for (const int slot : tableSlots)
        payload.append(id++).append(char(0x11)).append(char(slot));
    return Segment(0xC0, payload);
}

// A file that counts the bytes read from it.
class CountingFile : public QFile
{
public:
    using QFile::QFile;
    // Keeps adding up over every read, so it gives the total bytes the code under test pulled from
    // the file.
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 read = QFile::readData(data, maxSize);
        // A failed read returns -1. Clamping it to 0 keeps an error from lowering the count.
        bytesRead += std::max<qint64>(read, 0);
        return read;
    }
};

// A start-of-scan segment. In the header rows, anything after it counts as picture data, so a
// table placed after it is not read.
const QByteArray kSos = Segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));

// One APP2 segment carrying part number of count of an ICC profile.
QByteArray IccChunk(int number, int count, const QByteArray& part)
{
    // The 12-byte identifier includes the terminating NUL of "ICC_PROFILE". The part number and
    // total count follow, and the reader uses them to put the parts back together.
    return Segment(0xE2, QByteArray("ICC_PROFILE", 12) + char(number) + char(count) + part);
}

// Runs the table reader and then the quality conversion over an in-memory buffer, so each header
// row exercises both steps together without touching a file.
std::optional<int> QualityOfBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QualityFromQuantTables(ReadJpegQuantTables(buffer));
}
}

class TestJpegQuality : public QObject
{
    Q_OBJECT

private slots:
    void readsQualityEncodersWrote_data();
    void readsQualityEncodersWrote();
    void fileWithoutTablesFallsBackToRatio();
    void headerBytes_data();
    void headerBytes();
    void cutOrScrambledHeadersAreSafe();
    void profileAndComponents_data();
    void profileAndComponents();
    void endMarker_data();
    void endMarker();
    void everyCutIsSeen();
    void paddingAfterTheEndIsNotRead();
    void longReadAsksToGoOn();

private:
    // Holds every file the tests write. The whole folder goes away when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

void TestJpegQuality::readsQualityEncodersWrote_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("tolerance");
    const QImage photo = PhotoLikePicture(QSize(96, 64), 7, 24);
    // Adds one row per encoded picture. The path comes back empty when an encoder failed, which
    // the test checks before loading.
    for (const EncodedPicture& picture : WriteEncodedPictures(m_dir.filePath(QStringLiteral("encoded")), photo))
        QTest::newRow(qPrintable(picture.name)) << picture.path << picture.quality << picture.tolerance;
}

void TestJpegQuality::readsQualityEncodersWrote()
{
    QFETCH(QString, path);
    QFETCH(int, quality);
    QFETCH(int, tolerance);
    QVERIFY2(!path.isEmpty(), "the encoder failed");
    PictureSurface surface;
    QVERIFY(LoadPictureInto(surface, path));
    // Tolerance differs per row, because the estimate from an encoder's tables need not match the
    // quality it was asked for exactly.
    const int estimate = EstimateJpegQuality(surface, path);
    QVERIFY2(qAbs(estimate - quality) <= tolerance, qPrintable(QStringLiteral("estimated %1").arg(estimate)));
}

void TestJpegQuality::fileWithoutTablesFallsBackToRatio()
{
    const QString jpeg = MakeJpeg(m_dir.filePath(QStringLiteral("tables.jpg")), QSize(120, 90), 90);
    // The copy without quantisation tables must be smaller, which shows that the tables really
    // were removed.
    const QString bare = CopyWithoutQuantTables(jpeg, m_dir.filePath(QStringLiteral("bare.jpg")));
    QVERIFY(!bare.isEmpty());
    QVERIFY(QFile(bare).size() < QFile(jpeg).size());
    // PNG data under a .jpg name has no JPEG tables at all.
    const QString png = m_dir.filePath(QStringLiteral("png-named.jpg"));
    QVERIFY(PhotoLikePicture(QSize(120, 90), 3, 10).save(png, "PNG"));
    for (const QString& path : {bare, png}) {
        PictureSurface surface;
        QVERIFY(LoadPictureInto(surface, path));
        // Both files must fall back to the estimate from width, height and file size, here 120 by
        // 90 and the file's byte count.
        QCOMPARE(EstimateJpegQuality(surface, path), QualityFromCompression(120, 90, QFile(path).size()));
    }
}

void TestJpegQuality::headerBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<int>>("expected");
    const QByteArray soi(kSoi, 2);
    const std::optional<int> none;
    QTest::newRow("no bytes") << QByteArray() << none;
    QTest::newRow("no JPEG") << QByteArray("GIF89a, some picture") << none;
    QTest::newRow("start only") << soi << none;
    // The standard luminance table, unscaled, reads as quality 50.
    QTest::newRow("standard table, quality 50") << soi + Dqt(Table(0, StandardLumaTable())) + kSos << std::optional(50);
    QTest::newRow("flat table of ones, quality 100") << soi + Dqt(Table(0, kOnes)) << std::optional(100);
    // Under the usual scaling of 5000 divided by quality, a table five times the standard one
    // (500%) is quality 10.
    QTest::newRow("16-bit table scaled five times, quality 10") << soi + Dqt(Table(0, StandardLumaTable(), 5, true)) << std::optional(10);
    QTest::newRow("8-bit table clamped to 255, quality 10") << soi + Dqt(Table(0, StandardLumaTable(), 5)) << std::optional(10);
    QTest::newRow("two tables in one segment") << soi + Dqt(Table(1, StandardChromaTable()) + Table(0, StandardLumaTable())) << std::optional(50);
    // The frame's only component uses slot 1, so the plain table there decides (50), not the
    // scaled one in slot 0 (10).
    QTest::newRow("one component on slot 1") << soi + Dqt(Table(0, StandardLumaTable(), 5) + Table(1, StandardLumaTable())) + Sof({1}) << std::optional(50);
    QTest::newRow("fill bytes and a restart marker before a table")
        << soi + QByteArray("\xFF\xFF\xFF\xD0", 4) + Dqt(Table(0, StandardLumaTable())) << std::optional(50);
    // The scan comes first here, so the table after it is never read and the result is none.
    QTest::newRow("table after the first scan is not read") << soi + kSos + Dqt(Table(0, StandardLumaTable())) << none;
    // Slot 2 holds no table, so one undefined slot makes the whole result none.
    QTest::newRow("component on an undefined slot") << soi + Dqt(Table(0, StandardLumaTable())) + Sof({2, 1, 1}) << none;
    // A slot number that no table can have is ignored, and slot 0's table still gives 50.
    QTest::newRow("component slot out of range keeps slot 0") << soi + Dqt(Table(0, StandardLumaTable())) + Sof({9}) << std::optional(50);
    QTest::newRow("precision 2 is no table") << soi + Dqt(Table(0, StandardLumaTable()).replace(0, 1, "\x20")) << none;
    QTest::newRow("slot 5 is no table") << soi + Dqt(Table(0, StandardLumaTable()).replace(0, 1, "\x05")) << none;
    QTest::newRow("table cut short inside its segment") << soi + Dqt(Table(0, StandardLumaTable()).left(40)) << none;
    QTest::newRow("segment longer than the file") << soi + Dqt(Table(0, StandardLumaTable())).chopped(1) << none;
    // A length of 1 is below the minimum of 2, so reading stops there even though a valid table
    // follows.
    QTest::newRow("length below 2") << soi + QByteArray("\xFF\xDB\x00\x01", 4) + Dqt(Table(0, StandardLumaTable())) << none;
    // A skipped segment of length 0xFFFF runs past the end, so the table after it is never
    // reached.
    QTest::newRow("skipped segment longer than the file")
        << soi + QByteArray("\xFF\xE1\xFF\xFF", 4) + Dqt(Table(0, StandardLumaTable())) << none;
    QTest::newRow("stuffed zero where a marker belongs") << soi + QByteArray("\xFF\x00", 2) + Dqt(Table(0, StandardLumaTable())) << none;
    QTest::newRow("a profile segment before the table") << soi + IccChunk(1, 1, "profile") + Dqt(Table(0, StandardLumaTable())) << std::optional(50);
    // The trailing marker has only one of its two length bytes, yet the table already read still
    // counts.
    QTest::newRow("tables before a cut are kept") << soi + Dqt(Table(0, StandardLumaTable())) + QByteArray("\xFF\xE0\x00", 3) << std::optional(50);
}

void TestJpegQuality::headerBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(QualityOfBytes(bytes), expected);
}

void TestJpegQuality::cutOrScrambledHeadersAreSafe()
{
    QFile file(MakeJpeg(m_dir.filePath(QStringLiteral("whole.jpg")), QSize(40, 30), 85));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    // Marks where the first scan begins. The cuts below run up to just past its marker.
    const qsizetype scan = whole.indexOf("\xFF\xDA");
    QVERIFY(scan > 0);
    // A header cut anywhere reads no table or only whole ones, which still say 85.
    for (qsizetype length = 0; length <= scan + 2; ++length) {
        const std::optional<int> quality = QualityOfBytes(whole.left(length));
        QVERIFY2(!quality || *quality == 85, qPrintable(QString::number(length)));
    }
    QCOMPARE(QualityOfBytes(whole), std::optional(85));
    // Flipped bytes anywhere in the header must never read past the end (the sanitizer build watches).
    QRandomGenerator random(11);
    for (int round = 0; round < 3000; ++round) {
        // The header plus 16 bytes gets four random bytes overwritten and is then cut at a random
        // length, anywhere from empty to whole.
        QByteArray scrambled = whole.left(scan + 16);
        for (int flip = 0; flip < 4; ++flip)
            scrambled[random.bounded(int(scrambled.size()))] = char(random.bounded(256));
        const std::optional<int> quality = QualityOfBytes(scrambled.left(random.bounded(int(scrambled.size()) + 1)));
        // Whatever the input, the result is none or a quality from 1 to 100.
        QVERIFY(!quality || (*quality >= 1 && *quality <= 100));
    }
}

void TestJpegQuality::profileAndComponents_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<int>("components");
    const QByteArray soi(kSoi, 2);
    // Three components, which every row except the out-of-order one expects.
    const QByteArray colourFrame = Sof({0, 1, 1});
    QTest::newRow("no profile") << soi + colourFrame + kSos << QByteArray() << 3;
    QTest::newRow("one part") << soi + IccChunk(1, 1, "whole") + colourFrame + kSos << QByteArray("whole") << 3;
    // The second part comes first in the file, yet the profile is joined in number order, "first"
    // then "second".
    QTest::newRow("parts out of order")
        << soi + IccChunk(2, 2, "second") + IccChunk(1, 2, "first") + Sof({0}) + kSos << QByteArray("firstsecond") << 1;
    // Part 2 of 3 is absent, so no profile is reported at all.
    QTest::newRow("a part missing") << soi + IccChunk(1, 3, "first") + IccChunk(3, 3, "third") + colourFrame + kSos
                                    << QByteArray() << 3;
    // APP2 data without the ICC identifier is not taken as a profile.
    QTest::newRow("other APP2 data") << soi + Segment(0xE2, "MPF\0data") + colourFrame + kSos << QByteArray() << 3;
    // There is no scan, so even the whole single part is dropped, while the component count of 3
    // still comes from the frame.
    QTest::newRow("cut before the scan") << soi + IccChunk(1, 1, "whole") + colourFrame << QByteArray() << 3;
}

// A profile counts only when every part of it is there, in front of the picture data.
void TestJpegQuality::profileAndComponents()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, profile);
    QFETCH(int, components);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const JpegColours colours = ReadJpegColours(buffer);
    QCOMPARE(colours.iccProfile, profile);
    QCOMPARE(colours.components, components);
    QCOMPARE(colours.precision, 8);
}

void TestJpegQuality::endMarker_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cutShort");
    QFile file(MakeJpeg(m_dir.filePath(QStringLiteral("end.jpg")), QSize(120, 90), 85));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    QVERIFY(whole.endsWith("\xFF\xD9"));
    const QByteArray soi(kSoi, 2);
    // An EXIF thumbnail is a whole JPEG inside the header, with an end marker of its own.
    const QByteArray withThumbnail = soi + Segment(0xE1, QByteArray("Exif\0\0", 6) + whole) + whole.mid(2);
    QTest::newRow("whole") << whole << false;
    QTest::newRow("cut inside the picture data") << whole.left(whole.size() * 2 / 3) << true;
    QTest::newRow("cut inside the end marker") << whole.chopped(1) << true;
    // Cuts three bytes before the first scan marker, inside the header.
    QTest::newRow("cut inside the header") << whole.left(whole.indexOf("\xFF\xDA") - 3) << true;
    QTest::newRow("zero padding after the end") << whole + QByteArray(4096, '\0') << false;
    QTest::newRow("cut, then zero padding") << whole.left(whole.size() / 2) + QByteArray(4096, '\0') << true;
    // A long trailer with no end marker of its own after the real end must not make the picture
    // count as cut.
    QTest::newRow("a phone's video after the end") << whole + QByteArray(200000, '\x5A') + "ftypmp42" << false;
    QTest::newRow("thumbnail whole, picture cut") << withThumbnail.left(withThumbnail.size() - 100) << true;
    QTest::newRow("thumbnail and picture whole") << withThumbnail << false;
    // The end marker is found across the boundary of the chunks the file is read back in.
    QTest::newRow("end marker split between chunks") << whole + QByteArray(64 * 1024 - 1, '\0') << false;
    // Trailers longer than the last bytes read first: the picture data is read up to its end.
    const QByteArray longPadding(300000, '\0');
    QTest::newRow("long zero padding after the end") << whole + longPadding << false;
    QTest::newRow("cut, then long zero padding") << whole.left(whole.size() / 2) + longPadding << true;
    // The picture data is read from the first scan's marker on, 64 KiB at a time.
    const QByteArray toFirstScan = whole.left(whole.indexOf("\xFF\xDA") + 2);
    QTest::newRow("end marker split between data chunks")
        << toFirstScan + QByteArray(64 * 1024 - 1, '\x5A') + "\xFF\xD9" + longPadding << false;
    QBuffer progressive;
    progressive.open(QIODevice::WriteOnly);
    QImageWriter writer(&progressive, "jpeg");
    writer.setProgressiveScanWrite(true);
    QVERIFY(writer.write(PhotoLikePicture(QSize(400, 300), 3, 24)));
    const QByteArray scans = progressive.data();
    // More than one scan marker shows that the writer really produced a progressive file.
    QVERIFY(scans.count("\xFF\xDA") > 1);
    QTest::newRow("progressive, long padding") << scans + longPadding << false;
    QTest::newRow("progressive cut in a later scan, long padding")
        << scans.left(scans.lastIndexOf("\xFF\xDA") + 40) + longPadding << true;
    // A start marker alone counts as cut short, while non-JPEG bytes and empty input do not.
    QTest::newRow("start of image only") << soi << true;
    QTest::newRow("no JPEG") << QByteArray("GIF89a, some picture") << false;
    QTest::newRow("no bytes") << QByteArray() << false;
    // Tables followed directly by the end marker have no picture data, yet the file is still
    // whole.
    QTest::newRow("tables only, no picture") << soi + Dqt(Table(0, StandardLumaTable())) + "\xFF\xD9" << false;
}

void TestJpegQuality::endMarker()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cutShort);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(JpegIsCutShort(buffer), cutShort);
}

void TestJpegQuality::everyCutIsSeen()
{
    const QString path = MakeJpeg(m_dir.filePath(QStringLiteral("cut.jpg")), QSize(64, 48), 85);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray whole = file.readAll();
    QVERIFY(!JpegIsCutShort(path));
    // Starts from 2, just the start marker, and stops one byte short of whole, so every proper
    // prefix must be reported as cut.
    for (qsizetype length = 2; length < whole.size(); ++length) {
        QBuffer buffer;
        buffer.setData(whole.left(length));
        buffer.open(QIODevice::ReadOnly);
        QVERIFY2(JpegIsCutShort(buffer), qPrintable(QString::number(length)));
    }
    // A file that cannot be opened is not reported as cut short.
    QVERIFY(!JpegIsCutShort(m_dir.filePath(QStringLiteral("missing.jpg"))));
}

// 500 MB after a whole picture (a sparse file, so the test writes nothing of it) cost one read of
// the last bytes and one of the picture data, never the padding.
void TestJpegQuality::paddingAfterTheEndIsNotRead()
{
    const QString path = MakeJpeg(m_dir.filePath(QStringLiteral("padded.jpg")), QSize(120, 90), 85);
    const qint64 pictureSize = QFileInfo(path).size();
    constexpr qint64 kPadding = 500LL * 1024 * 1024;
    // truncate lengthens the file with a hole of zeros, so about 500 MiB of padding costs no
    // writing.
    QVERIFY(truncate(QFile::encodeName(path).constData(), pictureSize + kPadding) == 0);
    CountingFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int asked = 0;
    // The callback always answers yes, so only the reader's own limits can keep it out of the
    // padding.
    QVERIFY(!JpegIsCutShort(file, [&] { return ++asked > 0; }));
    // Reading must stay below the picture size plus 256 KiB, far less than the 500 MiB of padding.
    QVERIFY2(file.bytesRead < pictureSize + 256 * 1024, qPrintable(QString::number(file.bytesRead)));
}

// A file cut short is read to its end, asking after each stretch whether to go on; a no ends the
// reading there.
void TestJpegQuality::longReadAsksToGoOn()
{
    const QString path = MakeJpeg(m_dir.filePath(QStringLiteral("long.jpg")), QSize(120, 90), 85);
    QFile whole(path);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cutPath = m_dir.filePath(QStringLiteral("long-cut.jpg"));
    QFile cut(cutPath);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Keeps the header and 20 bytes of the first scan, then adds 4 MiB of filler with no end
    // marker, so the reader has to go through all of it.
    cut.write(bytes.left(bytes.indexOf("\xFF\xDA") + 20) + QByteArray(4 * 1024 * 1024, '\x5A'));
    cut.close();
    int asked = 0;
    QVERIFY(JpegIsCutShort(cutPath, [&] { return ++asked > 0; }));
    // 4 MiB read in 64 KiB stretches is 64 stretches. At least 60 questions shows that it asked
    // after each one.
    QVERIFY2(asked >= 60, qPrintable(QString::number(asked)));

    CountingFile file(cutPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    asked = 0;
    // Answers yes twice and no on the third question. Once the reading is cut off, the file is not
    // reported as cut short.
    QVERIFY(!JpegIsCutShort(file, [&] { return ++asked < 3; }));
    QCOMPARE(asked, 3);
    // Stopping on the third answer keeps the reading under six 64 KiB chunks.
    QVERIFY2(file.bytesRead < 6 * 64 * 1024, qPrintable(QString::number(file.bytesRead)));
}

QTEST_MAIN(TestJpegQuality)
#include "test_jpegquality.moc"
