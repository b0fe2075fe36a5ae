#pragma once

// Qt
#include <QString>

namespace tessaline {

// The ordered list of input files; positions run from 1 to count() in join order, and the same
// path may appear twice. The window's list control implements it.
class FileList
{
public:
    virtual ~FileList() = default;

    virtual void append(const QString& path) = 0;
    virtual int count() const = 0;
    // The full path of the entry at position, 1 <= position <= count().
    virtual QString text(int position) const = 0;

    // Exact, case-sensitive comparison with every entry.
    bool contains(const QString& path) const
    {
        for (int position = 1; position <= count(); ++position) {
            if (text(position) == path)
                return true;
        }
        return false;
    }
};

} // namespace tessaline
