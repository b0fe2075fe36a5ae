#pragma once

// Qt
#include <QString>

enum class Orientation { Horizontal, Vertical };
enum class QualityMode { Fixed, SmartDetect };
enum class OutputMode { ThisFolder, FolderOfFirstFile };

// One set of join options as a value.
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

// Where the join job reads its options. The job reads each option at the step that uses it, so a
// change made in the window while a job runs takes effect from the next step that reads it.
class JoinOptionSource
{
public:
    virtual ~JoinOptionSource() = default;
    virtual Orientation orientation() const = 0;
    virtual bool reduce() const = 0;
    virtual int reducePercent() const = 0;
    virtual QualityMode qualityMode() const = 0;
    virtual int fixedQuality() const = 0;
    virtual OutputMode outputMode() const = 0;
    virtual QString outputFolder() const = 0;
};

// A source that answers from a fixed set of options (command-line tools, benchmarks, tests).
class FixedJoinOptions : public JoinOptionSource
{
public:
    explicit FixedJoinOptions(JoinOptions options = {}) : m_options(std::move(options)) {}

    JoinOptions& options() { return m_options; }

    Orientation orientation() const override { return m_options.orientation; }
    bool reduce() const override { return m_options.reduce; }
    int reducePercent() const override { return m_options.reducePercent; }
    QualityMode qualityMode() const override { return m_options.qualityMode; }
    int fixedQuality() const override { return m_options.fixedQuality; }
    OutputMode outputMode() const override { return m_options.outputMode; }
    QString outputFolder() const override { return m_options.outputFolder; }

private:
    JoinOptions m_options;
};
