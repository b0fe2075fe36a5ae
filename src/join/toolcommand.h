#pragma once

// Qt
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Local
#include "joinoptions.h"

namespace tessaline {

struct ReducedRead;

// One run of the image tool: the program with its argument list, and the same command as one
// line of text, the form users and the tests see. Both grow from the same pieces; the process
// gets the list, never a shell, so no file name can change what the command does.
class ToolCommand
{
public:
    explicit ToolCommand(const QString& toolPath, const QString& background = QLatin1String(kJoinBackground));

    void addOrientation(Orientation orientation);
    // The text shows the path; the tool gets the argument that reads it (see InputStaging).
    void addInput(const QString& path, const QString& argument);
    void addInput(const QString& path) { addInput(path, path); }
    // Turns every picture upright as viewers show it and into sRGB before they are joined (see
    // addTrueColours).
    void addUprightSrgb();
    void addReduction(int percent);
    // A reduced join reads, turns and sizes each picture in a group of its own, so that only one
    // picture at a time is held at its stored size, and appends the groups after them. A picture
    // without a planned size (not a JPEG, or a side without pixels) is reduced by the percentage.
    void addReducedInput(const QString& path, const QString& argument, const ReducedRead& read, int percent);
    void addAppend(Orientation orientation);
    // An arranged join (matched sizes, alignment, spacing, border, rows) starts from a canvas of
    // the joined size in the background colour and lays each picture on it at its planned place:
    // every place is exact by construction, whatever the tool's own rounding would be.
    void addCanvas(QSize size);
    // One picture of an arranged join, read, turned, cropped to crop (in its upright pixels; empty
    // for the whole) and, when read.size is given, sized in a group of its own as in a reduced
    // join, then laid on the canvas with its top left corner at place.
    void addPlacedInput(const QString& path, const QString& argument, const ReducedRead& read, QPoint place,
                        QRect crop = QRect());
    // A line of text centred in band, on the background colour, drawn with the font file at
    // fontPath and laid on the canvas. The text is drawn as it stands: the tool reads no file for
    // it and expands none of its escapes.
    void addCaption(const QString& text, QRect band, const QString& colour, int pixelSize, const QString& fontPath);
    // The joined picture is written in colour, whatever its first picture is, in the format given.
    // A quality below 1 is written as 1: the tool would take 0 for its own default. A JPEG with
    // maxBytes is written at the highest quality up to quality whose file takes at most maxBytes,
    // found by the tool's own search in the same run (quality 1 when none does); WebP with maxBytes
    // aims at a little less than it by libwebp's search, whatever the quality. A lossless format
    // takes no quality.
    void addQualityAndOutput(int quality, const QString& outputPath, qint64 maxBytes = 0,
                             OutputFormat format = OutputFormat::Jpeg);
    // The joined picture's pixels are written, 8-bit RGB rows without a header, to a file of this
    // name in the tool's working folder: the program encodes them itself (a join within a size
    // limit, which takes several encodings).
    void addPixelsOutput(const QString& name);
    // The same as addQualityAndOutput, with the joined picture cut into pages: each page its part
    // of the whole, written to its own path in the same run; the whole is written nowhere.
    void addQualityAndPages(int quality, const QList<QRect>& pages, const QStringList& outputPaths, qint64 maxBytes = 0,
                            OutputFormat format = OutputFormat::Jpeg);
    // The same command with the tool writing each page (or the whole) to its own of writtenPaths;
    // the text still shows the output paths.
    ToolCommand writingTo(const QStringList& writtenPaths) const;
    // The same command with the tool reading input number index (in the order they were added)
    // through argument; the text still shows the input's path.
    ToolCommand readingInputAs(qsizetype index, const QString& argument) const;
    // The same command run as program; the text still shows the tool's path.
    ToolCommand runningAs(const QString& program) const;

    const QString& program() const { return m_program; }
    const QStringList& arguments() const { return m_arguments; }
    const QString& text() const { return m_text; }

private:
    // One word of the command: what the tool gets, and what the text shows (a file's own path in
    // double quotes, where the tool may get another argument that reads it).
    struct Word
    {
        Word(const char* word) : argument(QLatin1String(word)), shown(argument) {}
        Word(const QString& word) : argument(word), shown(word) {}
        static Word file(const QString& path, const QString& argument);
        static Word input(const QString& path, const QString& argument);

        QString argument;
        QString shown;
        bool isInput = false;
        bool isOutput = false;
    };
    // How the text lays out a piece, as users have always seen the command.
    enum class Layout {
        Spaced, // " w1 w2"
        Padded, // " w1 w2 "
        Listed, // "w1   ": a file of a full-size join
    };
    // Every piece goes through here, so the argument list and the text never disagree.
    void add(const QList<Word>& words, Layout layout);
    // The size hint is a read setting that would go on to the groups that follow without this.
    void respectParentheses();
    // The group that reads one picture, turns it upright, sizes it to size when that is given and
    // brings it to sRGB.
    QList<Word> pictureGroup(const QString& path, const QString& argument, const ReducedRead& read,
                             const QString& size, QRect crop = QRect()) const;
    // The words that bring a picture, as read, to sRGB from its own profile, lay its transparent
    // parts on the background and drop its metadata.
    QList<Word> trueColours() const;
    // The words before the output: always in colour, in the format, at quality, within maxBytes
    // when that is set; they set the outputs' format prefix.
    QList<Word> qualityWords(int quality, qint64 maxBytes, OutputFormat format);
    // An output argument, in the format the quality words set.
    Word output(const QString& path) const;

    QString m_program;
    QString m_background;
    // The output argument's "format:" prefix, which stays when another path is written.
    QString m_outputPrefix;
    QStringList m_arguments;
    // Where each input's argument is in m_arguments.
    QList<qsizetype> m_inputAt;
    // Where each output's argument is, in order.
    QList<qsizetype> m_outputAt;
    QString m_text;
};

// The sRGB profile every picture is converted to, which the job's folder holds beside the tool.
inline constexpr char kSrgbProfileName[] = "srgb.icc";
// The joined pixels of a join within a size limit, which the job's folder holds until they are encoded.
inline constexpr char kJoinedPixelsName[] = "joined.rgb";

// The argument that makes the tool write exactly this path.
QString ToolOutputArgument(const QString& path);

} // namespace tessaline
