#pragma once

class QString;

// What the program asks of the desktop beyond its own window: opening a folder in the file
// manager or an address in the browser. Tests record the requests instead.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // False when no program could be started to show it.
    virtual bool openFolder(const QString& folder) = 0;
    virtual void openAddress(const QString& address) = 0;
};
