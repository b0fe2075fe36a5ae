#include "captionfont.h"

// C++
#include <algorithm>

// Qt
#include <QFile>
#include <QList>

// FreeType
#include <ft2build.h>
#include FT_FREETYPE_H

namespace tessaline {

namespace {
struct FontLibrary
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FontLibrary()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Lays the characters out on a line as the tool does, each glyph's advance and the kerning between
// neighbours, calling placed(glyph slot, pen) with each glyph loaded at its pen position; returns
// the line's width. Positions are in 1/64 pixels.
template <typename Placed>
long LayOut(FT_Face face, const QList<uint>& characters, FT_Int32 loading, Placed placed)
{
    long pen = 0;
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(face);
    for (const uint character : characters) {
        const FT_UInt glyph = FT_Get_Char_Index(face, character);
        if (kerning && previous) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
                pen += delta.x;
        }
        if (FT_Load_Glyph(face, glyph, loading) == 0) {
            placed(face->glyph, pen);
            pen += face->glyph->advance.x;
        }
        previous = glyph;
    }
    return pen;
}

long Width64(FT_Face face, const QList<uint>& characters)
{
    return LayOut(face, characters, FT_LOAD_DEFAULT, [](FT_GlyphSlot, long) {});
}

// Opens the font file's first face; false when it cannot be read.
bool Open(FontLibrary& font, const QString& fontPath)
{
    return FT_Init_FreeType(&font.library) == 0
        && FT_New_Face(font.library, QFile::encodeName(fontPath).constData(), 0, &font.face) == 0;
}

// The characters of text the font file has no glyph for; all of them when it cannot be read.
qsizetype MissingCharacters(const QList<uint>& characters, const QString& fontPath)
{
    FontLibrary font;
    if (!Open(font, fontPath))
        return characters.size();
    return std::count_if(characters.begin(), characters.end(),
                         [&](uint character) { return FT_Get_Char_Index(font.face, character) == 0; });
}
}

QString CaptionFontFor(const QString& text)
{
    const QList<uint> characters = text.toUcs4();
    QString chosen;
    qsizetype fewestMissing = characters.size() + 1;
    for (const char* path : kCaptionFontPaths) {
        const qsizetype missing = MissingCharacters(characters, QLatin1String(path));
        if (missing < fewestMissing) {
            chosen = QLatin1String(path);
            fewestMissing = missing;
        }
        if (missing == 0)
            break;
    }
    return chosen;
}

int CaptionTextWidth(const QString& text, int pixelSize, const QString& fontPath)
{
    FontLibrary font;
    if (!Open(font, fontPath) || FT_Set_Pixel_Sizes(font.face, 0, FT_UInt(pixelSize)) != 0)
        return 0;
    return int((Width64(font.face, text.toUcs4()) + 63) / 64);
}

namespace {
// Lays the glyph's coverage on the picture at its place, blending ink over what is there.
void Blend(QImage& picture, const FT_Bitmap& glyph, QPoint topLeft, QColor ink)
{
    for (int row = 0; row < int(glyph.rows); ++row) {
        const int y = topLeft.y() + row;
        if (y < 0 || y >= picture.height())
            continue;
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int column = 0; column < int(glyph.width); ++column) {
            const int x = topLeft.x() + column;
            const int cover = glyph.buffer[row * glyph.pitch + column];
            if (x < 0 || x >= picture.width() || cover == 0)
                continue;
            const auto mix = [cover](int from, int to) { return from + (to - from) * cover / 255; };
            const QRgb was = line[x];
            line[x] = qRgb(mix(qRed(was), ink.red()), mix(qGreen(was), ink.green()), mix(qBlue(was), ink.blue()));
        }
    }
}
}

QImage DrawnCaptionBand(const QString& text, QSize size, int pixelSize, const QString& fontPath, QColor ink, QColor background)
{
    QImage band(size, QImage::Format_RGB32);
    band.fill(background);
    FontLibrary font;
    if (!Open(font, fontPath) || FT_Set_Pixel_Sizes(font.face, 0, FT_UInt(pixelSize)) != 0)
        return band;
    const QList<uint> characters = text.toUcs4();
    const FT_Size_Metrics& metrics = font.face->size->metrics;
    // Centred as a line of the font's ascent and descent.
    const long lineHeight64 = metrics.ascender - metrics.descender;
    const int baseline = int((64L * size.height() - lineHeight64) / 2 + metrics.ascender) / 64;
    const long start = (64L * size.width() - Width64(font.face, characters)) / 2;
    LayOut(font.face, characters, FT_LOAD_RENDER, [&](FT_GlyphSlot slot, long pen) {
        if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            Blend(band, slot->bitmap, QPoint(int((start + pen) / 64) + slot->bitmap_left, baseline - slot->bitmap_top), ink);
    });
    return band;
}

QString ElidedInTheMiddle(const QString& text, int pixelSize, int width, const QString& fontPath)
{
    if (CaptionTextWidth(text, pixelSize, fontPath) <= width)
        return text;
    const QList<uint> characters = text.toUcs4();
    const QChar ellipsis(0x2026);
    // Whole characters only, so that no surrogate pair is cut.
    for (qsizetype kept = characters.size() - 1; kept > 0; --kept) {
        const qsizetype head = (kept + 1) / 2;
        const auto* first = reinterpret_cast<const char32_t*>(characters.constData());
        const QString elided = QString::fromUcs4(first, head) + ellipsis
            + QString::fromUcs4(first + characters.size() - (kept - head), kept - head);
        if (CaptionTextWidth(elided, pixelSize, fontPath) <= width)
            return elided;
    }
    return QString(ellipsis);
}

} // namespace tessaline
