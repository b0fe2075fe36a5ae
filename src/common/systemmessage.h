#pragma once

// Qt
#include <QString>

namespace tessaline {

// The system's description of an error number (errno), in the user's language.
QString SystemMessage(int errorNumber);

} // namespace tessaline
