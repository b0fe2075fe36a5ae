#include "toolcommand.h"

// C++
#include <algorithm>

// Local
#include "outputformat.h"
#include "reducedread.h"

namespace tessaline {

namespace {
const QChar kQuote = QLatin1Char('"');
// The share of a size limit libwebp aims at, so that its search, which may pass its target by a
// percent or two, still fits.
constexpr qint64 kWebPAimPercent = 95;

QString Quoted(const QString& text)
{
    return kQuote + text + kQuote;
}

QString AppendOption(Orientation orientation)
{
    return orientation == Orientation::Vertical ? QStringLiteral("-append") : QStringLiteral("+append");
}

// The tool expands "%" escapes and backslash escapes in text it draws, and reads the file named by text
// that starts with "@". Each escape character is doubled, and a leading "@" follows an escape that
// expands to nothing (an option never set), so that the text is drawn as it stands.
QString AnnotationText(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("%%"));
    return text.startsWith(QLatin1Char('@')) ? QStringLiteral("%[option:tessaline:none]") + text : text;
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

ToolCommand::Word ToolCommand::Word::input(const QString& path, const QString& argument)
{
    Word word = file(path, argument);
    word.isInput = true;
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
        if (word.isInput)
            m_inputAt << m_arguments.size();
        if (word.isOutput)
            m_outputAt << m_arguments.size();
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
    add({Word::input(path, argument)}, Layout::Listed);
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

void ToolCommand::respectParentheses()
{
    if (!m_arguments.contains(QStringLiteral("-respect-parentheses")))
        add({"-respect-parentheses"}, Layout::Spaced);
}

QList<ToolCommand::Word> ToolCommand::pictureGroup(const QString& path, const QString& argument,
                                                   const ReducedRead& read, const QString& size, QRect crop) const
{
    QList<Word> group{"("};
    if (!read.decodeHint.isEmpty())
        group << "-define" << QStringLiteral("jpeg:size=") + SizeText(read.decodeHint);
    group << Word::input(path, argument) << "-auto-orient";
    // "+repage" drops the offset the crop leaves, which would otherwise move the picture on the canvas.
    if (!crop.isEmpty())
        group << "-crop" << SizeText(crop.size()) + QStringLiteral("+%1+%2").arg(crop.x()).arg(crop.y()) << "+repage";
    if (!size.isEmpty())
        group << (read.averagingSuffices ? "-scale" : "-resize") << size;
    // The colours are converted after the sizing, on the fewer pixels.
    return group << trueColours() << ")";
}

void ToolCommand::addReducedInput(const QString& path, const QString& argument, const ReducedRead& read, int percent)
{
    respectParentheses();
    // "!": exactly this size, though rounding left the sides in a slightly other ratio.
    const QString size = read.size.isEmpty() ? QString::number(percent) + QLatin1Char('%') : SizeText(read.size) + QLatin1Char('!');
    add(pictureGroup(path, argument, read, size), Layout::Spaced);
}

void ToolCommand::addCanvas(QSize size)
{
    respectParentheses();
    // In a group of its own, since "-size" would otherwise go on to the pictures read after it.
    add({"(", "-size", SizeText(size), QStringLiteral("xc:") + m_background, ")"}, Layout::Spaced);
}

void ToolCommand::addPlacedInput(const QString& path, const QString& argument, const ReducedRead& read, QPoint place,
                                 QRect crop)
{
    const QString size = read.size.isEmpty() ? QString() : SizeText(read.size) + QLatin1Char('!');
    // A picture without transparency is copied onto the canvas, pixel for pixel.
    add(pictureGroup(path, argument, read, size, crop)
            + QList<Word>{"-geometry", QStringLiteral("+%1+%2").arg(place.x()).arg(place.y()), "-composite"},
        Layout::Spaced);
}

void ToolCommand::addCaption(const QString& text, QRect band, const QString& colour, int pixelSize, const QString& fontPath)
{
    respectParentheses();
    // The group keeps "-gravity" from placing the composite, and "-size" from the reads after it.
    add({"(", "-size", SizeText(band.size()), QStringLiteral("xc:") + m_background, "-font", fontPath, "-pointsize",
         QString::number(pixelSize), "-fill", colour, "-gravity", "center", "-annotate", "+0+0", AnnotationText(text), ")",
         "-geometry", QStringLiteral("+%1+%2").arg(band.x()).arg(band.y()), "-composite"},
        Layout::Spaced);
}

void ToolCommand::addAppend(Orientation orientation)
{
    add({AppendOption(orientation)}, Layout::Spaced);
}

QList<ToolCommand::Word> ToolCommand::qualityWords(int quality, qint64 maxBytes, OutputFormat format)
{
    // The tool takes a quality of 0 for "use my default" (92); 1 is the lowest JPEG has.
    // Without "-type" a first picture in gray would make the writer store the whole join in gray.
    QList<Word> words{"-type", "TrueColor"};
    quality = std::max(quality, 1);
    if (maxBytes > 0 && format == OutputFormat::Jpeg) {
        // The tool's search tries qualities below the one it is given, and 100 itself: one above
        // the highest allowed lets it reach that one.
        words << "-define" << QStringLiteral("jpeg:extent=%1").arg(maxBytes);
        quality = quality < 100 ? quality + 1 : quality;
    }
    // A PNG of 16-bit pictures would take twice the bytes for detail no JPEG input has; "+repage"
    // drops the first picture's place on a page, which the PNG and WebP writers would store.
    if (format == OutputFormat::Png)
        words << "-depth" << "8";
    if (format != OutputFormat::Jpeg)
        words << "+repage";
    // The tool writes WebP at quality 100 losslessly unless told otherwise.
    if (format == OutputFormat::WebP || format == OutputFormat::WebPLossless)
        words << "-define" << (format == OutputFormat::WebPLossless ? "webp:lossless=true" : "webp:lossless=false");
    // libwebp's own search lands within a few percent of its target, either side, in ten passes.
    if (format == OutputFormat::WebP && maxBytes > 0)
        words << "-define" << QStringLiteral("webp:target-size=%1").arg(maxBytes * kWebPAimPercent / 100) << "-define"
              << "webp:pass=10";
    if (!IsLosslessFormat(format))
        words << "-quality" << QString::number(quality);
    // The names the tool writes in the job's folder keep their .jpg: the prefix names the format.
    m_outputPrefix = ToolFormatPrefix(format);
    return words;
}

ToolCommand::Word ToolCommand::output(const QString& path) const
{
    Word word = Word::file(path, m_outputPrefix + ToolOutputArgument(path));
    word.isOutput = true;
    return word;
}

void ToolCommand::addQualityAndOutput(int quality, const QString& outputPath, qint64 maxBytes, OutputFormat format)
{
    QList<Word> words = qualityWords(quality, maxBytes, format);
    add(words << output(outputPath), Layout::Spaced);
}

void ToolCommand::addPixelsOutput(const QString& name)
{
    // The tool works in 16 bits a sample; "-depth" writes 8.
    add({"-depth", "8", QStringLiteral("rgb:") + ToolOutputArgument(name)}, Layout::Spaced);
}

void ToolCommand::addQualityAndPages(int quality, const QList<QRect>& pages, const QStringList& outputPaths, qint64 maxBytes,
                                     OutputFormat format)
{
    respectParentheses();
    const auto crop = [](QRect rect) { return SizeText(rect.size()) + QStringLiteral("+%1+%2").arg(rect.x()).arg(rect.y()); };
    QList<Word> words = qualityWords(quality, maxBytes, format);
    // Each page but the last crops a copy of the whole, which stays last in the list for the next
    // page, and goes once written: the tool holds the whole and one page at a time. The whole
    // itself is cropped to the last page, the command's output.
    for (qsizetype page = 0; page + 1 < pages.size(); ++page)
        words << "(" << "+clone" << "-crop" << crop(pages.at(page)) << "+repage" << "-write"
              << output(outputPaths.at(page)) << "+delete" << ")";
    words << "-crop" << crop(pages.last()) << "+repage" << output(outputPaths.last());
    add(words, Layout::Spaced);
}

ToolCommand ToolCommand::writingTo(const QStringList& writtenPaths) const
{
    ToolCommand command = *this;
    for (qsizetype output = 0; output < m_outputAt.size(); ++output)
        command.m_arguments[m_outputAt.at(output)] = m_outputPrefix + ToolOutputArgument(writtenPaths.at(output));
    return command;
}

ToolCommand ToolCommand::readingInputAs(qsizetype index, const QString& argument) const
{
    ToolCommand command = *this;
    command.m_arguments[m_inputAt.at(index)] = argument;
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
