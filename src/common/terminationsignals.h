#pragma once

// C++
#include <csignal>
#include <initializer_list>

// Qt
#include <QList>
#include <QObject>

class QSocketNotifier;

namespace tessaline {

// Turns the signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) into a Qt signal in the
// event loop, so a running join can be stopped and cleaned up before the program ends. A signal
// handler may do next to nothing: it writes the number to a pipe that the event loop watches.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // By default every signal that asks a program to end: a closed terminal (SIGHUP) as well.
    explicit TerminationSignals(std::initializer_list<int> numbers = {SIGTERM, SIGINT, SIGHUP}, QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int number);

private:
    void readPipe();

    QList<int> m_numbers;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tessaline
