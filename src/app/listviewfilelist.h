#pragma once

// Local
#include "filelist/filelist.h"

class QTreeWidget;

// The file list as it lives in the window's list control: one entry per row, its text the full
// path of the file.
class ListViewFileList : public FileList
{
public:
    explicit ListViewFileList(QTreeWidget& list);

    void append(const QString& path) override;
    int count() const override;
    QString text(int position) const override;

private:
    QTreeWidget& m_list;
};
