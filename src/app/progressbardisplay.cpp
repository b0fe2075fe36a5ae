#include "progressbardisplay.h"

// C++
#include <algorithm>

// Qt
#include <QProgressBar>

// Local
#include "common/rounding.h"

namespace {
constexpr QChar kWordJoiner(0x2060);
}

QString ProgressFormatOf(const QString& text)
{
    QString format = text;
    format.replace(QLatin1Char('%'), QString(QLatin1Char('%')) + kWordJoiner);
    return format;
}

ProgressBarDisplay::ProgressBarDisplay(QProgressBar& bar)
    : m_bar(bar)
    , m_value(bar.value())
    , m_text(bar.format())
{
}

int ProgressBarDisplay::value() const
{
    return m_value;
}

void ProgressBarDisplay::setValue(double value)
{
    m_value = RoundHalfToEven(value);
    m_bar.setValue(std::clamp(m_value, m_bar.minimum(), m_bar.maximum()));
}

QString ProgressBarDisplay::text() const
{
    return m_text;
}

void ProgressBarDisplay::setText(const QString& text)
{
    m_text = text;
    m_bar.setFormat(ProgressFormatOf(text));
}
