#include "openwith.h"

// Local
#include "cli/stderrdialogs.h"
#include "common/paths.h"
#include "filelist/filedrop.h"
#include "filelist/folderscans.h"
#include "filelist/nontextnames.h"
#include "form1.h"
#include "instance/instanceclient.h"

namespace tessaline {

InstanceServer::OpenHandler OpenInWindow(Form1& form)
{
    return [&form](const QStringList& paths, const InstanceServer::Reply& reply) {
        if (!form.isVisible())
            return reply(std::nullopt);
        if (!paths.isEmpty()) {
            if (!form.addOpenedWith(paths))
                return reply(std::nullopt);
            form.bringToFront();
        }
        // The list as it stands once the folders' files are in.
        form.folderScans().whenIdle([&form, reply] {
            QStringList listed;
            for (int position = 1; position <= form.fileList().count(); ++position)
                listed << form.fileList().text(position);
            reply(listed);
        });
    };
}

std::optional<int> OpenInRunningWindow(const QString& socketPath, const QStringList& paths, int timeoutMs)
{
    QStringList there;
    QStringList missing;
    // A name that is not valid text is the window's to tell, with where it is.
    NonTextNames nonText;
    for (const QString& path : paths)
        (FileExists(path) || FolderExists(path) || nonText.addIfNotText(path) ? there : missing) << path;
    // With nothing to hand over the window is only asked whether it is there.
    if (!HandToRunningWindow(socketPath, there, timeoutMs))
        return std::nullopt;
    if (!missing.isEmpty())
        WriteToStandardError(MissingFilesText(missing));
    return there.isEmpty() ? 1 : 0;
}

} // namespace tessaline
