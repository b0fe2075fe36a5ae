// Qt
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/joinplanner.h"
#include "join/outputformat.h"
#include "support/colourpictures.h"
#include "support/enginefixtures.h"
#include "support/joinrig.h"
#include "support/photopictures.h"
#include "support/testpictures.h"

using namespace tessaline;

// Registers the enum with Qt's meta-type system, which QTest::addColumn<OutputFormat> and QFETCH
// need to store it in and read it back from the data table.
Q_DECLARE_METATYPE(tessaline::OutputFormat)

namespace {
// A screenshot as people join them: lines of dark text on a light page, with a coloured bar.
QString MakeScreenshotPng(const QString& path, QSize size, int firstLine)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 245));
    QPainter painter(&page);
    painter.fillRect(QRect(0, 0, size.width(), 12), QColor(40, 90, 200));
    painter.setPen(QColor(20, 20, 20));
    for (int y = 24, line = firstLine; y < size.height(); y += 16, ++line)
        painter.drawText(6, y, QStringLiteral("Line %1 of the page, with some words").arg(line));
    // Ends the painter before saving so every stroke is in the image when it is written.
    painter.end();
    // A missing input would break every test, so the whole run stops here.
    if (!page.save(path, "png"))
        qFatal("Cannot write %s", qPrintable(path));
    return path;
}

// What the file's first bytes say it is, through Qt's own readers: "jpeg", "png", "webp".
QByteArray DecodedFormatOf(const QString& path)
{
    QImageReader reader(path);
    // Ignores the extension and sniffs the bytes, so a .png file holding JPEG data reports "jpeg"
    // and the test sees what was really written.
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

// WebP files hold lossless pictures in a "VP8L" chunk, lossy ones in "VP8 ".
QByteArray WebPChunkOf(const QString& path)
{
    QFile file(path);
    // A WebP file opens with "RIFF", four size bytes and "WEBP"; bytes 12 to 15 name the first
    // chunk. An empty array, when the file cannot be opened, fails the comparison.
    return file.open(QIODevice::ReadOnly) ? file.read(16).mid(12, 4) : QByteArray();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage Rgb(const QString& path)
{
    // Converting both sides to RGB32 makes equality compare pixels rather than whatever storage
    // format each decoder picks.
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}
}

// The joined picture in each format: written by the tool, read back by Qt's decoders at the
// planned size, under a free name of the format's extension, and refused before the tool runs
// when the format cannot hold it.
class TestOutputFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every input path below lives in m_in, so a failed temporary folder stops the tests
        // early.
        QVERIFY(m_in.isValid());
        // One JPEG photo joins the two PNG screenshots in the first test, so inputs of mixed
        // formats go into every output format.
        m_photo = MakePhotoJpeg(m_in.filePath("photo.jpg"), QSize(160, 120));
        m_shots << MakeScreenshotPng(m_in.filePath("shot1.png"), QSize(200, 150), 1)
                << MakeScreenshotPng(m_in.filePath("shot2.png"), QSize(200, 150), 9);
    }

    void eachFormatReadsBackAtThePlannedSize_data()
    {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<QByteArray>("decoded");
        QTest::addColumn<QByteArray>("webpChunk");
        const struct
        {
            const char* name;
            OutputFormat format;
            QByteArray decoded;
            QByteArray chunk;
        } formats[] = {{"JPEG", OutputFormat::Jpeg, "jpeg", ""},
                       {"PNG", OutputFormat::Png, "png", ""},
                       {"WebP", OutputFormat::WebP, "webp", "VP8 "},
                       {"lossless WebP", OutputFormat::WebPLossless, "webp", "VP8L"}};
        // Each format runs three ways: as it is, with 10 pixels of spacing, and reduced, giving
        // twelve rows.
        for (const auto& format : formats) {
            QTest::addRow("%s, plain", format.name) << format.format << 0 << false << format.decoded << format.chunk;
            QTest::addRow("%s, arranged", format.name) << format.format << 10 << false << format.decoded << format.chunk;
            QTest::addRow("%s, reduced", format.name) << format.format << 0 << true << format.decoded << format.chunk;
        }
    }
    void eachFormatReadsBackAtThePlannedSize()
    {
        QFETCH(OutputFormat, format);
        QFETCH(int, spacing);
        QFETCH(bool, reduce);
        QFETCH(QByteArray, decoded);
        QFETCH(QByteArray, webpChunk);
        QTemporaryDir out;
        JoinRig rig(out.path());
        // The photo comes first, then both screenshots.
        rig.files = QStringList{m_photo} + m_shots;
        rig.options.format = format;
        rig.options.layout.spacing = spacing;
        rig.options.reduce = reduce;
        rig.options.reducePercent = 60;
        const std::optional<JoinOutcome> outcome = rig.run();
        // Stops the row before the outcome is dereferenced below.
        QVERIFY(outcome);
        QCOMPARE(outcome->status, JoinOutcome::Status::Done);
        // The output folder is new and empty, so the free name is joined with no number, followed
        // by the format's extension.
        QCOMPARE(outcome->outputPath, out.filePath(QStringLiteral("joined.") + FormatExtension(format)));
        // Sniffing the content proves the bytes are in the chosen format, not just the name.
        QCOMPARE(DecodedFormatOf(outcome->outputPath), decoded);
        const QImage written(outcome->outputPath);
        QVERIFY(!written.isNull());
        // The plan's size already accounts for spacing and reduction, so the decoded size checks
        // that the tool followed the plan.
        QCOMPARE(written.size(), outcome->plan->joinedSize);
        if (!webpChunk.isEmpty())
            QCOMPARE(WebPChunkOf(outcome->outputPath), webpChunk);
        // JPEG rows are excused from this message check; every other format must name itself in
        // the message.
        QVERIFY2(format == OutputFormat::Jpeg || outcome->message.contains(QStringLiteral("Joined as ") + FormatName(format)),
                 qPrintable(outcome->message));
    }

    // Screenshots joined to a lossless format come out pixel for pixel as they went in.
    void losslessFormatsKeepEveryPixel_data()
    {
        QTest::addColumn<OutputFormat>("format");
        QTest::newRow("PNG") << OutputFormat::Png;
        QTest::newRow("lossless WebP") << OutputFormat::WebPLossless;
    }
    void losslessFormatsKeepEveryPixel()
    {
        QFETCH(OutputFormat, format);
        QTemporaryDir out;
        JoinRig rig(out.path());
        rig.files = m_shots;
        rig.options.format = format;
        // Stacking two 200 by 150 shots gives 200 by 300, the size of the expected picture below.
        rig.options.orientation = Orientation::Vertical;
        const std::optional<JoinOutcome> outcome = rig.run();
        QCOMPARE(outcome->status, JoinOutcome::Status::Done);
        // Left unfilled because the two drawImage calls cover all of its 300 rows, the second
        // starting at row 150.
        QImage expected(200, 300, QImage::Format_RGB32);
        QPainter painter(&expected);
        painter.drawImage(0, 0, Rgb(m_shots.at(0)));
        painter.drawImage(0, 150, Rgb(m_shots.at(1)));
        painter.end();
        // Exact equality of RGB32 images: one changed pixel fails the row.
        QCOMPARE(Rgb(outcome->outputPath), expected);
    }

    // The free name follows the format: a taken joined.png leads to joined1.png, and a joined.jpg
    // takes nothing from a PNG join.
    void freeNameFollowsTheFormat()
    {
        QTemporaryDir out;
        // Both files hold five bytes, "taken"; the size check at the end shows joined.png was left
        // alone.
        WriteTestFile(out.filePath("joined.jpg"), "taken");
        WriteTestFile(out.filePath("joined.png"), "taken");
        JoinRig rig(out.path());
        rig.files = m_shots;
        rig.options.format = OutputFormat::Png;
        // joined.png is taken, so the PNG join moves on to joined1.png; the taken joined.jpg plays
        // no part.
        QCOMPARE(rig.run()->outputPath, out.filePath("joined1.png"));
        rig.options.format = OutputFormat::WebP;
        // The same folder now also holds joined1.png, yet joined.webp is free, so a WebP join
        // keeps the plain name.
        QCOMPARE(rig.run()->outputPath, out.filePath("joined.webp"));
        QCOMPARE(EntriesOf(out.path()), QStringList({"joined.jpg", "joined.png", "joined.webp", "joined1.png"}));
        QCOMPARE(QFile(out.filePath("joined.png")).size(), qint64(5));
    }

    // libwebp stores at most 16 383 pixels a side: a longer join is refused before the tool runs,
    // while PNG takes it.
    void webpPastItsLimitIsRefusedBeforeTheToolRuns_data()
    {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("refused");
        // The rows straddle each limit: 16383 passes and 16384 is refused for both kinds of WebP,
        // and 65501 is one past the JPEG limit of 65500 that PNG still takes.
        QTest::newRow("WebP at its limit") << OutputFormat::WebP << 16383 << false;
        QTest::newRow("WebP one past it") << OutputFormat::WebP << 16384 << true;
        QTest::newRow("lossless WebP one past it") << OutputFormat::WebPLossless << 16384 << true;
        QTest::newRow("PNG past JPEG's limit") << OutputFormat::Png << 65501 << false;
        QTest::newRow("JPEG past its limit") << OutputFormat::Jpeg << 65501 << true;
    }
    void webpPastItsLimitIsRefusedBeforeTheToolRuns()
    {
        QFETCH(OutputFormat, format);
        QFETCH(int, width);
        QFETCH(bool, refused);
        QTemporaryDir out;
        // The halves add up to the exact width, e.g. 16383 splits into 8191 and 8192.
        const QString left = MakeFlatJpeg(out.filePath("left.jpg"), QSize(width / 2, 8), Qt::gray);
        const QString right = MakeFlatJpeg(out.filePath("right.jpg"), QSize(width - width / 2, 8), Qt::gray);
        JoinOptions options;
        options.outputFolder = out.path();
        options.format = format;
        // Only plans the join; the plan is filled in even when refused, so its width can be
        // checked either way.
        const PlannedJoin planned = PlanRequest({{left, right}, options}, JoinEnvironmentIn(out.path()));
        QVERIFY(planned.plan);
        QCOMPARE(planned.plan->joinedSize.width(), width);
        QCOMPARE(planned.refusal.has_value(), refused);
        if (refused) {
            // The limit named in the message depends on the format: 65500 for JPEG, 16383 for the
            // WebP rows.
            const int limit = format == OutputFormat::Jpeg ? 65500 : 16383;
            QVERIFY2(planned.refusal->message.contains(QStringLiteral("can be at most %1 pixels wide").arg(limit)),
                     qPrintable(planned.refusal->message));
        }
    }

    // Lossless formats keep every pixel: no quality makes them fit a size limit.
    void losslessFormatWithALimitIsRefused_data()
    {
        QTest::addColumn<OutputFormat>("format");
        QTest::newRow("PNG") << OutputFormat::Png;
        QTest::newRow("lossless WebP") << OutputFormat::WebPLossless;
    }
    void losslessFormatWithALimitIsRefused()
    {
        QFETCH(OutputFormat, format);
        QTemporaryDir out;
        JoinRig rig(out.path());
        rig.files = m_shots;
        rig.options.format = format;
        // A limit of one million bytes, which a lossless format cannot promise to meet.
        rig.options.maxBytes = 1000 * 1000;
        const std::optional<JoinOutcome> outcome = rig.run();
        QCOMPARE(outcome->status, JoinOutcome::Status::Refused);
        QVERIFY2(outcome->message.contains(QStringLiteral("A %1 picture keeps every pixel").arg(FormatName(format)))
                     && outcome->message.contains(QStringLiteral("Remove the size limit, or save as JPEG or WebP.")),
                 qPrintable(outcome->message));
        // The refusal comes before anything is written, so the folder stays empty.
        QVERIFY(EntriesOf(out.path()).isEmpty());
    }

    // WebP with a size limit: the file at the quality chosen when it fits, never a higher quality;
    // else libwebp's search for the limit; a limit below the smallest is refused, nothing written.
    void webpSizeLimit_data()
    {
        QTest::addColumn<int>("limitPercent"); // of the file at the quality chosen, without a limit
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("adobeRgb"); // photos whose colours the join converts itself, in each run
        QTest::newRow("above the file at the quality chosen") << 150 << true << false;
        QTest::newRow("half of it") << 50 << true << false;
        QTest::newRow("half of it, photos in Adobe RGB") << 50 << true << true;
        QTest::newRow("a fifth of it") << 20 << true << false;
        QTest::newRow("below the smallest") << 0 << false << false;
    }
    void webpSizeLimit()
    {
        QFETCH(int, limitPercent);
        QFETCH(bool, written);
        QFETCH(bool, adobeRgb);
        // Photos larger than the shared 160 by 120 one give the encoder enough bytes for the limit
        // to matter.
        QStringList photos{MakePhotoJpeg(m_in.filePath("limit1.jpg"), QSize(400, 300)),
                           MakePhotoJpeg(m_in.filePath("limit2.jpg"), QSize(300, 400))};
        if (adobeRgb) {
            for (QString& photo : photos)
                photo = AdobeRgbCopy(photo, photo + QStringLiteral(".adobe.jpg"));
        }
        QTemporaryDir out;
        JoinRig rig(out.path());
        rig.files = photos;
        rig.options.format = OutputFormat::WebP;
        // A fixed quality makes the unlimited file the baseline every limit is measured against.
        rig.options.fixedQuality = 90;
        // The first run, with no limit, writes joined.webp; the second run uses the same rig with
        // the limit set.
        const QByteArray unlimited = ReadAll(rig.run()->outputPath);
        QVERIFY(!unlimited.isEmpty());
        // E.g. a 40 000-byte baseline at 50 gives a limit of 20 000; the 0 row is raised to 100
        // bytes, below anything the encoder can reach.
        rig.options.maxBytes = std::max<qint64>(100, unlimited.size() * limitPercent / 100);
        const std::optional<JoinOutcome> outcome = rig.run();
        if (!written) {
            QCOMPARE(outcome->status, JoinOutcome::Status::Refused);
            QVERIFY2(outcome->message.contains(QStringLiteral("more than the limit of 1 KB")), qPrintable(outcome->message));
            // Only the first run's joined.webp remains: the refused run wrote nothing.
            QCOMPARE(EntriesOf(out.path()), QStringList{"joined.webp"});
            return;
        }
        QCOMPARE(outcome->status, JoinOutcome::Status::Done);
        QCOMPARE(outcome->plan->inputs.first().convertsProfile, adobeRgb);
        const QByteArray limited = ReadAll(outcome->outputPath);
        QVERIFY2(limited.size() <= rig.options.maxBytes, qPrintable(QString::number(limited.size())));
        // With the limit above the baseline the file must be byte for byte the baseline, never a
        // higher quality.
        if (limitPercent >= 100)
            QCOMPARE(limited, unlimited);
        else
            QVERIFY2(limited.size() >= rig.options.maxBytes * 8 / 10, qPrintable(QString::number(limited.size())));
        QCOMPARE(QImage(outcome->outputPath).size(), outcome->plan->joinedSize);
    }

    // An exact name must end in the chosen format's extension: y.png never holds JPEG data.
    void exactNameMustNameTheFormat_data()
    {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("JPEG as .jpg") << OutputFormat::Jpeg << "y.jpg" << "";
        QTest::newRow("JPEG as .JPEG") << OutputFormat::Jpeg << "y.JPEG" << "";
        QTest::newRow("PNG as .png") << OutputFormat::Png << "y.png" << "";
        QTest::newRow("lossless WebP as .webp") << OutputFormat::WebPLossless << "y.webp" << "";
        // Each refusal keeps %1 for the path, filled in at the comparison below.
        QTest::newRow("JPEG as .png") << OutputFormat::Jpeg << "y.png"
                                      << "Cannot save a JPEG picture as %1: that name says PNG. End the name in .jpg or .jpeg";
        QTest::newRow("WebP as .jpg") << OutputFormat::WebP << "y.jpg" << "Cannot save a WebP picture as %1: that name says JPEG. "
                                                                           "End the name in .webp";
        QTest::newRow("PNG as .gif") << OutputFormat::Png << "y.gif"
                                     << "that name ends in no extension of a format Tessaline writes. End the name in .png";
        QTest::newRow("PNG without an extension") << OutputFormat::Png << "y" << "that name ends in no extension";
    }
    void exactNameMustNameTheFormat()
    {
        QFETCH(OutputFormat, format);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QTemporaryDir out;
        JoinOptions options;
        options.format = format;
        const QString path = out.filePath(name);
        // The third field of the request is the exact output path, checked against the format
        // while planning.
        const PlannedJoin planned = PlanRequest({m_shots, options, path}, JoinEnvironmentIn(out.path()));
        if (refusal.isEmpty()) {
            QVERIFY2(!planned.refusal, qPrintable(planned.refusal->message));
            return;
        }
        QVERIFY(planned.refusal);
        QVERIFY2(planned.refusal->message.contains(refusal.arg(path)), qPrintable(planned.refusal->message));
    }

private:
    // Holds the inputs made once in initTestCase; the photos of webpSizeLimit are written here
    // too, one pair overwritten each row.
    QTemporaryDir m_in;
    QString m_photo;
    QStringList m_shots;
};

QTEST_MAIN(TestOutputFormats)
#include "test_outputformats.moc"
