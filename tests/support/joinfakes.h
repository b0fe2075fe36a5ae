#pragma once

// C++
#include <functional>

// Qt
#include <QList>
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

private:
    QStringList m_paths;
};

// A progress bar that remembers every text and value it showed; onText, when set, sees each text
// as it is shown, so a test can act at a given point of a join ("Processing: b.jpg").
class RecordingProgress : public ProgressDisplay
{
public:
    int value() const override { return m_value; }
    void setValue(double value) override
    {
        m_value = RoundHalfToEven(value);
        values << value;
    }
    QString text() const override { return m_text; }
    void setText(const QString& text) override
    {
        m_text = text;
        texts << text;
        if (onText)
            onText(text);
    }

    QList<double> values;
    QStringList texts;
    std::function<void(const QString&)> onText;

private:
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
