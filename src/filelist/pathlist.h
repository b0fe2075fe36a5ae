#pragma once

// Qt
#include <QStringList>

// Local
#include "filelist.h"

namespace tessaline {

// A file list that is no more than its paths: what the command line collects to join.
class PathList : public FileList
{
public:
    void append(const QString& path) override { m_paths << path; }
    int count() const override { return int(m_paths.size()); }
    QString text(int position) const override { return m_paths.at(position - 1); }

    const QStringList& paths() const { return m_paths; }

private:
    QStringList m_paths;
};

} // namespace tessaline
