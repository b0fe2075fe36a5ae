// Qt
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/profileconversion.h"
#include "join/joinrefusals.h"
#include "support/colourpictures.h"
#include "support/joinrig.h"
#include "support/picturecompare.h"

using namespace tessaline;

Q_DECLARE_METATYPE(ColourStoring)

namespace {
// Further off than this, a part of the joined picture does not show its picture's colours.
constexpr double kMaxRmse = 0.03;

// The pictures' sizes differ, so the join leaves an empty area beside the smaller one.
const QSize kFirstSize(120, 80);
const QSize kSecondSize(100, 60);

// The mean colour of an area, far enough from its edges to be clear of the JPEG's blocks there.
QColor MeanColour(const QImage& picture, QRect area)
{
    const QImage part = picture.copy(area.adjusted(2, 2, -2, -2)).scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return part.pixelColor(0, 0);
}
}

class TestJoinColours : public QObject
{
    Q_OBJECT

private slots:
    void everyPictureInItsColours_data();
    void everyPictureInItsColours();
    void profiledColourJpegsAreConvertedBeforeTheTool_data();
    void profiledColourJpegsAreConvertedBeforeTheTool();
    void aPictureRewrittenAfterTheCheckIsRefusedByName_data();
    void aPictureRewrittenAfterTheCheckIsRefusedByName();
    void conversionsCountInTheMemoryAndDiskCheck_data();
    void conversionsCountInTheMemoryAndDiskCheck();
};

void TestJoinColours::everyPictureInItsColours_data()
{
    QTest::addColumn<ColourStoring>("first");
    QTest::addColumn<ColourStoring>("second");
    QTest::addColumn<bool>("reduce");
    using S = ColourStoring;
    const QList<std::tuple<const char*, S, S>> pairs{
        {"gray first", S::Gray, S::Srgb},
        {"16-bit gray TIFF first", S::Gray16Tiff, S::Srgb},
        {"gray with a profile first", S::GrayProfiled, S::Srgb},
        {"Adobe RGB, sRGB", S::AdobeRgb, S::Srgb},
        {"sRGB, Adobe RGB", S::Srgb, S::AdobeRgb},
        {"ProPhoto, sRGB", S::ProPhoto, S::Srgb},
        {"sRGB, ProPhoto", S::Srgb, S::ProPhoto},
        {"wide gamut, Adobe RGB", S::WideGamut, S::AdobeRgb},
        {"Adobe RGB turned, sRGB", S::AdobeRgbTurned, S::Srgb},
        {"sRGB, CMYK", S::Srgb, S::Cmyk},
        {"sRGB, CMYK with a profile", S::Srgb, S::CmykProfiled},
        {"palette PNG with a clear entry", S::PalettePng, S::Srgb},
        {"sRGB, RGBA PNG with a clear half", S::Srgb, S::RgbaPng},
        {"full of metadata first", S::FullOfMetadata, S::Srgb},
    };
    for (const auto& [name, first, second] : pairs) {
        QTest::addRow("%s, full size", name) << first << second << false;
        QTest::addRow("%s, reduced", name) << first << second << true;
    }
}

// Each part of the joined picture shows its own picture as a colour-managed viewer would, on the
// background where it is clear; the empty area is the background too; the joined picture is in
// colour, says nothing but sRGB and carries none of the pictures' metadata.
void TestJoinColours::everyPictureInItsColours()
{
    QFETCH(ColourStoring, first);
    QFETCH(ColourStoring, second);
    QFETCH(bool, reduce);
    QTemporaryDir pictures;
    QTemporaryDir out;
    const QList<ColourPicture> inputs{MakeColourPicture(pictures.path(), QStringLiteral("first"), first, kFirstSize),
                                      MakeColourPicture(pictures.path(), QStringLiteral("second"), second, kSecondSize)};
    JoinRig rig(out.path());
    rig.files = {inputs[0].path, inputs[1].path};
    rig.options.fixedQuality = 95;
    rig.options.reduce = reduce;
    rig.options.reducePercent = 50;
    const std::optional<JoinOutcome> outcome = rig.run();
    QVERIFY(outcome && outcome->status == JoinOutcome::Status::Done);

    // Placed here rather than from the plan, which leaves a TIFF to the tool.
    const int divisor = reduce ? 2 : 1;
    const QList<QRect> places{QRect(QPoint(0, 0), kFirstSize / divisor),
                              QRect(QPoint(kFirstSize.width() / divisor, 0), kSecondSize / divisor)};
    const QImage joined(rig.lastOutputPath());
    QCOMPARE(joined.size(), QSize(places[1].right() + 1, places[0].height()));
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QRect place = places.at(i);
        const QImage expected = inputs.at(i).shown.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double rmse = RmseBetween(joined.copy(place), expected);
        QVERIFY2(rmse < kMaxRmse, qPrintable(QStringLiteral("picture %1 is off by %2").arg(i + 1).arg(rmse)));
    }
    const QRect empty(places[1].bottomLeft() + QPoint(0, 1), QPoint(places[1].right(), joined.height() - 1));
    QVERIFY(MeanColour(joined, empty).lightness() > 250);
    QCOMPARE(ColourComponentsOf(rig.lastOutputPath()), 3);
    QCOMPARE(MetadataOf(rig.lastOutputPath()), QStringList());
}

void TestJoinColours::profiledColourJpegsAreConvertedBeforeTheTool_data()
{
    QTest::addColumn<ColourStoring>("storing");
    QTest::addColumn<bool>("convertedBefore");
    using S = ColourStoring;
    // A photo without a profile must cost no pass; what Qt cannot convert stays with the tool.
    QTest::newRow("sRGB without a profile") << S::Srgb << false;
    QTest::newRow("gray") << S::Gray << false;
    QTest::newRow("gray with a profile") << S::GrayProfiled << false;
    QTest::newRow("CMYK with a profile") << S::CmykProfiled << false;
    QTest::newRow("RGBA PNG") << S::RgbaPng << false;
    QTest::newRow("Adobe RGB") << S::AdobeRgb << true;
    QTest::newRow("ProPhoto") << S::ProPhoto << true;
    QTest::newRow("wide gamut") << S::WideGamut << true;
    QTest::newRow("Adobe RGB turned") << S::AdobeRgbTurned << true;
}

// Which pictures the join converts itself, as fast as it reads them, and which the tool converts.
void TestJoinColours::profiledColourJpegsAreConvertedBeforeTheTool()
{
    QFETCH(ColourStoring, storing);
    QFETCH(bool, convertedBefore);
    QTemporaryDir pictures;
    const ColourPicture picture = MakeColourPicture(pictures.path(), QStringLiteral("picture"), storing, kSecondSize);
    QCOMPARE(MeasureInput(picture.path).convertsProfile, convertedBefore);
}

void TestJoinColours::aPictureRewrittenAfterTheCheckIsRefusedByName_data()
{
    QTest::addColumn<ColourStoring>("storing");
    QTest::newRow("Adobe RGB, converted here") << ColourStoring::AdobeRgb;
    QTest::newRow("sRGB, read by the tool") << ColourStoring::Srgb;
}

// The user writes another picture into their own photo, in place, after the job measured it: the
// conversion, or the check after the tool, finds the new size and the join names the file instead
// of writing a picture of another size than the plan's.
void TestJoinColours::aPictureRewrittenAfterTheCheckIsRefusedByName()
{
    QFETCH(ColourStoring, storing);
    QTemporaryDir pictures;
    QTemporaryDir out;
    const QString photo = MakeColourPicture(pictures.path(), QStringLiteral("photo"), storing, QSize(64, 48)).path;
    const QString larger = MakeColourPicture(pictures.path(), QStringLiteral("larger"), storing, QSize(96, 72)).path;
    QFile largerFile(larger);
    QVERIFY(largerFile.open(QIODevice::ReadOnly));
    const QByteArray rewritten = largerFile.readAll();
    JoinRig rig(out.path());
    rig.files = {photo, MakeColourPicture(pictures.path(), QStringLiteral("other"), ColourStoring::Srgb, kSecondSize).path};
    // Asked once the files are measured, before the conversion reads them.
    rig.environment.machineCapacity = [&](const QString&) {
        QFile file(photo);
        if (file.open(QIODevice::ReadWrite) && file.size() != rewritten.size()) {
            file.write(rewritten);
            file.resize(rewritten.size());
        }
        return MachineCapacity{1LL << 40, 1LL << 40};
    };
    const std::optional<JoinOutcome> outcome = rig.run();
    QVERIFY(outcome && outcome->status == JoinOutcome::Status::Failed);
    QCOMPARE(rig.dialogs.messages,
             QStringList{kCouldNotJoin + photo
                         + " changed while it was joined: it was 64 x 48 pixels when it was measured and is now 96 x 72 "
                           "pixels. Join it again."});
    QCOMPARE(EntriesOf(out.path()), QStringList());
}

void TestJoinColours::conversionsCountInTheMemoryAndDiskCheck_data()
{
    QTest::addColumn<qint64>("memory");
    QTest::addColumn<qint64>("disk");
    QTest::addColumn<QString>("refusal");
    // Two Adobe RGB 400x300 photos side by side: the tool needs 800 x 300 x 16 bytes (3.7 MiB), each
    // decode 1.4 MiB while it runs, each copy 0.34 MiB on disk while the tool reads it.
    constexpr qint64 kMiB = 1024 * 1024;
    QTest::newRow("both fit") << 8 * kMiB << 8 * kMiB << QString();
    QTest::newRow("the conversions do not fit in memory")
        << 2 * kMiB << 1024 * kMiB
        << QStringLiteral("Converting the colours of the pictures with colour profiles needs about 3 MiB of memory, "
                          "but only 2 MiB is free. Close other programs, or join fewer pictures.");
    QTest::newRow("the copies leave the tool too little disk")
        << 3 * kMiB << 4 * kMiB << QStringLiteral("the temporary folder %1 has only 4 MiB free");
}

void TestJoinColours::conversionsCountInTheMemoryAndDiskCheck()
{
    QFETCH(qint64, memory);
    QFETCH(qint64, disk);
    QFETCH(QString, refusal);
    QTemporaryDir pictures;
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.environment.machineCapacity = [=](const QString&) { return MachineCapacity{memory, disk}; };
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")})
        rig.files << MakeColourPicture(pictures.path(), name, ColourStoring::AdobeRgb, QSize(400, 300)).path;
    rig.run();
    if (refusal.isEmpty()) {
        QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
        return;
    }
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages.first().contains(refusal.arg(rig.temp.path())), qPrintable(rig.dialogs.messages.first()));
    QCOMPARE(EntriesOf(out.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestJoinColours)
#include "test_joincolours.moc"
