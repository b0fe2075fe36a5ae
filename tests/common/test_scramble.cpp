// Qt
#include <QTest>

// Local
#include "common/guardedsteps.h"
#include "common/scramble.h"

using namespace tessaline;

// Checks ScrambleText and UnscrambleText with kSampleKey. The rows show how they work: the text is
// encoded as UTF-8, and the code of the matching key character is added to each byte, with the key
// starting again after its last character. A sum above 255 has 255 taken off, so each result byte
// lies between 1 and 255 and is kept as one Latin-1 character. Text longer than
// kLongestScrambledText bytes throws StepFailure in both directions.
class TestScramble : public QObject
{
    Q_OBJECT

private slots:
    void knownScrambles_data();
    void knownScrambles();
    void roundTrip_data();
    void roundTrip();
    void overLongTextFails_data();
    void overLongTextFails();
};

void TestScramble::knownScrambles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("codes");
    QTest::newRow("empty") << QString() << QByteArray();
    // "a" (97) + "w" (119) = 216; "b" (98) + "r" (114) = 212.
    QTest::newRow("key adds its codes") << QStringLiteral("ab") << QByteArray("\xd8\xd4");
    // The ninth character takes the key's first one again.
    QTest::newRow("key repeats") << QStringLiteral("AAAAAAAAA") << QByteArray("\xb8\xb3\xa6\xaf\xa7\xb0\xad\xa5\xb8");
    // "Î" is C3 8E in UTF-8: 195 + 119 = 314 wraps to 59, and 142 + "r" (114) = 256 wraps to 1.
    QTest::newRow("sum of exactly 256") << QStringLiteral("\u00ce") << QByteArray("\x3b\x01");
}

void TestScramble::knownScrambles()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, codes);
    const QString scrambled = ScrambleText(text, QLatin1String(kSampleKey));
    // The expected byte codes become characters through fromLatin1, one character per byte.
    // Unscrambling must then give the original text back.
    QCOMPARE(scrambled, QString::fromLatin1(codes));
    QCOMPARE(UnscrambleText(scrambled, QLatin1String(kSampleKey)), text);
}

void TestScramble::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QString everyCode;
    // Every code from 1 up to 0x7FF: these are the codes UTF-8 writes in one or two bytes. NUL is
    // left out.
    for (char16_t code = 1; code < 0x800; ++code)
        everyCode += QChar(code);
    QTest::newRow("sample list") << QStringLiteral("/opt/tessaline/Samples/a.jpg|/opt/tessaline/Samples/b c.jpg");
    QTest::newRow("non-ASCII path")
        << QStringLiteral("/home/j\u00fcrgen/Bilder/Stra\u00dfe \u00e9t\u00e9 \u65e5\u672c/\U0001F600 caf\u00e9.jpg");
    QTest::newRow("every code of one and two bytes") << everyCode;
    // Both rows sit exactly at the limit. '~' takes one byte and U+00FF takes two, so half as many
    // of them fill it.
    QTest::newRow("longest text") << QString(kLongestScrambledText, QLatin1Char('~'));
    QTest::newRow("longest text of two-byte characters") << QString(kLongestScrambledText / 2, QChar(0x00ff));
}

void TestScramble::roundTrip()
{
    QFETCH(QString, text);
    const QString scrambled = ScrambleText(text, QLatin1String(kSampleKey));
    for (QChar code : scrambled)
        QVERIFY(code.unicode() >= 1 && code.unicode() <= 255);
    QCOMPARE(scrambled.size(), text.toUtf8().size());
    QCOMPARE(UnscrambleText(scrambled, QLatin1String(kSampleKey)), text);
}

void TestScramble::overLongTextFails_data()
{
    QTest::addColumn<QString>("text");
    // One byte past the limit, since 'a' takes one byte.
    QTest::newRow("one character too many") << QString(kLongestScrambledText + 1, QLatin1Char('a'));
    // The limit counts codes, and a two-byte character takes two.
    QTest::newRow("too many codes") << QString(kLongestScrambledText / 2 + 1, QChar(0x00e9));
}

void TestScramble::overLongTextFails()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(StepFailure, ScrambleText(text, QLatin1String(kSampleKey)));
    // Unscrambling is given as many characters as the text has UTF-8 bytes, so its input is also
    // over the limit and must throw.
    QVERIFY_THROWS_EXCEPTION(StepFailure, UnscrambleText(QString(text.toUtf8().size(), QLatin1Char('a')),
                                                         QLatin1String(kSampleKey)));
}

QTEST_GUILESS_MAIN(TestScramble)
#include "test_scramble.moc"
