#pragma once

// Local
#include "common/desktop.h"

// Opens folders and addresses with the desktop's own programs.
class QtDesktop : public Desktop
{
public:
    bool openFolder(const QString& folder) override;
    void openAddress(const QString& address) override;
};
