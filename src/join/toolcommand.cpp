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

ToolCommand::Word ToolCommand::Word::file(const QString& path, const QString& argument)
{
    Word word(argument);
    word.shown = Quoted(path);
    return word;
}

ToolCommand::ToolCommand(const QString& toolPath)
    : m_program(toolPath)
    , m_text(Quoted(toolPath))
{
}

void ToolCommand::add(const QList<Word>& words, Layout layout)
{
    QStringList shown;
    for (const Word& word : words) {
        m_arguments << word.argument;
        shown << word.shown;
    }
    switch (layout) {
    case Layout::Spaced:
        m_text += QLatin1Char(' ') + shown.join(QLatin1Char(' '));
        break;
    case Layout::Padded:
        m_text += QLatin1Char(' ') + shown.join(QLatin1Char(' ')) + QLatin1Char(' ');
        break;
    case Layout::Listed:
        m_text += shown.join(QLatin1Char(' ')) + QStringLiteral("   ");
        break;
    }
}

void ToolCommand::addOrientation(Orientation orientation)
{
    add({AppendOption(orientation)}, Layout::Padded);
}

void ToolCommand::addInput(const QString& path, const QString& argument)
{
    add({Word::file(path, argument)}, Layout::Listed);
}

void ToolCommand::addUprightSrgb()
{
    add({"-auto-orient", "-colorspace", "sRGB"}, Layout::Spaced);
}

void ToolCommand::addReduction(int percent)
{
    add({"-resize", QString::number(percent) + QLatin1Char('%')}, Layout::Padded);
}

void ToolCommand::addReducedInput(const QString& path, const QString& argument, const ReducedRead& read, int percent)
{
    // The size hint is a read setting: without this it would go on to the groups that follow.
    if (!m_arguments.contains(QStringLiteral("-respect-parentheses")))
        add({"-respect-parentheses"}, Layout::Spaced);
    QList<Word> group{"("};
    if (!read.decodeHint.isEmpty())
        group << "-define" << QStringLiteral("jpeg:size=") + SizeText(read.decodeHint);
    // "!": exactly this size, though rounding left the sides in a slightly other ratio.
    const QString size = read.size.isEmpty() ? QString::number(percent) + QLatin1Char('%') : SizeText(read.size) + QLatin1Char('!');
    group << Word::file(path, argument) << "-auto-orient" << "-colorspace" << "sRGB"
          << (read.averagingSuffices ? "-scale" : "-resize") << size << ")";
    add(group, Layout::Spaced);
}

void ToolCommand::addAppend(Orientation orientation)
{
    add({AppendOption(orientation)}, Layout::Spaced);
}

void ToolCommand::addQualityAndOutput(int quality, const QString& outputPath)
{
    // The tool takes a quality of 0 for "use my default" (92); 1 is the lowest JPEG has.
    add({"-quality", QString::number(std::max(quality, 1)), Word::file(outputPath, ToolOutputArgument(outputPath))},
        Layout::Spaced);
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
