#pragma once

// C++
#include <deque>

// Qt
#include <QList>
#include <QString>

// Local
#include "picturemeasure.h"

namespace tessaline {

// Every listed file is opened once, when the job measures it, and the image tool inherits and reads
// that very open file: what the job checked (a regular file, a picture, its size and quality) is
// what gets joined, whatever is put in its name's place afterwards, even a file removed by then.
// The tool gets "format:fd:N", which names no path at all: it reads a name holding "*", "?", "[" or
// "{" as a pattern, one with ":" as a format prefix and "%d" as a frame number. The files stay open
// until the staging goes.
class InputStaging
{
public:
    InputStaging() = default;
    InputStaging(const InputStaging&) = delete;
    InputStaging& operator=(const InputStaging&) = delete;

    // Opens the listed file (see InputFile); the reference lasts as long as the staging.
    const InputFile& open(const QString& path);
    // The argument that makes the tool read the first picture of that open file, in the format its
    // first bytes showed (see MeasuredInput::format); the tool cannot tell it from an open file.
    static QString argumentFor(const InputFile& file, const QByteArray& format);
    // The descriptor of the index-th file opened, in the order they were listed; -1 when it was not opened.
    int descriptorAt(qsizetype index) const { return m_files.at(size_t(index)).descriptor(); }
    // The open files, which the tool must inherit.
    QList<int> descriptors() const;
    // The tool's messages with each of those arguments replaced by the listed file it stands for.
    QString withOriginalNames(QString toolText) const;

private:
    // A deque: opening more never moves the files handed out.
    std::deque<InputFile> m_files;
};

} // namespace tessaline
