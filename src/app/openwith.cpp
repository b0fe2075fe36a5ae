#include "openwith.h"

// Local
#include "filelist/folderscans.h"
#include "form1.h"

namespace tessaline {

InstanceServer::OpenHandler OpenInWindow(Form1& form)
{
    return [&form](const QStringList& paths, const InstanceServer::Reply& reply) {
        if (!form.isVisible())
            return reply(std::nullopt);
        if (!paths.isEmpty()) {
            if (!form.addAsDropped(paths))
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

} // namespace tessaline
