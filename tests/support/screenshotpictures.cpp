/*
 * Builds screenshot fixtures for tests of joining scrolled captures. DrawnPage paints a tall page
 * from a seeded Mersenne Twister. CaptureScrolled frames overlapping windows of that page between
 * a header band and a footer band, and builds the image a correct join should give. SaveCaptures
 * then writes the captures to disk. Every random choice comes from one generator in a fixed order,
 * so a seed always gives the same page; changing the order of draws changes everything drawn after
 * that point. All text uses a font family loaded once per process.
 */
#include "screenshotpictures.h"

// C++
#include <random>

// Qt
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

// Local
#include "join/captionfont.h"

namespace tessaline {

namespace {
// Sentence picks each word by random() modulo the count, so adding a word changes every sentence
// drawn after it.
const QStringList kWords{QStringLiteral("join"),    QStringLiteral("picture"), QStringLiteral("screen"),
                         QStringLiteral("scroll"),  QStringLiteral("the"),     QStringLiteral("message"),
                         QStringLiteral("of"),      QStringLiteral("tall"),    QStringLiteral("page"),
                         QStringLiteral("reading"), QStringLiteral("a"),       QStringLiteral("overlap"),
                         QStringLiteral("header"),  QStringLiteral("band"),    QStringLiteral("quiet"),
                         QStringLiteral("row")};

// The font file is added on the first call only, and its first family is reused after that; if the
// file fails to load, value(0) gives an empty family.
QString PageFamily()
{
    static const QStringList families =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(QLatin1String(kCaptionFontPaths.front())));
    return families.value(0);
}

QString Sentence(std::mt19937& random, int words)
{
    QStringList line;
    for (int i = 0; i < words; ++i)
        line << kWords.at(qsizetype(random() % quint32(kWords.size())));
    return line.join(QLatin1Char(' '));
}

// One draw puts the bubble in either the right two thirds or the left two thirds of the area, each
// side with its own colour. The nine words wrap inside 16 by 8 pixels of padding.
void DrawBubble(QPainter& painter, std::mt19937& random, QRect area)
{
    const bool own = random() % 2 == 0;
    const QRect bubble = own ? area.adjusted(area.width() / 3, 0, 0, 0) : area.adjusted(0, 0, -area.width() / 3, 0);
    QPainterPath path;
    path.addRoundedRect(bubble, 18, 18);
    painter.fillPath(path, own ? QColor(0xc8, 0xf0, 0xc0) : QColor(0xe6, 0xe6, 0xf2));
    painter.setPen(Qt::black);
    painter.drawText(bubble.adjusted(16, 8, -16, -8), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     Sentence(random, 9));
}

void DrawShape(QPainter& painter, std::mt19937& random, QRect area)
{
    // The hue comes from one draw; the outline is a darker shade of the fill, 3 pixels wide.
    const QColor colour = QColor::fromHsv(int(random() % 360), 160, 220);
    painter.setPen(QPen(colour.darker(160), 3));
    painter.setBrush(colour);
    // Starts somewhere in the left half of the area and is a third of its width, so it stays
    // inside: width 600 gives a start offset below 300 and a width of 200.
    const QRect shape(area.left() + int(random() % quint32(area.width() / 2)), area.top(), area.width() / 3, area.height());
    if (random() % 2 == 0)
        painter.drawEllipse(shape);
    else
        painter.drawRoundedRect(shape, 12, 12);
    // Clears the fill so later drawing on the shared painter does not inherit this shape's brush.
    painter.setBrush(Qt::NoBrush);
}
}

QImage DrawnPage(int width, int height, int seed)
{
    std::mt19937 random{quint32(seed)};
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(PageFamily());
    // Text scales with the width, at least 10 pixels: width 800 gives 20-pixel text, 30-pixel
    // lines and a 40-pixel margin.
    font.setPixelSize(std::max(10, width / 40));
    painter.setFont(font);
    const int lineHeight = font.pixelSize() * 3 / 2;
    const int margin = width / 20;
    int top = margin;
    // A block is three line heights; stopping once fewer than four remain leaves at least a line
    // height of room below the last block.
    while (top + 4 * lineHeight < height) {
        const QRect area(margin, top, width - 2 * margin, 3 * lineHeight);
        // Two of the four outcomes draw text, so about half the blocks are paragraphs; text blocks
        // also get a quarter line more space after them.
        switch (random() % 4) {
        case 0:
            DrawBubble(painter, random, area);
            top += area.height();
            break;
        case 1:
            DrawShape(painter, random, area);
            top += area.height();
            break;
        default:
            painter.setPen(Qt::black);
            for (int line = 0; line < 3; ++line)
                painter.drawText(QPoint(margin, top + (line + 1) * lineHeight), Sentence(random, 6 + int(random() % 5)));
            top += 3 * lineHeight + lineHeight / 4;
        }
        // Each gap is half a line plus a random 0 to lineHeight - 1 rows, so gaps between blocks
        // differ.
        top += lineHeight / 2 + int(random() % quint32(lineHeight));
    }
    return page;
}

ScrolledCaptures CaptureScrolled(const QImage& page, int headerHeight, int captureHeight, const QList<int>& steps,
                                 int footerHeight)
{
    QImage header(page.width(), headerHeight, QImage::Format_RGB32);
    header.fill(QColor(0x20, 0x40, 0x80));
    {
        QPainter painter(&header);
        QFont font(PageFamily());
        font.setPixelSize(std::max(8, headerHeight / 2));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(header.rect().adjusted(headerHeight / 2, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("12:45  Chat with a header"));
    }
    QImage footer(page.width(), footerHeight, QImage::Format_RGB32);
    footer.fill(QColor(0xf0, 0xe0, 0xa0));
    // A zero-height footer is a null image, so nothing is painted on it, and drawing it later adds
    // no rows.
    if (footerHeight > 0) {
        QPainter painter(&footer);
        painter.setPen(QPen(Qt::darkGray, 3));
        for (int x = footerHeight / 2; x < page.width(); x += page.width() / 4)
            painter.drawEllipse(QPoint(x, footerHeight / 2), footerHeight / 4, footerHeight / 4);
    }
    // Rows of page shown in each capture; a step smaller than this makes neighbouring captures
    // overlap.
    const int shown = captureHeight - headerHeight - footerHeight;
    ScrolledCaptures scrolled;
    int offset = 0;
    // There is one more capture than steps, since the first is taken before any scroll; the offset
    // moves only after a capture is stored.
    for (qsizetype i = 0; i <= steps.size(); ++i) {
        QImage capture(page.width(), captureHeight, QImage::Format_RGB32);
        QPainter painter(&capture);
        painter.drawImage(0, 0, header);
        painter.drawImage(QPoint(0, headerHeight), page.copy(0, offset, page.width(), shown));
        painter.drawImage(0, headerHeight + shown, footer);
        scrolled.captures << capture;
        if (i < steps.size())
            offset += steps.at(i);
    }
    // Header 40, capture 400, no footer and steps {100, 150} give shown 360, captures at offsets
    // 0, 100 and 250, and a whole 40 + 250 + 360 = 650 rows high.
    scrolled.whole = QImage(page.width(), headerHeight + offset + shown + footerHeight, QImage::Format_RGB32);
    QPainter painter(&scrolled.whole);
    painter.drawImage(0, 0, header);
    painter.drawImage(QPoint(0, headerHeight), page.copy(0, 0, page.width(), offset + shown));
    painter.drawImage(0, headerHeight + offset + shown, footer);
    return scrolled;
}

QStringList SaveCaptures(const QList<QImage>& captures, const QString& folder, const char* format, int quality)
{
    QStringList paths;
    // Only "jpeg" is renamed, to jpg; any other format name becomes the extension as given.
    const QString extension = qstrcmp(format, "jpeg") == 0 ? QStringLiteral("jpg") : QString::fromLatin1(format);
    for (qsizetype i = 0; i < captures.size(); ++i) {
        // Numbered from 1 in the captures' order.
        const QString path = QDir(folder).filePath(QStringLiteral("shot-%1.").arg(i + 1) + extension);
        // qFail records the failure but the loop goes on, and the unwritten path is still returned
        // in its place.
        if (!captures.at(i).save(path, format, quality))
            QTest::qFail(qPrintable(QStringLiteral("could not write ") + path), __FILE__, __LINE__);
        paths << path;
    }
    return paths;
}

} // namespace tessaline
