#include "toolcommand.h"

// C++
#include <algorithm>

namespace {
const QChar kQuote = QLatin1Char('"');

QString Quoted(const QString& text)
{
    return kQuote + text + kQuote;
}
}

ToolCommand::ToolCommand(const QString& toolPath)
    : m_program(toolPath)
    , m_text(Quoted(toolPath))
{
}

void ToolCommand::addOrientation(Orientation orientation)
{
    const QString option = orientation == Orientation::Vertical ? QStringLiteral("-append") : QStringLiteral("+append");
    m_arguments << option;
    m_text += QLatin1Char(' ') + option + QLatin1Char(' ');
}

void ToolCommand::addInput(const QString& path, const QString& argument)
{
    m_arguments << argument;
    m_text += Quoted(path) + QStringLiteral("   ");
}

void ToolCommand::addUprightSrgb()
{
    m_arguments << QStringLiteral("-auto-orient") << QStringLiteral("-colorspace") << QStringLiteral("sRGB");
    m_text += QStringLiteral(" -auto-orient -colorspace sRGB");
}

void ToolCommand::addReduction(int percent)
{
    const QString size = QString::number(percent) + QLatin1Char('%');
    m_arguments << QStringLiteral("-resize") << size;
    m_text += QStringLiteral(" -resize ") + size + QLatin1Char(' ');
}

void ToolCommand::addQualityAndOutput(int quality, const QString& outputPath)
{
    // The tool takes a quality of 0 for "use my default" (92); 1 is the lowest JPEG has.
    const QString written = QString::number(std::max(quality, 1));
    m_arguments << QStringLiteral("-quality") << written << ToolOutputArgument(outputPath);
    m_text += QStringLiteral(" -quality ") + written + QLatin1Char(' ') + Quoted(outputPath);
}

ToolCommand ToolCommand::writingTo(const QString& writtenPath) const
{
    ToolCommand command = *this;
    command.m_arguments.last() = ToolOutputArgument(writtenPath);
    return command;
}

QString ToolOutputArgument(const QString& path)
{
    // The tool expands "%d" and its kin in output names; "%%" stands for a plain "%".
    QString argument = path;
    return argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
}
