#include "openwith.h"

// Local
#include "form1.h"

namespace tessaline {

InstanceServer::OpenHandler OpenInWindow(Form1& form)
{
    return [&form](const QStringList& paths) -> std::optional<QStringList> {
        if (!form.isVisible())
            return std::nullopt;
        if (!paths.isEmpty()) {
            if (!form.addAsDropped(paths))
                return std::nullopt;
            form.bringToFront();
        }
        QStringList listed;
        for (int position = 1; position <= form.fileList().count(); ++position)
            listed << form.fileList().text(position);
        return listed;
    };
}

} // namespace tessaline
