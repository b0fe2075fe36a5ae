// Qt
#include <QTest>

// Local
#include "join/reducedread.h"
#include "join/toolcommand.h"

using namespace tessaline;

// Checks that ToolCommand builds one command in two forms: a program and argument list that are
// run as they stand, and a text shown to the user with the program and each path in double quotes.
// The expected strings fix the exact spacing between parts, so any change to how parts are joined
// shows up here.
class TestToolCommand : public QObject
{
    Q_OBJECT

private slots:
    void workedExample();
    void withoutReduction();
    void argumentsMatchText();
    void outputPercentIsEscaped();
    void uprightSrgbAndWrittenPath();
    void reducedGroups();
};

// A horizontal join gives "+append", and a reduction of 50 becomes "-resize 50%" placed after the
// inputs and before the type and quality.
void TestToolCommand::workedExample()
{
    ToolCommand command(QStringLiteral("C:\\T\\convert.exe"));
    command.addOrientation(Orientation::Horizontal);
    command.addInput(QStringLiteral("C:\\p\\a.jpg"));
    command.addInput(QStringLiteral("C:\\p\\b.jpg"));
    command.addReduction(50);
    command.addQualityAndOutput(85, QStringLiteral("C:\\p\\joined.jpg"));
    QCOMPARE(command.text(), QStringLiteral("\"C:\\T\\convert.exe\" +append \"C:\\p\\a.jpg\"   \"C:\\p\\b.jpg\"    "
                                            "-resize 50%  -type TrueColor -quality 85 \"C:\\p\\joined.jpg\""));
}

// A vertical join gives "-append"; with no addReduction call, no "-resize" appears at all.
void TestToolCommand::withoutReduction()
{
    ToolCommand command(QStringLiteral("/t/convert"));
    command.addOrientation(Orientation::Vertical);
    command.addInput(QStringLiteral("/p/a.jpg"));
    // The tool would read a quality of 0 as its own default, 92: the lowest JPEG has is 1.
    command.addQualityAndOutput(0, QStringLiteral("/p/joined.jpg"));
    QCOMPARE(command.text(),
             QStringLiteral("\"/t/convert\" -append \"/p/a.jpg\"    -type TrueColor -quality 1 \"/p/joined.jpg\""));
    // The arguments are -append, the input, -type, TrueColor, -quality and 1, so indexes 4 and 5
    // prove the raise from 0 to 1 reaches the run arguments and not just the text.
    QCOMPARE(command.arguments().mid(4, 2), (QStringList{"-quality", "1"}));
}

void TestToolCommand::argumentsMatchText()
{
    ToolCommand command(QStringLiteral("/t/convert"));
    command.addOrientation(Orientation::Horizontal);
    command.addInput(QStringLiteral("/p/say \"cheese\" $HOME.jpg"));
    command.addInput(QStringLiteral("/p/a.jpg"));
    // A reduction of 0 is still written, as "-resize 0%".
    command.addReduction(0);
    command.addQualityAndOutput(92, QStringLiteral("/p/joined1.jpg"));
    QCOMPARE(command.program(), QStringLiteral("/t/convert"));
    // The path with quotes and $HOME stays one argument, byte for byte, with no shell quoting
    // added.
    QCOMPARE(command.arguments(), QStringList({"+append", "/p/say \"cheese\" $HOME.jpg", "/p/a.jpg", "-resize", "0%",
                                               "-type", "TrueColor", "-quality", "92", "/p/joined1.jpg"}));
    // The text shows every path unchanged between double quotes.
    QVERIFY(command.text().contains("\"/p/say \"cheese\" $HOME.jpg\"   "));
}

// Only the output argument has each % doubled; the input path keeps its single %, and the text
// shows the output as the user typed it.
void TestToolCommand::outputPercentIsEscaped()
{
    ToolCommand command(QStringLiteral("/t/convert"));
    command.addOrientation(Orientation::Horizontal);
    command.addInput(QStringLiteral("/p/100%/a.jpg"));
    command.addQualityAndOutput(85, QStringLiteral("/p/100%d/joined.jpg"));
    // "100%d" becomes "100%%d": each % doubles, whatever follows it.
    QCOMPARE(command.arguments().last(), QStringLiteral("/p/100%%d/joined.jpg"));
    QVERIFY(command.text().endsWith("\"/p/100%d/joined.jpg\""));
}

// The tool writes to a name of the job's own; the text keeps the output the user will find.
void TestToolCommand::uprightSrgbAndWrittenPath()
{
    ToolCommand command(QStringLiteral("/t/job/convert"));
    command.addOrientation(Orientation::Horizontal);
    // The second path, the job's own copy with its [0] suffix, goes into the arguments, while the
    // first path is what the text shows.
    command.addInput(QStringLiteral("/p/a.jpg"), QStringLiteral("/t/job/input-1.jpg[0]"));
    // Adds -auto-orient, the sRGB profile and colorspace, a white background with alpha removed,
    // and -strip, in that order, between the inputs and -resize.
    command.addUprightSrgb();
    command.addReduction(50);
    command.addQualityAndOutput(85, QStringLiteral("/p/joined.jpg"));
    // writingTo returns a copy whose output argument is the new name, with its % doubled like any
    // output.
    const ToolCommand written = command.writingTo(QStringList{QStringLiteral("/p/.tessaline-1%.jpg")});
    QCOMPARE(written.arguments(),
             QStringList({"+append", "/t/job/input-1.jpg[0]", "-auto-orient", "-profile", "srgb.icc", "-colorspace", "sRGB",
                          "-background", "white", "-alpha", "remove", "-strip", "-resize", "50%", "-type", "TrueColor",
                          "-quality", "85", "/p/.tessaline-1%%.jpg"}));
    QCOMPARE(written.text(), QStringLiteral("\"/t/job/convert\" +append \"/p/a.jpg\"    -auto-orient -profile srgb.icc "
                                            "-colorspace sRGB -background white -alpha remove -strip "
                                            "-resize 50%  -type TrueColor -quality 85 \"/p/joined.jpg\""));
    // The command writingTo was called on keeps its own output, so one command can be written to
    // several names.
    QCOMPARE(command.arguments().last(), QStringLiteral("/p/joined.jpg"));
}

// Each picture is read, turned, sized and brought to sRGB in a group of its own; the groups are
// appended after them.
void TestToolCommand::reducedGroups()
{
    // The second constructor argument replaces white as the background each group flattens onto.
    ToolCommand command(QStringLiteral("/t/convert"), QStringLiteral("gray(20)"));
    // The two sizes become "-define jpeg:size=2000x1500" before the input and "-scale 1600x1200!"
    // after -auto-orient.
    command.addReducedInput(QStringLiteral("/p/a.jpg"), QStringLiteral("/t/input-1.jpg[0]"),
                            ReducedRead{QSize(1600, 1200), QSize(2000, 1500), true}, 40);
    // An empty ReducedRead falls back to "-resize" with the given percent, 40%.
    command.addReducedInput(QStringLiteral("/p/b.png"), QStringLiteral("/t/input-2.png[0]"), ReducedRead{}, 40);
    // The append comes after all the groups, and "-respect-parentheses" opens the argument list
    // once groups are used.
    command.addAppend(Orientation::Vertical);
    command.addQualityAndOutput(85, QStringLiteral("/p/joined.jpg"));
    QCOMPARE(command.arguments(),
             QStringList({"-respect-parentheses", "(", "-define", "jpeg:size=2000x1500", "/t/input-1.jpg[0]", "-auto-orient",
                          "-scale", "1600x1200!", "-profile", "srgb.icc", "-colorspace", "sRGB", "-background", "gray(20)",
                          "-alpha", "remove", "-strip", ")", "(", "/t/input-2.png[0]", "-auto-orient", "-resize", "40%",
                          "-profile", "srgb.icc", "-colorspace", "sRGB", "-background", "gray(20)", "-alpha", "remove",
                          "-strip", ")", "-append", "-type", "TrueColor", "-quality", "85", "/p/joined.jpg"}));
    // In the text, parentheses and the background colour stay unquoted; only the program and the
    // paths are quoted.
    QCOMPARE(command.text(),
             QStringLiteral("\"/t/convert\" -respect-parentheses ( -define jpeg:size=2000x1500 \"/p/a.jpg\" -auto-orient "
                            "-scale 1600x1200! -profile srgb.icc -colorspace sRGB -background gray(20) -alpha remove -strip ) "
                            "( \"/p/b.png\" -auto-orient -resize 40% -profile srgb.icc -colorspace sRGB -background gray(20) "
                            "-alpha remove -strip ) -append -type TrueColor -quality 85 \"/p/joined.jpg\""));
}

QTEST_GUILESS_MAIN(TestToolCommand)
#include "test_toolcommand.moc"
