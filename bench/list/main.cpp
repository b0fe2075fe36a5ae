// list_append_100k_ms: appending 100 000 entries to the window's list control until the control
// holds them all and has painted; the median of five runs.

// C++
#include <algorithm>
#include <cstdio>
#include <vector>

// Qt
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

// Local
#include "listviewfilelist.h"

using namespace tessaline;

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    constexpr int kEntries = 100000;
    std::vector<qint64> runs;
    for (int run = 0; run < 5; ++run) {
        QTreeWidget list;
        list.resize(456, 233);
        list.show();
        ListViewFileList files(list);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kEntries; ++i)
            files.append(QStringLiteral("/home/user/Pictures/Holiday 2026/IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        QCoreApplication::processEvents();
        list.repaint();
        runs.push_back(timer.elapsed());
        if (list.topLevelItemCount() != kEntries)
            return 1;
    }
    std::sort(runs.begin(), runs.end());
    std::printf("list_append_100k_ms: %lld\n", static_cast<long long>(runs[runs.size() / 2]));
    return 0;
}
