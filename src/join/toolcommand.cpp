#include "toolcommand.h"

// C++
#include <algorithm>

// Local
#include "reducedread.h"

namespace {
const QChar kQuote = QLatin1Char('"');

QString Quoted(const QString& text)
{
    return kQuote + text + kQuote;
}

QString AppendOption(Orientation orientation)
{
    return orientation == Orientation::Vertical ? QStringLiteral("-append") : QStringLiteral("+append");
}

QString SizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}
}

ToolCommand::ToolCommand(const QString& toolPath)
    : m_program(toolPath)
    , m_text(Quoted(toolPath))
{
}

void ToolCommand::addOrientation(Orientation orientation)
{
    const QString option = AppendOption(orientation);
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

void ToolCommand::addReducedInput(const QString& path, const QString& argument, const ReducedRead& read, int percent)
{
    // The size hint is a read setting: without this it would go on to the groups that follow.
    if (!m_arguments.contains(QStringLiteral("-respect-parentheses"))) {
        m_arguments << QStringLiteral("-respect-parentheses");
        m_text += QStringLiteral(" -respect-parentheses");
    }
    m_arguments << QStringLiteral("(");
    m_text += QStringLiteral(" ( ");
    if (!read.decodeHint.isEmpty()) {
        const QString hint = QStringLiteral("jpeg:size=") + SizeText(read.decodeHint);
        m_arguments << QStringLiteral("-define") << hint;
        m_text += QStringLiteral("-define ") + hint + QLatin1Char(' ');
    }
    // "!": exactly this size, though rounding left the sides in a slightly other ratio.
    const QString size = read.size.isEmpty() ? QString::number(percent) + QLatin1Char('%') : SizeText(read.size) + QLatin1Char('!');
    m_arguments << argument << QStringLiteral("-auto-orient") << QStringLiteral("-colorspace") << QStringLiteral("sRGB");
    m_text += Quoted(path) + QStringLiteral(" -auto-orient -colorspace sRGB");
    const QString resize = read.averagingSuffices ? QStringLiteral("-scale") : QStringLiteral("-resize");
    m_arguments << resize << size << QStringLiteral(")");
    m_text += QLatin1Char(' ') + resize + QLatin1Char(' ') + size + QStringLiteral(" )");
}

void ToolCommand::addAppend(Orientation orientation)
{
    m_arguments << AppendOption(orientation);
    m_text += QLatin1Char(' ') + AppendOption(orientation);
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
