// POSIX
#include <sys/stat.h>

// Qt
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "common/guardedsteps.h"
#include "join/joinplan.h"
#include "join/picturemeasure.h"
#include "support/testpictures.h"

using namespace tessaline;

class TestPictureMeasure : public QObject
{
    Q_OBJECT

private slots:
    void qualityFromCompression_data();
    void qualityFromCompression();
    void unmeasurableFigures();
    void loadsSizeFromRealJpeg();
    void refusesWhatIsNoPicture_data();
    void refusesWhatIsNoPicture();
    void estimateOfVanishedFile();
    void entriesThatWouldBlockAreNotRead_data();
    void entriesThatWouldBlockAreNotRead();

private:
    // One folder is shared by all slots. Each test names its own files, and refusesWhatIsNoPicture
    // names them by data tag, so the rows do not collide.
    QTemporaryDir m_dir;
};

void TestPictureMeasure::qualityFromCompression_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("expected");
    // The raw size is width × height × 3 bytes: 3,000,000 / 300,000 gives a ratio of 10.
    QTest::newRow("ratio 10 gives 91") << 1000.0 << 1000.0 << qint64(300000) << 91;
    // The ratio is 7 × 3 / 2 = 10.5. A raw figure that ends in one half rounds to the even
    // neighbour.
    QTest::newRow("raw 90.5 goes down to even 90") << 7.0 << 1.0 << qint64(2) << 90;   // ratio 10.5
    QTest::newRow("raw 91.5 goes up to even 92") << 19.0 << 1.0 << qint64(6) << 92;   // ratio 9.5
    // Ratios of 100 and 1000 both give 1, and ratios of 0.3 and 1 give 100, so results are held
    // between 1 and 100.
    QTest::newRow("ratio 100 gives 1") << 100.0 << 100.0 << qint64(300) << 1;
    QTest::newRow("ratio 1000 gives 1") << 1000.0 << 1000.0 << qint64(3000) << 1;
    QTest::newRow("file larger than raw data gives 100") << 10.0 << 10.0 << qint64(1000) << 100;
    QTest::newRow("ratio exactly 1 gives 100") << 10.0 << 10.0 << qint64(300) << 100;
}

void TestPictureMeasure::qualityFromCompression()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(qint64, length);
    QFETCH(int, expected);
    QCOMPARE(QualityFromCompression(width, height, length), expected);
}

void TestPictureMeasure::unmeasurableFigures()
{
    // A zero length is refused with StepFailure instead of being divided by.
    QVERIFY_THROWS_EXCEPTION(StepFailure, QualityFromCompression(10, 10, 0));
    // A raw figure below -32768 does not fit the 16-bit estimate.
    QVERIFY_THROWS_EXCEPTION(StepFailure, QualityFromCompression(40000, 40000, 1));
}

void TestPictureMeasure::loadsSizeFromRealJpeg()
{
    const QString path = MakeJpeg(m_dir.filePath(QStringLiteral("photo.jpg")), QSize(640, 480), 85);
    PictureSurface surface;
    QVERIFY(LoadPictureInto(surface, path));
    QCOMPARE(surface.size(), QSize(640, 480));
    // The quality written in the file's tables, not the guess its compression ratio gives.
    QCOMPARE(EstimateJpegQuality(surface, path), 85);
    // For this file the guess from its ratio is not 85, so the 85 above shows the quality tables
    // were read.
    QVERIFY(QualityFromCompression(640, 480, QFile(path).size()) != 85);
}

void TestPictureMeasure::refusesWhatIsNoPicture_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::newRow("text named .jpg") << QByteArray("just some words\n") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    // Only the first ten bytes of a header are written.
    QTest::newRow("cut-off JPEG header") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10) << true;
    // With create false, nothing is written, so the path does not exist.
    QTest::newRow("missing file") << QByteArray() << false;
}

void TestPictureMeasure::refusesWhatIsNoPicture()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".jpg"));
    if (create) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    PictureSurface surface;
    // The surface holds a 5x5 picture before the load. Afterwards holdsPicture is false, so a
    // failed load leaves no earlier picture behind.
    surface.hold(QSize(5, 5));
    QVERIFY(!LoadPictureInto(surface, path));
    QVERIFY(!surface.holdsPicture());
}

void TestPictureMeasure::estimateOfVanishedFile()
{
    const QString path = MakeJpeg(m_dir.filePath(QStringLiteral("gone.jpg")), QSize(64, 64));
    PictureSurface surface;
    QVERIFY(LoadPictureInto(surface, path));
    // The estimate reads the file again by its path, so removing the file after the load makes it
    // throw StepFailure.
    QFile::remove(path);
    QVERIFY_THROWS_EXCEPTION(StepFailure, EstimateJpegQuality(surface, path));
}

void TestPictureMeasure::entriesThatWouldBlockAreNotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("access");
    QTest::newRow("named pipe") << "fifo" << int(InputAccess::NotPlainFile);
    // By its type this is a regular file, so checking for a plain file alone would not refuse it.
    QTest::newRow("/proc/kmsg, a regular file of /proc") << "/proc/kmsg" << int(InputAccess::NotPlainFile);
    QTest::newRow("device") << "/dev/zero" << int(InputAccess::NotPlainFile);
    QTest::newRow("missing") << "missing" << int(InputAccess::Missing);
}

// Opening a named pipe for reading waits for a writer, and reading /proc/kmsg for the next kernel
// message: measuring would hang the job for good.
void TestPictureMeasure::entriesThatWouldBlockAreNotRead()
{
    QFETCH(QString, kind);
    QFETCH(int, access);
    QString path = kind;
    if (kind == "fifo") {
        path = m_dir.filePath(QStringLiteral("pipe.jpg"));
        // Creates a named pipe with a .jpg name; nothing ever writes to it.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "missing") {
        path = m_dir.filePath(QStringLiteral("missing.jpg"));
    }
    // AccessOf, InputFile, MeasureInput and LoadPictureInto must all refuse the entry. A
    // descriptor of -1 shows it was never opened; a blocking open would hang this test.
    QCOMPARE(int(AccessOf(path)), access);
    const InputFile file(path);
    QCOMPARE(int(file.access()), access);
    QCOMPARE(file.descriptor(), -1);
    const MeasuredInput input = MeasureInput(path);
    QCOMPARE(int(input.access), access);
    QVERIFY(!input.picture);
    QVERIFY(!input.storedSize.isValid());
    PictureSurface surface;
    QVERIFY(!LoadPictureInto(surface, path));
}

QTEST_MAIN(TestPictureMeasure)
#include "test_picturemeasure.moc"
