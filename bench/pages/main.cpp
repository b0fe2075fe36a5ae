// split_ms: choosing the cuts of a 1080x60000 result, 25 stacked screenshots of a page of text,
// into pages of at most 4000 pixels, from its line busyness; split_busyness_ms: working out that
// busyness from the decoded screenshots. Medians of eleven runs.

// C++
#include <cstdio>
#include <vector>

// Qt
#include <QGuiApplication>

// Local
#include "benchtiming.h"
#include "join/linebusyness.h"
#include "join/pagesplit.h"
#include "support/textpage.h"

using namespace tessaline;

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    constexpr int kShots = 25;
    const QImage shot = TextPage{QSize(1080, 2400), 37, 26, 12}.render();
    const int length = kShots * shot.height();
    const PageOptions pages{PageSplit::Length, 4000};
    std::vector<double> busynessRuns;
    std::vector<double> splitRuns;
    for (int run = 0; run < 11; ++run) {
        LineBusyness busyness(size_t(length), 0);
        busynessRuns.push_back(MillisecondsOf([&] {
            for (int i = 0; i < kShots; ++i)
                AddLineBusyness(busyness, shot, QPoint(0, i * shot.height()), Orientation::Vertical);
        }));
        QList<int> cuts;
        splitRuns.push_back(MillisecondsOf(
            [&] { cuts = ChooseCuts(busyness, length, PageCount(length, pages), MaxPageLength(pages)); }));
        if (cuts.isEmpty())
            return 1;
    }
    std::printf("split_ms: %.3f\n", Median(splitRuns));
    std::printf("split_busyness_ms: %.1f\n", Median(busynessRuns));
    return 0;
}
