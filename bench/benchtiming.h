#pragma once

// C++
#include <algorithm>
#include <functional>
#include <vector>

// Qt
#include <QElapsedTimer>

// Timing shared by the benchmarks: figures are medians of repeated runs.

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double MillisecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}
