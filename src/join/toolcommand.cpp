#include "toolcommand.h"

// C++
#include <algorithm>

// Local
#include "reducedread.h"

namespace tessaline {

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

ToolCommand::ToolCommand(const QString& toolPath, const QString& background)
    : m_program(toolPath)
    , m_background(background)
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

QList<ToolCommand::Word> ToolCommand::trueColours() const
{
    // "-profile" converts a picture from the profile it carries; one without a profile it only
    // tags, which takes sRGB for granted and costs no pass over its pixels. A CMYK picture without
    // one then gets the plain conversion of "-colorspace". "-strip" must come after the
    // conversion, which reads the picture's profile. The tool runs in its job's folder, which
    // holds our profile, so its bare name reaches it whatever the folder's path.
    return {"-profile", kSrgbProfileName, "-colorspace", "sRGB", "-background", m_background,
            "-alpha", "remove", "-strip"};
}

void ToolCommand::addUprightSrgb()
{
    add(QList<Word>{"-auto-orient"} + trueColours(), Layout::Spaced);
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
    // The colours are converted after the reduction, on the fewer pixels.
    group << Word::file(path, argument) << "-auto-orient" << (read.averagingSuffices ? "-scale" : "-resize") << size
          << trueColours() << ")";
    add(group, Layout::Spaced);
}

void ToolCommand::addAppend(Orientation orientation)
{
    add({AppendOption(orientation)}, Layout::Spaced);
}

void ToolCommand::addQualityAndOutput(int quality, const QString& outputPath)
{
    // The tool takes a quality of 0 for "use my default" (92); 1 is the lowest JPEG has.
    // Without "-type" a first picture in gray would make the writer store the whole join in gray.
    add({"-type", "TrueColor", "-quality", QString::number(std::max(quality, 1)),
         Word::file(outputPath, ToolOutputArgument(outputPath))},
        Layout::Spaced);
}

ToolCommand ToolCommand::writingTo(const QString& writtenPath) const
{
    ToolCommand command = *this;
    command.m_arguments.last() = ToolOutputArgument(writtenPath);
    return command;
}

ToolCommand ToolCommand::runningAs(const QString& program) const
{
    ToolCommand command = *this;
    command.m_program = program;
    return command;
}

QString ToolOutputArgument(const QString& path)
{
    // The tool expands "%d" and its kin in output names; "%%" stands for a plain "%".
    QString argument = path;
    return argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

} // namespace tessaline
