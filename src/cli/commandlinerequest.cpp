/*
 * Turns the program's arguments into a CommandLineRequest. Every option is a namespace-level
 * QCommandLineOption that Describe registers on a fresh parser and the parse helpers then query by
 * the same object, so ParseCommandLine and CommandLineHelp each build their own parser from one
 * list. ParseCommandLine decides between help, version, a usage error and a join; JoinRequestOf
 * then checks the join options one after another, filling the request as it goes and returning a
 * UsageError at the first refusal, so the order of its checks sets which complaint a user sees.
 * Relative paths are resolved against the folder the caller passes.
 */
#include "commandlinerequest.h"

// C++
#include <initializer_list>
#include <optional>
#include <utility>

// Qt
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

// Local
#include "common/paths.h"
#include "join/joinplan.h"
#include "join/layoutcolour.h"
#include "join/outputformat.h"

namespace tessaline {

namespace {
// The options live at namespace scope so that Describe registers them and the parse helpers query
// the same objects; each help text is what --help prints.
const QCommandLineOption kJoin(QStringLiteral("join"), QStringLiteral("Join the pictures without opening the window."));
const QCommandLineOption kVertical(QStringLiteral("vertical"), QStringLiteral("Stack the pictures top to bottom "
                                                                              "instead of side by side."));
const QCommandLineOption kReduce(QStringLiteral("reduce"), QStringLiteral("Reduce every picture to N percent of its "
                                                                          "size (1 to 100)."),
                                 QStringLiteral("N"));
const QCommandLineOption kQuality(QStringLiteral("quality"), QStringLiteral("Write JPEG quality N (0 to 100)."),
                                  QStringLiteral("N"));
const QCommandLineOption kSmart(QStringLiteral("smart"), QStringLiteral("Write the highest quality found in the "
                                                                        "pictures (the default)."));
const QCommandLineOption kOutput(QStringLiteral("output"),
                                 QStringLiteral("Write into folder DIR under the first free name joined.jpg, "
                                                "joined1.jpg, ... (.png or .webp for those formats; the current folder "
                                                "by default), or exactly as FILE, which must not exist and must end in "
                                                "the format's extension."),
                                 QStringLiteral("DIR|FILE"));
const QCommandLineOption kFilesFrom(QStringLiteral("files-from"),
                                   QStringLiteral("Join the paths listed in LIST, one a line, after the arguments "
                                                  "(\"-\" reads standard input)."),
                                   QStringLiteral("LIST"));
// A one-letter name, so it is written -0.
const QCommandLineOption kNul(QStringLiteral("0"), QStringLiteral("The paths in LIST end with a NUL character "
                                                                  "instead of a line break."));
const QCommandLineOption kDryRun(QStringLiteral("dry-run"),
                                 QStringLiteral("Print the files in join order, the joined picture's size and its "
                                                "quality, and write nothing."));
const QCommandLineOption kMatch(QStringLiteral("match"), QStringLiteral("Scale the pictures down to the smallest height "
                                                                        "side by side (width stacked), never up."));
const QCommandLineOption kAlign(QStringLiteral("align"),
                                QStringLiteral("Where a picture smaller than its row sits: start (top, or left "
                                               "stacked; the default), center or end."),
                                QStringLiteral("start|center|end"));
const QCommandLineOption kBackground(QStringLiteral("background"),
                                     QStringLiteral("The colour of the empty area, the spacing and the border: a name "
                                                    "such as white (the default) or #rrggbb."),
                                     QStringLiteral("COLOR"));
const QCommandLineOption kSpacing(QStringLiteral("spacing"), QStringLiteral("N pixels between the pictures (0 to 1000)."),
                                  QStringLiteral("N"));
const QCommandLineOption kBorder(QStringLiteral("border"), QStringLiteral("N pixels around the whole (0 to 1000)."),
                                 QStringLiteral("N"));
const QCommandLineOption kColumns(QStringLiteral("columns"),
                                  QStringLiteral("N pictures per row, the rows stacked (per column stacked, the columns "
                                                 "side by side); 0, the default, puts all in one line."),
                                  QStringLiteral("N"));
const QCommandLineOption kLossless(QStringLiteral("lossless"),
                                   QStringLiteral("auto (the default) copies the photos' compressed blocks unchanged "
                                                  "whenever they allow it; never always decodes and compresses again; "
                                                  "only refuses a join that cannot be lossless, saying why."),
                                   QStringLiteral("auto|never|only"));

const QCommandLineOption kMaxSide(QStringLiteral("max-side"),
                                  QStringLiteral("Scale the joined picture down, never up, so that neither side passes N "
                                                 "pixels (1 to 65500); takes the place of --reduce."),
                                  QStringLiteral("N"));

// Parsed by ByteSize, where K and M are decimal and may be either case.
const QCommandLineOption kMaxSize(QStringLiteral("max-size"),
                                  QStringLiteral("Write the highest quality (up to the one chosen) at which the file takes "
                                                 "at most N bytes, N K kilobytes or N M megabytes (1000 and 1000000 bytes); "
                                                 "refuse, writing nothing, when even the lowest does not fit."),
                                  QStringLiteral("N[K|M]"));

const QCommandLineOption kCaptions(QStringLiteral("captions"),
                                   QStringLiteral("A line of text under each picture: its file name, its number in the "
                                                  "list, or its file name without the extension."),
                                   QStringLiteral("name|number|stem"));
const QCommandLineOption kCaptionSize(QStringLiteral("caption-size"),
                                      QStringLiteral("The captions' text N pixels high (6 to 200; 24 by default)."),
                                      QStringLiteral("N"));

const QCommandLineOption kFormat(QStringLiteral("format"),
                                 QStringLiteral("Write JPEG (the default), PNG, WebP at the quality a JPEG would get, or "
                                                "lossless WebP; without it, the extension of --output FILE chooses."),
                                 QStringLiteral("jpeg|png|webp|webp-lossless"));
// --split and --pages both fill PageOptions, so ParsePages allows only one of them.
const QCommandLineOption kSplit(QStringLiteral("split"),
                                QStringLiteral("Cut the joined picture along its length into pages of at most N pixels "
                                               "(1 to 65500), each cut moved to a quiet line near its place."),
                                QStringLiteral("N"));
const QCommandLineOption kPages(QStringLiteral("pages"),
                                QStringLiteral("Cut the joined picture along its length into N pages of about equal "
                                               "length (2 to 1000), each cut moved to a quiet line near its place."),
                                QStringLiteral("N"));
const QCommandLineOption kTrimOverlap(QStringLiteral("trim-overlap"),
                                      QStringLiteral("Take the band each picture shares with the next (overlapping "
                                                     "screenshots) and a fixed header or footer band once."));

// Used both for parsing and for the help text, so both list the same options.
void Describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Joins JPEG pictures into one, side by side or stacked.\n\n"
                       "  tessaline [FILE|FOLDER...]   opens the window with the files listed; while a window\n"
                       "                               runs, adds them to it instead.\n"
                       "  tessaline --join ...         joins without a window and prints the path written.\n\n"
                       "A folder adds every file of its tree, as dropping it on the window does."));
    parser.addOptions({kJoin, kVertical, kReduce, kQuality, kSmart, kOutput, kFilesFrom, kNul, kDryRun, kMatch, kAlign,
                       kBackground, kSpacing, kBorder, kColumns, kLossless, kMaxSide,
                       kMaxSize, kCaptions, kCaptionSize, kFormat, kSplit, kPages, kTrimOverlap});
    // With parse() rather than process(), help and version are only flagged, not acted on;
    // ParseCommandLine answers them.
    parser.addHelpOption();
    parser.addVersionOption();
    // Positional arguments are all paths; JoinRequestOf makes each absolute.
    parser.addPositionalArgument(QStringLiteral("paths"), QStringLiteral("Pictures and folders, in join order."),
                                 QStringLiteral("FILE|FOLDER..."));
}

// The option's value as a whole number within [low, high]; false when it is none.
bool NumberOption(const QCommandLineParser& parser, const QCommandLineOption& option, int low, int high, int& value)
{
    // QCommandLineParser::value gives the last value when an option repeats; toInt fails on text,
    // on an empty value and outside int. The value is written even when out of range, and every
    // caller then refuses the request.
    bool isNumber = false;
    value = parser.value(option).toInt(&isNumber);
    return isNumber && value >= low && value <= high;
}

// The choice the option's word names; false for a word that names none.
template <typename Value>
bool ChoiceOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                  std::initializer_list<std::pair<const char*, Value>> choices, Value& value)
{
    // The comparison is exact and case-sensitive: "Center" or "JPEG" names no choice, and value is
    // left as it was.
    const QString word = parser.value(option);
    for (const auto& [text, choice] : choices) {
        if (word == QLatin1String(text)) {
            value = choice;
            return true;
        }
    }
    return false;
}

// "2000000", "2000K" or "2M" in bytes; none for anything else or a size below one byte.
std::optional<qint64> ByteSize(QString text)
{
    qint64 unit = 1;
    // The suffix may be either case: "500k" and "500K" both give 500 × 1000 = 500000 bytes.
    if (text.endsWith(QLatin1Char('K'), Qt::CaseInsensitive))
        unit = 1000;
    else if (text.endsWith(QLatin1Char('M'), Qt::CaseInsensitive))
        unit = 1000 * 1000;
    // Only a recognised suffix is chopped, so "2G" stays whole and fails as a number.
    if (unit != 1)
        text.chop(1);
    bool isNumber = false;
    // A bare "K" leaves no digits and is refused. The cap below is a terabyte over the unit, so
    // count × unit never passes 10^12 and cannot overflow; "2M" passes 2 ≤ 1000000 and gives
    // 2000000.
    const qint64 count = text.toLongLong(&isNumber);
    // A terabyte is beyond any picture JPEG can hold.
    if (!isNumber || count < 1 || count > qint64(1000) * 1000 * 1000 * 1000 / unit)
        return std::nullopt;
    return count * unit;
}

CommandLineRequest UsageError(const QString& reason)
{
    // A default request's action is already UsageError, so only the reason needs setting.
    CommandLineRequest request;
    request.usageError = reason;
    return request;
}

QString Absolute(const QString& path, const QString& currentFolder)
{
    // For example "a.jpg" from /home/u gives /home/u/a.jpg; an absolute path is kept as written.
    return QDir::isAbsolutePath(path) ? path : QDir(currentFolder).filePath(path);
}

// A path that is a folder, or is written as one, names the folder; any other names the file.
void SetOutput(CommandLineRequest& request, const QString& output)
{
    // A path not yet existing and written without a trailing separator, such as out/joined.jpg or
    // out/new, is taken as an exact file name.
    if (FolderExists(output) || output.endsWith(NativeSeparator()))
        request.options.outputFolder = output;
    else
        request.outputPath = output;
}

// The format asked for, or the one the exact output name's extension names; JPEG when neither
// tells one. The planner refuses a name whose extension disagrees. The reason --format is refused,
// or "".
QString ParseFormat(const QCommandLineParser& parser, const QString& outputPath, OutputFormat& format)
{
    // Must run after SetOutput, which fills outputPath from --output.
    if (!parser.isSet(kFormat)) {
        format = FormatOfName(outputPath).value_or(OutputFormat::Jpeg);
        return {};
    }
    // An explicit --format is taken as given, whatever the extension.
    if (ChoiceOption(parser, kFormat,
                     {{"jpeg", OutputFormat::Jpeg},
                      {"png", OutputFormat::Png},
                      {"webp", OutputFormat::WebP},
                      {"webp-lossless", OutputFormat::WebPLossless}},
                     format))
        return {};
    return QStringLiteral("--format takes jpeg, png, webp or webp-lossless.");
}

// The layout options; the reason they are refused, or "".
QString ParseLayout(const QCommandLineParser& parser, JoinLayout& layout)
{
    // --match only turns matching on; without it the layout keeps its default.
    if (parser.isSet(kMatch))
        layout.matching = SizeMatching::Match;
    // A refused word returns at once, leaving the later layout options unparsed.
    if (parser.isSet(kAlign)
        && !ChoiceOption(parser, kAlign, {{"start", Alignment::Start}, {"center", Alignment::Center}, {"end", Alignment::End}},
                         layout.alignment))
        return QStringLiteral("--align takes start, center or end.");
    if (parser.isSet(kBackground)) {
        // The colour is stored before it is checked so that the refusal can quote it.
        layout.background = parser.value(kBackground);
        if (!IsLayoutColour(layout.background))
            return QStringLiteral("--background takes a colour name such as white or navy, or #rrggbb such as #336699; "
                                  "\"%1\" is neither.")
                .arg(layout.background);
    }
    if (parser.isSet(kCaptions)
        && !ChoiceOption(parser, kCaptions,
                         {{"name", CaptionKind::Name}, {"number", CaptionKind::Number}, {"stem", CaptionKind::Stem}},
                         layout.captions))
        return QStringLiteral("--captions takes name, number or stem.");
    if (parser.isSet(kCaptionSize) && !NumberOption(parser, kCaptionSize, kMinCaptionSize, kMaxCaptionSize, layout.captionSize))
        return QStringLiteral("--caption-size takes a number of pixels from 6 to 200.");
    // One table for the three plain numbers, each from 0 up to its own maximum; the array is
    // const, yet its references still write straight into layout, so another such option needs
    // only a row here.
    const struct
    {
        const QCommandLineOption& option;
        int& value;
        int maximum;
        const char* refusal;
    } numbers[] = {{kSpacing, layout.spacing, kMaxLayoutGap, "--spacing takes a number of pixels from 0 to 1000."},
                   {kBorder, layout.border, kMaxLayoutGap, "--border takes a number of pixels from 0 to 1000."},
                   {kColumns, layout.columns, kMaxLayoutColumns, "--columns takes a number from 0 to 1000."}};
    // The first refused number wins, in table order: spacing, then border, then columns.
    for (const auto& number : numbers) {
        if (parser.isSet(number.option) && !NumberOption(parser, number.option, 0, number.maximum, number.value))
            return QLatin1String(number.refusal);
    }
    return {};
}

// The page options; the reason they are refused, or "".
QString ParsePages(const QCommandLineParser& parser, PageOptions& pages)
{
    // Checked first so that a conflict is named before either value is judged.
    if (parser.isSet(kSplit) && parser.isSet(kPages))
        return QStringLiteral("--split and --pages cannot go together.");
    if (parser.isSet(kSplit)) {
        // pages.by is set before the value is checked; on a refusal the whole request is dropped.
        pages.by = PageSplit::Length;
        // Lengths run from 1 up to kMaxJpegSide, a count from 2 up to kMaxPages.
        if (!NumberOption(parser, kSplit, 1, kMaxJpegSide, pages.value))
            return QStringLiteral("--split takes a number of pixels from 1 to 65500.");
    }
    if (parser.isSet(kPages)) {
        pages.by = PageSplit::Count;
        if (!NumberOption(parser, kPages, 2, kMaxPages, pages.value))
            return QStringLiteral("--pages takes a number from 2 to 1000.");
    }
    return {};
}

CommandLineRequest JoinRequestOf(const QCommandLineParser& parser, const QString& currentFolder)
{
    CommandLineRequest request;
    request.action = CommandLineRequest::Action::Join;
    // Defaults: side by side into the current folder; --output further down replaces the folder or
    // names an exact file.
    request.options.outputFolder = currentFolder;
    request.options.orientation = parser.isSet(kVertical) ? Orientation::Vertical : Orientation::Horizontal;
    // The checks run in this order and stop at the first refusal, so with a bad --reduce and a bad
    // --align only --reduce is reported.
    if (parser.isSet(kReduce)) {
        request.options.reduce = true;
        // reduce is switched on before the percentage is judged, and 0 or 101 is then refused.
        if (!NumberOption(parser, kReduce, 1, 100, request.options.reducePercent))
            return UsageError(QStringLiteral("--reduce takes a percentage from 1 to 100."));
    }
    if (parser.isSet(kMaxSide) && !NumberOption(parser, kMaxSide, 1, kMaxSideLimit, request.options.maxSide))
        return UsageError(QStringLiteral("--max-side takes a number of pixels from 1 to 65500."));
    if (parser.isSet(kMaxSize)) {
        const std::optional<qint64> maxBytes = ByteSize(parser.value(kMaxSize));
        if (!maxBytes)
            return UsageError(QStringLiteral("--max-size takes a number of bytes, or of kilobytes or megabytes with K or M "
                                             "after it, such as 2M or 500K."));
        // For example --max-size 500K stores 500000.
        request.options.maxBytes = *maxBytes;
    }
    if (const QString refusal = ParsePages(parser, request.options.pages); !refusal.isEmpty())
        return UsageError(refusal);
    if (parser.isSet(kQuality)) {
        // --smart alone is accepted and changes nothing here; only together with --quality is it
        // refused.
        if (parser.isSet(kSmart))
            return UsageError(QStringLiteral("--quality and --smart cannot go together."));
        // The mode is switched before the number is judged; a refused number drops the whole
        // request.
        request.options.qualityMode = QualityMode::Fixed;
        if (!NumberOption(parser, kQuality, 0, 100, request.options.fixedQuality))
            return UsageError(QStringLiteral("--quality takes a number from 0 to 100."));
    }
    if (const QString refusal = ParseLayout(parser, request.options.layout); !refusal.isEmpty())
        return UsageError(refusal);
    // --trim-overlap takes no value; its presence alone turns trimming on.
    request.options.trimOverlap = parser.isSet(kTrimOverlap);
    // The words map to differently named modes: auto to WhenPossible.
    if (parser.isSet(kLossless)
        && !ChoiceOption(parser, kLossless,
                         {{"auto", LosslessMode::WhenPossible}, {"never", LosslessMode::Never}, {"only", LosslessMode::Only}},
                         request.options.lossless))
        return UsageError(QStringLiteral("--lossless takes auto, never or only."));
    // --output is made absolute first, so FolderExists tests the path under currentFolder.
    if (parser.isSet(kOutput))
        SetOutput(request, Absolute(parser.value(kOutput), currentFolder));
    // Must follow the --output step: the format may come from the exact name's extension.
    if (const QString refusal = ParseFormat(parser, request.outputPath, request.options.format); !refusal.isEmpty())
        return UsageError(refusal);
    // -0 only describes how LIST is split, so alone it is refused.
    if (parser.isSet(kNul) && !parser.isSet(kFilesFrom))
        return UsageError(QStringLiteral("-0 goes with --files-from."));
    if (parser.isSet(kFilesFrom)) {
        const QString list = parser.value(kFilesFrom);
        // "-" stays as written so that the reader can take standard input; any other list path is
        // made absolute.
        request.listFile = list == QLatin1String("-") ? list : Absolute(list, currentFolder);
        request.nulSeparated = parser.isSet(kNul);
    }
    // Positional paths keep their order, which is the join order; RunJoinCommand appends the
    // list's paths after them.
    for (const QString& path : parser.positionalArguments())
        request.paths << Absolute(path, currentFolder);
    // Either source is enough: a --files-from list alone passes, even though it may turn out empty
    // when read.
    if (request.paths.isEmpty() && request.listFile.isEmpty())
        return UsageError(QStringLiteral("No files or folders given."));
    // --dry-run is read last, only once everything else has passed.
    request.dryRun = parser.isSet(kDryRun);
    return request;
}
}

CommandLineRequest ParseCommandLine(const QStringList& arguments, const QString& currentFolder)
{
    QCommandLineParser parser;
    Describe(parser);
    // parse() reports unknown options and missing values without printing or exiting, so the
    // parser's error text becomes a usage error instead, for example for --reduce given no value.
    if (!parser.parse(arguments))
        return UsageError(parser.errorText());
    // A fresh request starts as UsageError; each branch below replaces it or sets its action.
    CommandLineRequest request;
    // Help and version come before the --join test, so "tessaline --help" works without --join,
    // and help wins when both are given; any other option without --join, even a valid one such as
    // --vertical, is refused.
    if (parser.isSet(QStringLiteral("help")))
        request.action = CommandLineRequest::Action::Help;
    else if (parser.isSet(QStringLiteral("version")))
        request.action = CommandLineRequest::Action::Version;
    else if (!parser.isSet(kJoin))
        request = UsageError(QStringLiteral("Options need --join; without options the window opens."));
    else
        request = JoinRequestOf(parser, currentFolder);
    return request;
}

// The parser names the program by the path it was started from; the usage names the command.
QString CommandLineHelp()
{
    QCommandLineParser parser;
    // A parser of its own, set up as for parsing, so the help lists the same options.
    Describe(parser);
    QString help = parser.helpText();
    const QString startedAs = QCoreApplication::arguments().value(0);
    const QString usage = QStringLiteral("Usage: ");
    // For example, started as /opt/t/bin/tessaline, "Usage: /opt/t/bin/tessaline [options]"
    // becomes "Usage: tessaline [options]"; text that starts otherwise is left unchanged.
    if (help.startsWith(usage + startedAs))
        help.replace(usage.size(), startedAs.size(), QStringLiteral("tessaline"));
    return help;
}

} // namespace tessaline
