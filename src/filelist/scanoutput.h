#pragma once

// C++
#include <functional>

// Qt
#include <QElapsedTimer>
#include <QList>
#include <QStringList>

namespace tessaline {

// Something a scan tells the user: the error box of one of its steps, a message box, or the
// progress bar's text.
struct ScanTelling
{
    enum class Kind { Error, Message, Progress };
    Kind kind;
    QString text;
};

// What a scan hands over at a time: files to append to the list, then what to tell, in order.
struct ScanBatch
{
    QStringList paths;
    QList<ScanTelling> tellings;
};

// Where a scan puts the files it finds and what it tells, on whatever thread it runs. Both are
// handed over in batches, in the order they came: the files found so far go with every telling,
// and at each hand-over point once about 10 ms have passed or a batch is full, so that the list
// fills steadily while no batch costs the window more than a moment.
class ScanOutput
{
public:
    using HandOver = std::function<void(ScanBatch batch)>;

    explicit ScanOutput(HandOver handOver);

    void append(const QString& path);
    // Hands over the files found so far with the telling after them.
    void tell(ScanTelling telling);
    // A hand-over point: the files found so far go when it is time.
    void handOver();
    // Hands over what is left.
    void finish();

private:
    void handOverNow();

    HandOver m_handOver;
    ScanBatch m_batch;
    QElapsedTimer m_sinceHandOver;
};

} // namespace tessaline
