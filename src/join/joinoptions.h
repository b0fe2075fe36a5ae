#pragma once

// Qt
#include <QString>

namespace tessaline {

enum class Orientation { Horizontal, Vertical };
enum class QualityMode { Fixed, SmartDetect };
enum class OutputMode { ThisFolder, FolderOfFirstFile };
// The kind of file a join writes: JPEG; PNG, lossless; WebP at the quality a JPEG would get; or
// WebP lossless. In this order in the window's list and the settings store.
enum class OutputFormat { Jpeg, Png, WebP, WebPLossless };

// What shows through the transparent parts of the pictures and fills the joined picture where
// pictures of different sizes leave it empty, as the image tool names colours.
inline constexpr char kJoinBackground[] = "white";

// Pictures of different sizes: kept as they are, or scaled down (never up) to the smallest height
// of the list side by side, the smallest width stacked.
enum class SizeMatching { Keep, Match };
// Where a picture that is smaller than its row (column) sits across it: top or left, centre,
// bottom or right.
enum class Alignment { Start, Center, End };
// What a line of text under each picture says: nothing, its file name, its number in the list, or
// its file name without the extension.
enum class CaptionKind { None, Name, Number, Stem };

inline constexpr int kDefaultCaptionSize = 24;
inline constexpr int kMinCaptionSize = 6;
inline constexpr int kMaxCaptionSize = 200;

// How the pictures are arranged in the joined picture. The defaults give the plain join.
struct JoinLayout
{
    SizeMatching matching = SizeMatching::Keep;
    Alignment alignment = Alignment::Start;
    // A colour name or "#rrggbb", as both the tool and QColor read it.
    QString background = QLatin1String(kJoinBackground);
    // Pixels between neighbouring pictures and around the whole, 0 to kMaxLayoutGap.
    int spacing = 0;
    int border = 0;
    // Pictures per row side by side (per column stacked), the rows stacked (the columns side by
    // side); 0 puts them all in one line, the plain join.
    int columns = 0;
    CaptionKind captions = CaptionKind::None;
    // The captions' text height in pixels of the joined picture.
    int captionSize = kDefaultCaptionSize;
};

inline constexpr int kMaxLayoutGap = 1000;
inline constexpr int kMaxLayoutColumns = 1000;

// Whether a join copies the photos' quantised blocks instead of decoding and encoding them again:
// whenever the photos allow it, never, or only then (a join that cannot be lossless is refused).
enum class LosslessMode { Never, WhenPossible, Only };

// How a long joined picture is cut along its length (stacked: its height; side by side: its width):
// not at all, into pages of at most a length, or into a number of pages of about equal length.
enum class PageSplit { None, Length, Count };

struct PageOptions
{
    PageSplit by = PageSplit::None;
    // Pixels a page at most for Length, pages for Count.
    int value = 0;
};

// Each page is a picture of its own, written in the tool's one run.
inline constexpr int kMaxPages = 1000;

// The options of one join, as a value.
struct JoinOptions
{
    Orientation orientation = Orientation::Horizontal;
    bool reduce = false;
    int reducePercent = 40;
    QualityMode qualityMode = QualityMode::SmartDetect;
    int fixedQuality = 85;
    OutputMode outputMode = OutputMode::ThisFolder;
    QString outputFolder;
    JoinLayout layout;
    LosslessMode lossless = LosslessMode::WhenPossible;
    // The whole joined picture scaled down, never up, so that neither side passes this many
    // pixels; 0 for no limit. When set, it takes the place of the percentage.
    int maxSide = 0;
    // The joined file takes at most this many bytes, at the highest quality up to the one chosen
    // that fits; 0 for no limit.
    qint64 maxBytes = 0;
    OutputFormat format = OutputFormat::Jpeg;
    PageOptions pages = {};
    // Each neighbouring pair's overlap (and a fixed header or footer band) is found and taken once.
    bool trimOverlap = false;
};

inline constexpr int kMaxSideLimit = 65500;

} // namespace tessaline
