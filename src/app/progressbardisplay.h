#pragma once

// Qt
#include <QString>

// Local
#include "join/progressdisplay.h"

class QProgressBar;

// ProgressBar1 as the join job drives it. The value is kept as given, also above the bar's range,
// because the tool runner reads it back as the base of its own steps; the bar shows it clamped.
class ProgressBarDisplay : public ProgressDisplay
{
public:
    explicit ProgressBarDisplay(QProgressBar& bar);

    int value() const override;
    void setValue(double value) override;
    QString text() const override;
    void setText(const QString& text) override;

private:
    QProgressBar& m_bar;
    int m_value = 0;
    QString m_text;
};

// The bar's format string that shows text as it is. QProgressBar replaces %p, %v and %m in its
// format and knows no escape for "%", so a word joiner (invisible) follows every "%".
QString ProgressFormatOf(const QString& text);
