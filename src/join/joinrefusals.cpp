#include "joinrefusals.h"

// Local
#include "joinjob.h"
#include "pendingoutput.h"

namespace tessaline {

namespace {
QString NonRegularText(const QStringList& refused)
{
    if (refused.isEmpty())
        return {};
    return kCouldNotJoin + QStringLiteral("These entries are not files that can be read as pictures:\r\n")
        + refused.join(QStringLiteral("\r\n"));
}

QString MissingText(QStringList missing)
{
    if (missing.isEmpty())
        return {};
    missing.removeDuplicates();
    return kCouldNotJoin + QStringLiteral("These files cannot be found:\r\n") + missing.join(QStringLiteral("\r\n"));
}

QStringList PathsOf(const QList<MeasuredInput>& inputs, InputAccess access)
{
    QStringList paths;
    for (const MeasuredInput& input : inputs) {
        if (input.access == access)
            paths << input.path;
    }
    return paths;
}
}

QString NonRegularEntriesRefusal(const QStringList& files)
{
    QStringList refused;
    for (const QString& path : files) {
        // A missing file is not refused here: the tool reports it.
        if (AccessOf(path) == InputAccess::NotPlainFile)
            refused << path;
    }
    return NonRegularText(refused);
}

QString NonRegularEntriesRefusal(const QList<MeasuredInput>& inputs)
{
    return NonRegularText(PathsOf(inputs, InputAccess::NotPlainFile));
}

QString MissingFilesRefusal(const QStringList& paths)
{
    QStringList missing;
    for (const QString& path : paths) {
        if (AccessOf(path) == InputAccess::Missing)
            missing << path;
    }
    return MissingText(missing);
}

QString MissingFilesRefusal(const QList<MeasuredInput>& inputs)
{
    return MissingText(PathsOf(inputs, InputAccess::Missing));
}

QString NoFreeNameRefusal(const QString& folder)
{
    return kCouldNotJoin
        + QStringLiteral("Every name for the joined picture up to the longest file name the folder %1 allows is "
                         "taken. Move or rename some joined pictures there, or choose another folder.")
              .arg(folder);
}

QString SizeRefusal(QSize joined)
{
    if (joined.width() <= kMaxJpegSide && joined.height() <= kMaxJpegSide)
        return {};
    return QStringLiteral("The joined picture would be %1 x %2 pixels, but a JPEG picture can be at most %3 pixels "
                          "wide and %3 pixels high. Join fewer pictures, or choose a reduced size.")
        .arg(joined.width())
        .arg(joined.height())
        .arg(kMaxJpegSide);
}

QString TakenOutputRefusal(const QString& outputPath)
{
    if (!EntryExists(outputPath))
        return {};
    return kCouldNotJoin + QStringLiteral("The file %1 exists already.").arg(outputPath);
}

QString NotPicturesRefusal(const QList<MeasuredInput>& inputs)
{
    QStringList refused;
    for (const MeasuredInput& input : inputs) {
        if (!input.picture)
            refused << input.path;
    }
    if (refused.isEmpty())
        return {};
    refused.removeDuplicates();
    return kCouldNotJoin + QStringLiteral("These files are not pictures:\r\n") + refused.join(QStringLiteral("\r\n"));
}

} // namespace tessaline
