#pragma once

// Local
#include "commandlinerequest.h"
#include "join/joinenvironment.h"

namespace tessaline {

// Runs "tessaline --join" to its end on the window's join job: collects the files (a folder as a
// drop of it adds its tree), then joins them or, for --dry-run, prints the plan. Standard output
// gets only the path written (or the plan); standard error every message. SIGINT and SIGTERM stop
// the join as "Stop Joining" does. The exit status: 0 written, 1 refused, failed or stopped.
int RunJoinCommand(const CommandLineRequest& request, const JoinEnvironment& environment);

} // namespace tessaline
