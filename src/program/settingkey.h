#pragma once

// C++
#include <cstddef>

namespace tessaline {

// Every setting the store holds, one name each; the settings table has a row for each, in this
// order. Each is stored under its own name.
enum class SettingKey {
    Option1,
    Option2,
    Option6,
    Option7,
    Slider2,
    Text1,
    Option21,
    Option22,
    Slider1,
    Option4,
    Option3,
    Snapshot,
    Extension,
    LastFolder,
    LastFolderDot,
    LayoutMatching,
    LayoutAlignment,
    LayoutBackground,
    LayoutSpacing,
    LayoutBorder,
    LayoutColumns,
    Lossless,
    MaxSide,
    MaxSizeKB,
    LayoutCaptions,
    LayoutCaptionSize,
    OutputFormat,
    TrimOverlap,
    PagesMode,
    PagesValue,
};

inline constexpr std::size_t kSettingCount = std::size_t(SettingKey::PagesValue) + 1;

} // namespace tessaline
