#pragma once

// Qt
#include <QString>
#include <QStringList>

// Local
#include "joinoptions.h"

namespace tessaline {

// One join asked for: the files in join order and the options, both as they were when it started.
struct JoinRequest
{
    QStringList files;
    JoinOptions options;
    // When set, the joined picture gets exactly this name, or the join is refused when it is taken;
    // otherwise the first free "joined" name in the folder the options pick.
    QString outputPath = {};
};

// The folder the request writes into: that of its exact name, or the one the options pick, "~"
// meaning the home folder.
QString OutputFolderOf(const JoinRequest& request);

} // namespace tessaline
