#pragma once

// Qt
#include <QMutex>
#include <QObject>
#include <QString>

// Local
#include "progressdisplay.h"

namespace tessaline {

// The progress of the running join as a value: the job and the tool runner write it on the join's
// thread, the folder scans on the window's, and whoever shows it (the window's bar) follows
// changed(), queued to its own thread. Values above 100 are kept as they are.
class ProgressState : public QObject, public ProgressDisplay
{
    Q_OBJECT

public:
    int value() const override;
    void setValue(double value) override;
    QString text() const override;
    void setText(const QString& text) override;

signals:
    void changed();

private:
    mutable QMutex m_lock;
    int m_value = 0;
    QString m_text = QStringLiteral("Progress Bar");
};

} // namespace tessaline
