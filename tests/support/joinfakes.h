#pragma once

// C++
#include <functional>

// Qt
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// Local
#include "common/rounding.h"
#include "common/windowpointer.h"
#include "filelist/filelist.h"
#include "join/progressdisplay.h"

namespace tessaline {

class ListOfPaths : public FileList
{
public:
    ListOfPaths() = default;
    explicit ListOfPaths(QStringList paths) : m_paths(std::move(paths)) {}

    void append(const QString& path) override { m_paths << path; }
    int count() const override { return int(m_paths.size()); }
    QString text(int position) const override { return m_paths.at(position - 1); }
    const QStringList& paths() const { return m_paths; }

private:
    QStringList m_paths;
};

// A progress bar that remembers every text and value it showed; onText, when set, sees each text
// as it is shown, on the join's own thread, so a test can act at a given point of a join
// ("Processing: b.jpg") before the join goes on. Read the lists once the join has ended.
class RecordingProgress : public ProgressDisplay
{
public:
    int value() const override
    {
        const QMutexLocker locked(&m_lock);
        return m_value;
    }
    void setValue(double value) override
    {
        {
            const QMutexLocker locked(&m_lock);
            m_value = RoundHalfToEven(value);
            values << value;
        }
        if (onValue)
            onValue(value);
    }
    QString text() const override
    {
        const QMutexLocker locked(&m_lock);
        return m_text;
    }
    void setText(const QString& text) override
    {
        {
            const QMutexLocker locked(&m_lock);
            m_text = text;
            texts << text;
        }
        if (onText)
            onText(text);
    }

    QList<double> values;
    QStringList texts;
    std::function<void(const QString&)> onText;
    // The same for each value, as it is shown.
    std::function<void(double)> onValue;

private:
    mutable QMutex m_lock;
    int m_value = 0;
    QString m_text = QStringLiteral("Progress Bar");
};

class PlainPointer : public WindowPointer
{
public:
    PointerShape shape() const override { return m_shape; }
    void setShape(PointerShape shape) override
    {
        m_shape = shape;
        shapes << shape;
    }

    QList<PointerShape> shapes;

private:
    PointerShape m_shape = PointerShape::Default;
};

} // namespace tessaline
