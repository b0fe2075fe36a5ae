#pragma once

// Qt
#include <QString>

namespace tessaline {

enum class Orientation { Horizontal, Vertical };
enum class QualityMode { Fixed, SmartDetect };
enum class OutputMode { ThisFolder, FolderOfFirstFile };

// What shows through the transparent parts of the pictures and fills the joined picture where
// pictures of different sizes leave it empty, as the image tool names colours.
inline constexpr char kJoinBackground[] = "white";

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
};

} // namespace tessaline
