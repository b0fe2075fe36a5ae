#pragma once

// Qt
#include <QString>
#include <QStringList>

// Local
#include "joinoptions.h"

// One run of the image tool: the program with its argument list, and the same command as one
// line of text, the form users and the tests see. Both grow from the same pieces; the process
// gets the list, never a shell, so no file name can change what the command does.
class ToolCommand
{
public:
    explicit ToolCommand(const QString& toolPath);

    void addOrientation(Orientation orientation);
    void addInput(const QString& path);
    void addReduction(int percent);
    void addQualityAndOutput(int quality, const QString& outputPath);

    const QString& program() const { return m_program; }
    const QStringList& arguments() const { return m_arguments; }
    const QString& text() const { return m_text; }

private:
    QString m_program;
    QStringList m_arguments;
    QString m_text;
};

// The argument that makes the tool read or write exactly this path.
QString ToolInputArgument(const QString& path);
QString ToolOutputArgument(const QString& path);
