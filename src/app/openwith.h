#pragma once

// Local
#include "instance/instanceserver.h"

namespace tessaline {

class Form1;

// What the window does with the files of a later start: adds them as a drop would and comes to
// the front. A window that is closing turns them away, so that the later start opens its own.
InstanceServer::OpenHandler OpenInWindow(Form1& form);

} // namespace tessaline
