#include "captionfont.h"

// Qt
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

// The advance of every character and the kerning between neighbours, in 1/64 pixels.
long Width64(FT_Face face, const QList<uint>& characters)
{
    long width = 0;
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(face);
    for (const uint character : characters) {
        const FT_UInt glyph = FT_Get_Char_Index(face, character);
        if (kerning && previous) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
                width += delta.x;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
            width += face->glyph->advance.x;
        previous = glyph;
    }
    return width;
}
}

int CaptionTextWidth(const QString& text, int pixelSize)
{
    FontLibrary font;
    if (FT_Init_FreeType(&font.library) != 0 || FT_New_Face(font.library, kCaptionFontPath, 0, &font.face) != 0
        || FT_Set_Pixel_Sizes(font.face, 0, FT_UInt(pixelSize)) != 0)
        return 0;
    return int((Width64(font.face, text.toUcs4()) + 63) / 64);
}

QString ElidedInTheMiddle(const QString& text, int pixelSize, int width)
{
    if (CaptionTextWidth(text, pixelSize) <= width)
        return text;
    const QList<uint> characters = text.toUcs4();
    const QChar ellipsis(0x2026);
    // Whole characters only, so that no surrogate pair is cut.
    for (qsizetype kept = characters.size() - 1; kept > 0; --kept) {
        const qsizetype head = (kept + 1) / 2;
        const auto* first = reinterpret_cast<const char32_t*>(characters.constData());
        const QString elided = QString::fromUcs4(first, head) + ellipsis
            + QString::fromUcs4(first + characters.size() - (kept - head), kept - head);
        if (CaptionTextWidth(elided, pixelSize) <= width)
            return elided;
    }
    return QString(ellipsis);
}

} // namespace tessaline
