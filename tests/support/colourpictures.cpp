/*
 * Makes test pictures that store one source picture in different colour encodings, together with
 * what a correct decoder should show. MakeColourPicture draws a gradient with two patches and
 * saves it as PNG. It then converts it, through the tool named in JoinEnvironment and through
 * exiftool, into the file for the requested ColourStoring, and returns that file with its expected
 * appearance. MetadataOf and ColourComponentsOf read results back through exiftool. Any external
 * program that fails fails the running test through RunOrFail.
 */
#include "colourpictures.h"

// Qt
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTest>

// Local
#include "join/joinenvironment.h"

namespace tessaline {

namespace {
const QString kSrgbProfile = QStringLiteral(TESSALINE_TEST_SRGB_PROFILE);
// The colour kept under fully transparent pixels; a decoder that ignores alpha shows it instead of
// white.
const QColor kHidden(0, 200, 0);

// Runs a program to its end; fails the running test with what it said when it fails.
QByteArray RunOrFail(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits with no time limit. A crash, a non-zero exit or a failure to start fails the test, yet
    // the standard output is still returned.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        QTest::qFail(qPrintable(program + QStringLiteral(" failed: ") + process.readAllStandardError()), __FILE__, __LINE__);
    return process.readAllStandardOutput();
}

void RunTool(const QStringList& arguments)
{
    RunOrFail(JoinEnvironment().toolSource, arguments);
}

// A soft gradient beside a green and a red patch: colours within the gamut of every profile here,
// yet far enough from gray that a wrong profile moves them well beyond the tests' limit.
QImage SourcePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Red runs from 90 at the left edge towards 180, blue from 160 towards 90, and green from
        // 80 at the top towards 150; at x = width / 2, red is 135.
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(90 + 90 * x / size.width(), 80 + 70 * y / size.height(), 160 - 70 * x / size.width()));
    }
    QPainter painter(&image);
    // The left half is split into a green patch above and a red one below, and the red patch takes
    // the odd row: with height 5, green gets rows 0 to 1 and red gets rows 2 to 4.
    painter.fillRect(0, 0, size.width() / 2, size.height() / 2, QColor(40, 150, 90));
    painter.fillRect(0, size.height() / 2, size.width() / 2, size.height() - size.height() / 2, QColor(170, 70, 60));
    return image;
}

QImage Grayed(const QImage& image)
{
    // Goes through 8-bit gray and back, so gray storings are compared in the same RGB32 format as
    // the others.
    return image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
}

QString ProfileFor(ColourStoring storing)
{
    switch (storing) {
    case ColourStoring::AdobeRgb:
    case ColourStoring::AdobeRgbTurned:
        return QStringLiteral(TESSALINE_TEST_ADOBE_PROFILE);
    case ColourStoring::ProPhoto:
        return QStringLiteral(TESSALINE_TEST_PROPHOTO_PROFILE);
    case ColourStoring::WideGamut:
        return QStringLiteral(TESSALINE_TEST_WIDE_GAMUT_PROFILE);
    case ColourStoring::CmykProfiled:
        return QStringLiteral(TESSALINE_TEST_CMYK_PROFILE);
    case ColourStoring::GrayProfiled:
        return QStringLiteral(TESSALINE_TEST_GRAY_PROFILE);
    // Storings without a profile of their own get an empty string.
    default:
        return QString();
    }
}

// The right half clear, keeping green under it, as a palette or with a full alpha channel.
ColourPicture ClearHalfPng(const QString& path, QSize size, bool palette)
{
    QImage image = SourcePicture(size).convertToFormat(QImage::Format_ARGB32);
    // Columns from width / 2 on are cleared, for example columns 3 to 6 of a picture 7 pixels
    // wide.
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(kHidden.red(), kHidden.green(), kHidden.blue(), 0));
    // Threshold alpha dithering leaves each pixel either fully clear or fully opaque.
    if (palette)
        image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::ThresholdAlphaDither);
    if (!image.save(path, "PNG"))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    QImage shown(size, QImage::Format_RGB32);
    shown.fill(Qt::white);
    // The expected view is the picture drawn over white, so the clear half shows white and not the
    // hidden green.
    QPainter(&shown).drawImage(0, 0, image);
    return {path, shown};
}

void WriteMetadata(const QString& path, const QString& folder)
{
    const QString thumbnail = folder + QStringLiteral("/thumbnail.jpg");
    // The thumbnail is written beside the pictures and then embedded; exiftool's "<=" takes the
    // tag's value from that file.
    SourcePicture(QSize(32, 24)).save(thumbnail, "JPEG");
    RunOrFail(QStringLiteral("exiftool"),
              {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-GPSLatitude=48.8584"),
               QStringLiteral("-GPSLatitudeRef=N"), QStringLiteral("-GPSLongitude=2.2945"), QStringLiteral("-GPSLongitudeRef=E"),
               QStringLiteral("-Make=Lumen Optics"), QStringLiteral("-Model=LX-9"), QStringLiteral("-SerialNumber=SN-0042-7781"),
               QStringLiteral("-DateTimeOriginal=2024:05:01 10:00:00"), QStringLiteral("-CreateDate=2024:05:01 10:00:00"),
               QStringLiteral("-XMP-dc:Creator=Ada Example"), QStringLiteral("-IPTC:Keywords=private"),
               QStringLiteral("-IPTC:City=Hometown"), QStringLiteral("-Comment=at home"),
               QStringLiteral("-ThumbnailImage<=") + thumbnail, path});
}
}

ColourPicture MakeColourPicture(const QString& folder, const QString& name, ColourStoring storing, QSize size)
{
    const QString base = folder + QLatin1Char('/') + name;
    const QImage source = SourcePicture(size);
    const QString sourcePath = base + QStringLiteral("-source.png");
    // Gray storings are compared with a grayed copy, and that copy is also what the tool converts.
    const bool gray = storing == ColourStoring::Gray || storing == ColourStoring::Gray16Tiff
        || storing == ColourStoring::GrayProfiled;
    const QImage shown = gray ? Grayed(source) : source;
    // The saved PNG is the tool's input in every branch except the PNG ones, which draw their own
    // picture.
    shown.save(sourcePath, "PNG");
    const QString jpeg = base + QStringLiteral(".jpg");
    const QString quality = QStringLiteral("95");
    switch (storing) {
    case ColourStoring::Srgb:
        RunTool({sourcePath, QStringLiteral("-quality"), quality, jpeg});
        return {jpeg, shown};
    case ColourStoring::Gray:
        RunTool({sourcePath, QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-quality"), quality, jpeg});
        return {jpeg, shown};
    case ColourStoring::Gray16Tiff:
        RunTool({sourcePath, QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-depth"),
                 QStringLiteral("16"), base + QStringLiteral(".tif")});
        return {base + QStringLiteral(".tif"), shown};
    case ColourStoring::Cmyk:
        RunTool({sourcePath, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), QStringLiteral("-quality"), quality, jpeg});
        return {jpeg, shown};
    case ColourStoring::PalettePng:
    case ColourStoring::RgbaPng:
        return ClearHalfPng(base + QStringLiteral(".png"), size, storing == ColourStoring::PalettePng);
    case ColourStoring::AdobeRgbTurned:
        // Orientation 6: viewers turn it a quarter clockwise.
        RunTool({sourcePath, QStringLiteral("-rotate"), QStringLiteral("-90"), QStringLiteral("-profile"), kSrgbProfile,
                 QStringLiteral("-profile"), ProfileFor(storing), QStringLiteral("-quality"), quality, jpeg});
        // The pixels are stored turned a quarter anticlockwise and tagged with orientation 6,
        // written as a number through exiftool's "#". A viewer that applies the tag therefore sees
        // the upright picture, which is why shown stays unturned.
        RunOrFail(QStringLiteral("exiftool"),
                  {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=6"), jpeg});
        return {jpeg, shown};
    case ColourStoring::FullOfMetadata:
        RunTool({sourcePath, QStringLiteral("-quality"), quality, jpeg});
        WriteMetadata(jpeg, folder);
        return {jpeg, shown};
    default:
        // From sRGB into the profile's own values, the profile embedded.
        RunTool({sourcePath, QStringLiteral("-profile"), kSrgbProfile, QStringLiteral("-profile"), ProfileFor(storing),
                 QStringLiteral("-quality"), quality, jpeg});
        return {jpeg, shown};
    }
}

QString AdobeRgbCopy(const QString& sourcePath, const QString& path)
{
    // The same conversion into the Adobe RGB profile as the profiled branches of
    // MakeColourPicture, but from any source file and at quality 90.
    RunTool({sourcePath, QStringLiteral("-profile"), kSrgbProfile, QStringLiteral("-profile"),
             ProfileFor(ColourStoring::AdobeRgb), QStringLiteral("-quality"), QStringLiteral("90"), path});
    return path;
}

QStringList MetadataOf(const QString& path)
{
    static const QStringList describing{QStringLiteral("SourceFile"), QStringLiteral("ExifTool"), QStringLiteral("File"),
                                        QStringLiteral("JFIF"), QStringLiteral("Composite")};
    const QJsonObject tags = QJsonDocument::fromJson(RunOrFail(QStringLiteral("exiftool"),
                                                               {QStringLiteral("-j"), QStringLiteral("-a"),
                                                                QStringLiteral("-G0"), path}))
                                 .array()
                                 .first()
                                 .toObject();
    QStringList found;
    for (const QString& tag : tags.keys()) {
        const QString group = tag.section(QLatin1Char(':'), 0, 0);
        // With -G0, keys take the form "Group:Tag", and a key is kept unless its group is listed
        // above, apart from File:Comment, which is always kept. "EXIF:Make" stays and
        // "File:FileSize" goes, while "SourceFile" has no colon, so it is its own group and goes.
        if (!describing.contains(group) || tag == QStringLiteral("File:Comment"))
            found << tag;
    }
    return found;
}

int ColourComponentsOf(const QString& path)
{
    // -s3 prints the bare value; output that is not a number, including none at all, gives 0.
    return RunOrFail(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-ColorComponents"), path})
        .trimmed()
        .toInt();
}

} // namespace tessaline
