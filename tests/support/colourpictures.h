#pragma once

// Qt
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tessaline {

// How a test picture stores its colours.
enum class ColourStoring {
    Srgb,          // a JPEG without a profile
    Gray,          // a grayscale JPEG without a profile
    Gray16Tiff,    // a 16-bit grayscale TIFF
    GrayProfiled,  // a grayscale JPEG with a gray profile
    AdobeRgb,      // JPEGs with an embedded RGB profile other than sRGB
    ProPhoto,
    WideGamut,
    AdobeRgbTurned, // Adobe RGB stored a quarter turn back, with the EXIF orientation that turns it upright
    Cmyk,          // a CMYK JPEG without a profile
    CmykProfiled,  // a CMYK JPEG with a CMYK profile
    PalettePng,    // a palette PNG whose clear entry keeps green
    RgbaPng,       // an RGBA PNG that keeps green under its clear half
    FullOfMetadata // an sRGB JPEG with GPS, serial number, maker, dates, thumbnail, XMP, IPTC and a comment
};

// A picture written for a test: its file, and what a colour-managed viewer shows of it on white.
struct ColourPicture
{
    QString path;
    QImage shown;
};

// Writes a picture of this size stored this way into folder, under a name starting with name;
// fails the running test when it cannot. The colours lie within every profile's gamut.
ColourPicture MakeColourPicture(const QString& folder, const QString& name, ColourStoring storing, QSize size);

// Writes the sRGB JPEG at sourcePath again at path, converted into Adobe RGB with that profile
// embedded, at quality 90.
QString AdobeRgbCopy(const QString& sourcePath, const QString& path);

// The metadata exiftool finds in a picture, as "Group:Tag" names, beyond what describes the JPEG
// data itself (its file, JFIF header and sizes).
QStringList MetadataOf(const QString& path);

// The number of colour components of a JPEG file, as exiftool reads its header.
int ColourComponentsOf(const QString& path);

} // namespace tessaline
