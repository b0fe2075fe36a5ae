#include "progressstate.h"

// Local
#include "common/rounding.h"

namespace tessaline {

void ProgressState::setValue(double value)
{
    m_value = RoundHalfToEven(value);
    emit changed();
}

void ProgressState::setText(const QString& text)
{
    m_text = text;
    emit changed();
}

} // namespace tessaline
