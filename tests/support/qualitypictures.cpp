/*
 * Builds JPEG fixtures whose encoder and quality are known, so a quality estimate can be checked
 * against them. Photo-like pictures come from one seeded generator. WriteEncodedPictures saves the
 * picture as a PPM source, then runs ImageMagick, cjpeg, GraphicsMagick and Qt's writer over it in
 * a fixed order, numbering outputs 1.jpg upwards. Each command-line run goes through Encoded and
 * Runs. A failed encoder does not stop the list: its entry keeps an empty path, so callers must
 * skip such entries. The standard tables serve both outside callers and WriteOwnTables, which
 * writes a table file for cjpeg's -qtables.
 */
#include "qualitypictures.h"

// C++
#include <algorithm>

// Qt
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>

namespace tessaline {

namespace {
// Absolute paths, so the encoders are not looked up on PATH; when one is not installed its process
// fails to start and each of its pictures keeps an empty path.
const QString kImageMagick = QStringLiteral("/usr/bin/convert-im6.q16");
const QString kCjpeg = QStringLiteral("/usr/bin/cjpeg");
const QString kGraphicsMagick = QStringLiteral("/usr/bin/gm");
// Both the quality the own-tables picture is recorded at and the quality WriteOwnTables scales the
// standard tables to.
constexpr int kOwnTablesQuality = 70;

// True only when the program ends within a minute, by a normal exit, with code 0; a crash, a
// timeout or a nonzero code all count as failure.
bool Runs(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Written by a command line; an empty path when it fails.
EncodedPicture Encoded(const QString& name, const QString& path, int quality, const QString& program,
                       const QStringList& arguments)
{
    // The tolerance is 0 for every picture made here; only the own-tables entry is given a wider
    // one afterwards.
    return {name, Runs(program, arguments) ? path : QString(), quality, 0};
}

// The standard tables at quality 70, as jpeg_set_quality scales them, with every third value moved
// by up to three: tables no encoder setting gives, close to quality 70. cjpeg scales the file's
// tables by its quality, and at 50 it keeps them as they are.
QString WriteOwnTables(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QTextStream out(&file);
    // The linear scale libjpeg uses for qualities of 50 and above: 200 - 2*70 = 60 percent.
    constexpr int scale = 200 - 2 * kOwnTablesQuality;
    for (const std::array<int, 64>* standard : {&StandardLumaTable(), &StandardChromaTable()}) {
        for (int i = 0; i < 64; ++i) {
            // Indexes divisible by 3 move by (i mod 7) - 3: index 0 moves by -3, 3 by 0, 6 by +3
            // and 9 by -1, so the moves vary and stay within three.
            const int shift = i % 3 == 0 ? (i % 7) - 3 : 0;
            // Rounds to nearest by adding 50 and keeps every value at least 1; luma index 0 gives
            // (16*60+50)/100 = 10, minus 3 is 7. Eight values go on each line, with a blank line
            // after each table.
            out << std::max(1, ((*standard)[i] * scale + 50) / 100 + shift) << (i % 8 == 7 ? "\n" : " ");
        }
        out << "\n";
    }
    return path;
}
}

// Returned by reference to a static, so all callers share one table that lives as long as the
// program.
const std::array<int, 64>& StandardLumaTable()
{
    static constexpr std::array<int, 64> table = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    return table;
}

const std::array<int, 64>& StandardChromaTable()
{
    static constexpr std::array<int, 64> table = {
        17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
        24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    return table;
}

// Every draw comes from one generator seeded by seed, in a fixed order: two gradient hues, then
// colour and centre for each of 12 ellipses, then one noise value per pixel. Moving any draw
// changes every later pixel.
QImage PhotoLikePicture(QSize size, quint32 seed, int grain)
{
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 160, 220));
    sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 200, 90));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int shape = 0; shape < 12; ++shape) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), int(random.bounded(256)), int(random.bounded(256))));
        const int x = int(random.bounded(size.width()));
        const int y = int(random.bounded(size.height()));
        // Radii follow the picture's size, plus one so that even tiny pictures still get visible
        // shapes.
        painter.drawEllipse(QPoint(x, y), size.width() / 8 + 1, size.height() / 6 + 1);
    }
    painter.end();
    // A grain of 0 or less skips the noise pass entirely, so no noise values are drawn.
    for (int y = 0; y < size.height() && grain > 0; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Uniform from -grain to grain: grain 4 gives bounded(9), 0 to 8, minus 4. The same
            // value goes to all three channels, each clamped to 0..255, so the grain lightens or
            // darkens without tinting.
            const int noise = int(random.bounded(2 * grain + 1)) - grain;
            const QColor pixel(line[x]);
            line[x] = qRgb(std::clamp(pixel.red() + noise, 0, 255), std::clamp(pixel.green() + noise, 0, 255),
                           std::clamp(pixel.blue() + noise, 0, 255));
        }
    }
    return picture;
}

QList<EncodedPicture> WriteEncodedPictures(const QString& folder, const QImage& picture)
{
    // The result of mkpath is not checked; a folder that cannot be made shows up as the PPM save
    // failing.
    QDir().mkpath(folder);
    const QString source = folder + QStringLiteral("/source.ppm");
    // The command-line encoders all read this PPM, so when it cannot be written an empty list is
    // returned at once.
    if (!picture.save(source, "PPM"))
        return {};
    QList<EncodedPicture> pictures;
    int number = 0;
    // Pre-increments, so the first output is 1.jpg and every call takes the next number, whether
    // or not its encoder later succeeds.
    const auto output = [&] { return folder + QStringLiteral("/%1.jpg").arg(++number); };
    const auto q = [](int quality) { return QString::number(quality); };

    // The 4:2:0 set: seven qualities, one picture per encoder. ImageMagick gets 2x2 sampling
    // explicitly, while cjpeg and Qt are given no sampling option.
    for (const int quality : {10, 50, 75, 85, 90, 95, 100}) {
        QString path = output();
        pictures << Encoded("ImageMagick 4:2:0 q" + q(quality), path, quality, kImageMagick,
                            {source, "-sampling-factor", "2x2", "-quality", q(quality), path});
        path = output();
        pictures << Encoded("cjpeg 4:2:0 q" + q(quality), path, quality, kCjpeg,
                            {"-quality", q(quality), "-outfile", path, source});
        path = output();
        // Qt writes in process, so success here is the result of save rather than a command's exit
        // code.
        pictures << EncodedPicture{"Qt 4:2:0 q" + q(quality), picture.save(path, "JPEG", quality) ? path : QString(),
                                   quality, 0};
    }
    for (const int quality : {50, 90}) {
        QString path = output();
        pictures << Encoded("ImageMagick 4:4:4 q" + q(quality), path, quality, kImageMagick,
                            {source, "-sampling-factor", "1x1", "-quality", q(quality), path});
        path = output();
        pictures << Encoded("cjpeg 4:4:4 q" + q(quality), path, quality, kCjpeg,
                            {"-quality", q(quality), "-sample", "1x1", "-outfile", path, source});
    }
    for (const int quality : {30, 75, 92}) {
        QString path = output();
        pictures << Encoded("GraphicsMagick 4:2:0 q" + q(quality), path, quality, kGraphicsMagick,
                            {"convert", source, "-sampling-factor", "2x2", "-quality", q(quality), path});
        path = output();
        pictures << Encoded("GraphicsMagick 4:4:4 q" + q(quality), path, quality, kGraphicsMagick,
                            {"convert", source, "-sampling-factor", "1x1", "-quality", q(quality), path});
    }
    QString path = output();
    pictures << Encoded("ImageMagick grayscale q80", path, 80, kImageMagick,
                        {source, "-colorspace", "Gray", "-quality", "80", path});
    path = output();
    pictures << Encoded("cjpeg grayscale q60", path, 60, kCjpeg, {"-grayscale", "-quality", "60", "-outfile", path, source});
    path = output();
    // Converted to 8-bit gray first, so Qt's writer is handed a gray image instead of the colour
    // one.
    pictures << EncodedPicture{"Qt grayscale q40",
                               picture.convertToFormat(QImage::Format_Grayscale8).save(path, "JPEG", 40) ? path : QString(),
                               40, 0};
    path = output();
    pictures << Encoded("GraphicsMagick grayscale q88", path, 88, kGraphicsMagick,
                        {"convert", source, "-colorspace", "Gray", "-quality", "88", path});
    path = output();
    pictures << Encoded("ImageMagick progressive q85", path, 85, kImageMagick,
                        {source, "-interlace", "Plane", "-quality", "85", path});
    path = output();
    pictures << Encoded("cjpeg progressive q70", path, 70, kCjpeg, {"-progressive", "-quality", "70", "-outfile", path, source});
    path = output();
    pictures << Encoded("GraphicsMagick progressive q65", path, 65, kGraphicsMagick,
                        {"convert", source, "-interlace", "Line", "-quality", "65", path});
    // Below quality 25 the scaled tables pass 255: cjpeg stores them in 16 bits unless told to keep to baseline.
    path = output();
    // This picture and the next share source and quality and differ only in the -baseline option.
    pictures << Encoded("cjpeg 16-bit tables q5", path, 5, kCjpeg, {"-quality", "5", "-outfile", path, source});
    path = output();
    pictures << Encoded("cjpeg baseline tables q5", path, 5, kCjpeg, {"-baseline", "-quality", "5", "-outfile", path, source});
    path = output();
    const QString tables = WriteOwnTables(folder + QStringLiteral("/tables.txt"));
    // Quality 50 makes cjpeg store the file's tables unscaled, and -sample 1x1 gives 4:4:4. The
    // entry is still recorded at 70, the quality the tables were derived from.
    EncodedPicture own = Encoded("cjpeg own tables near q70", path, kOwnTablesQuality, kCjpeg,
                                 {"-qtables", tables, "-quality", "50", "-sample", "1x1", "-outfile", path, source});
    // The moved values keep the tables off any exact encoder quality, so an estimate within two of
    // 70 is accepted.
    own.tolerance = 2;
    pictures << own;
    return pictures;
}

// Returns copyPath, or an empty text when the JPEG cannot be read or the copy cannot be fully
// written.
QString CopyWithoutQuantTables(const QString& jpegPath, const QString& copyPath)
{
    QFile original(jpegPath);
    if (!original.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = original.readAll();
    // The first two bytes, the start-of-image marker, are copied without a check.
    QByteArray copy = bytes.left(2);
    qsizetype at = 2;
    // Walks the header's segments up to the first scan; everything from there on is kept as it is.
    while (at + 4 <= bytes.size() && uchar(bytes[at]) == 0xFF && uchar(bytes[at + 1]) != 0xDA) {
        // The stored length is big-endian and counts its own two bytes but not the two marker
        // bytes: a length field of 0x0043 means 67 + 2 = 69 bytes from the marker on.
        const qsizetype length = 2 + (uchar(bytes[at + 2]) << 8 | uchar(bytes[at + 3]));
        // 0xDB marks a DQT segment; only those are dropped, and every other header segment is
        // copied whole.
        if (uchar(bytes[at + 1]) != 0xDB)
            copy += bytes.mid(at, length);
        at += length;
    }
    // Everything from the scan marker on, or from wherever the walk stopped, is copied unchanged.
    copy += bytes.mid(at);
    QFile file(copyPath);
    // A short write counts as failure, so a partly written copy is not returned as a path.
    if (!file.open(QIODevice::WriteOnly) || file.write(copy) != copy.size())
        return {};
    return copyPath;
}

} // namespace tessaline
