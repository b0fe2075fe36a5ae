#pragma once

// Qt
#include <QString>

enum class Orientation { Horizontal, Vertical };
enum class QualityMode { Fixed, SmartDetect };
enum class OutputMode { ThisFolder, FolderOfFirstFile };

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
