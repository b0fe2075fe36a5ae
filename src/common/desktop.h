#pragma once

class QString;

namespace tessaline {

// What the program asks of the desktop beyond its own window: opening a folder in the file
// manager, an address in the browser, a picture in the viewer, or a file shown selected in its
// folder. Tests record the requests instead.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // False when no program could be started to show it.
    virtual bool openFolder(const QString& folder) = 0;
    virtual void openAddress(const QString& address) = 0;
    // False when no program could be started to show it.
    virtual bool openFile(const QString& path) = 0;
    // The file manager shows the file selected; where none is there, its folder opens. False when
    // no program could be started to show it.
    virtual bool showInFolder(const QString& path) = 0;
};

} // namespace tessaline
