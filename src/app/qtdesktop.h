#pragma once

// Local
#include "common/desktop.h"

namespace tessaline {

// Opens folders, addresses and pictures with the desktop's own programs; asks the file manager to
// show a file through the freedesktop FileManager1 service on the session bus.
class QtDesktop : public Desktop
{
public:
    bool openFolder(const QString& folder) override;
    void openAddress(const QString& address) override;
    bool openFile(const QString& path) override;
    bool showInFolder(const QString& path) override;
};

} // namespace tessaline
