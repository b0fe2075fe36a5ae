#pragma once

// Qt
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
    // The joined picture is written in colour, whatever its first picture is. A quality below 1 is
    // written as 1: the tool would take 0 for its own default.
    void addQualityAndOutput(int quality, const QString& outputPath);
    // The same command with the tool writing to writtenPath; the text still shows the output path.
    ToolCommand writingTo(const QString& writtenPath) const;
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

        QString argument;
        QString shown;
    };
    // How the text lays out a piece, as users have always seen the command.
    enum class Layout {
        Spaced, // " w1 w2"
        Padded, // " w1 w2 "
        Listed, // "w1   ": a file of a full-size join
    };
    // Every piece goes through here, so the argument list and the text never disagree.
    void add(const QList<Word>& words, Layout layout);
    // The words that bring a picture, as read, to sRGB from its own profile, lay its transparent
    // parts on the background and drop its metadata.
    QList<Word> trueColours() const;

    QString m_program;
    QString m_background;
    QStringList m_arguments;
    QString m_text;
};

// The sRGB profile every picture is converted to, which the job's folder holds beside the tool.
inline constexpr char kSrgbProfileName[] = "srgb.icc";

// The argument that makes the tool write exactly this path.
QString ToolOutputArgument(const QString& path);

} // namespace tessaline
