/*
 * Keeps the join's progress value and text behind one mutex for writers on different threads; each
 * setter emits changed() only after the lock is released.
 */
#include "progressstate.h"

// Local
#include "common/rounding.h"

namespace tessaline {

int ProgressState::value() const
{
    const QMutexLocker locked(&m_lock);
    return m_value;
}

void ProgressState::setValue(double value)
{
    {
        const QMutexLocker locked(&m_lock);
        m_value = RoundHalfToEven(value);
    }
    // Emitted outside the lock, so a directly connected receiver can call value() without blocking
    // on the held mutex.
    emit changed();
}

QString ProgressState::text() const
{
    const QMutexLocker locked(&m_lock);
    return m_text;
}

void ProgressState::setText(const QString& text)
{
    {
        const QMutexLocker locked(&m_lock);
        m_text = text;
    }
    emit changed();
}

} // namespace tessaline
