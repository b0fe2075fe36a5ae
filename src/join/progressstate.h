#pragma once

// Qt
#include <QObject>
#include <QString>

// Local
#include "progressdisplay.h"

namespace tessaline {

// The progress of the running join as a value: the job and the tool runner write it, and whoever
// shows it (the window's bar) follows changed(). Values above 100 are kept as they are.
class ProgressState : public QObject, public ProgressDisplay
{
    Q_OBJECT

public:
    int value() const override { return m_value; }
    void setValue(double value) override;
    QString text() const override { return m_text; }
    void setText(const QString& text) override;

signals:
    void changed();

private:
    int m_value = 0;
    QString m_text = QStringLiteral("Progress Bar");
};

} // namespace tessaline
